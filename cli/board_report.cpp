#include "cli/board_report.h"

#include <cstdio>
#include <optional>

#include "core/control_values.h"
#include "core/status_texts.h"
#include "stream/stream_state.h"

namespace velmor8::cli {
namespace {

using core::Field;

std::string HexText(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value & 0xFF));
    return text;
}

// The window's text for a field, where the window shows one: the automute lines (the time
// at the rate the window uses before any stream has run) and the mode-control lines.
std::optional<std::string> FieldText(Field field, const core::RegisterImage& image) {
    if (field == Field::AutomuteThreshold)
        return core::AutomuteThresholdText(core::ThresholdSliderPosition(image));
    if (field == Field::AutomuteTime) {
        const int code = core::ReadField(image, Field::AutomuteTime);
        return core::AutomuteTimeText(code, code, stream::kInitialStreamSampleRate);
    }
    for (int line = 0; line < core::kStatusLineCount; ++line) {
        const auto statusLine = static_cast<core::StatusLine>(line);
        if (core::StatusLineField(statusLine) == field) {
            if (const auto text = core::ModeControlText(statusLine, image))
                return std::string(*text);
            return std::nullopt;  // a value without meaning
        }
    }
    return std::nullopt;
}

// The volume registers' labels; "---" while the DACs are muted, as under the sliders.
std::string VolumeText(const core::RegisterImage& image, int reg) {
    if (core::ReadField(image, Field::MuteAll) != 0)
        return std::string(core::kMutedVolumeLabel);
    return core::VolumeLabel(image[static_cast<std::size_t>(reg)] & 0xFF);
}

bool IsVolume(int reg) {
    return reg < core::kAutomuteLevel;
}

int RegisterCount(const core::ControlState& state) {
    return state.ChipType == core::kChipUnknown ? 0 : core::RegistersSent(state.ChipType);
}

Json OptionalText(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

}  // namespace

std::string ChipName(int chipType) {
    switch (chipType) {
        case core::kChipVmdA:
            return "VMD-A";
        case core::kChipVmdB:
            return "VMD-B";
        default:
            return "none";
    }
}

Json BoardReportJson(const core::ControlState& state, bool offsetsRead) {
    Json report = Json::object();
    report["chip"] = ChipName(state.ChipType);
    Json offsets = Json::array();
    for (int offset : state.ChannelOffset)
        offsets.push_back(offset);
    report["channel_offsets"] = offsetsRead ? std::move(offsets) : Json(nullptr);
    const core::RegisterImage& image = state.RegisterImage;
    report["muted"] = RegisterCount(state) > 0 ? Json(core::ReadField(image, Field::MuteAll) != 0)
                                               : Json(nullptr);
    Json registers = Json::array();
    for (int reg = 0; reg < RegisterCount(state); ++reg) {
        const int value = image[static_cast<std::size_t>(reg)] & 0xFF;
        Json entry = Json::object();
        entry["address"] = reg;
        entry["name"] = std::string(core::kRegisterNames[static_cast<std::size_t>(reg)]);
        entry["value"] = value;
        entry["hex"] = HexText(value);
        entry["text"] = IsVolume(reg) ? Json(VolumeText(image, reg)) : Json(nullptr);
        Json fields = Json::array();
        for (const core::FieldInfo& info : core::kRegisterMap) {
            if (info.reg != reg)
                continue;
            Json field = Json::object();
            field["name"] = std::string(info.name);
            field["value"] = core::ReadField(image, info.field);
            field["text"] = OptionalText(FieldText(info.field, image));
            fields.push_back(std::move(field));
        }
        entry["fields"] = std::move(fields);
        registers.push_back(std::move(entry));
    }
    report["registers"] = std::move(registers);
    return report;
}

std::string ValueText(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%s %3d", HexText(value).c_str(), value & 0xFF);
    return text;
}

std::string RegisterLine(int reg, int value) {
    char text[64];
    std::snprintf(text, sizeof text, "R%-2d %-16s %s", reg,
                  std::string(core::kRegisterNames[static_cast<std::size_t>(reg)]).c_str(),
                  ValueText(value).c_str());
    return text;
}

std::vector<std::string> BoardReportLines(const core::ControlState& state, bool offsetsRead) {
    std::string offsets;
    for (int offset : state.ChannelOffset)
        offsets += " " + std::to_string(offset);
    std::vector<std::string> lines{
        "DAC " + ChipName(state.ChipType) +
        (offsetsRead ? ", channel offsets (half dB):" + offsets : ", channel offsets not read")};
    if (RegisterCount(state) == 0) {
        lines.emplace_back("no DAC answers, so there are no registers to read");
        return lines;
    }
    const core::RegisterImage& image = state.RegisterImage;
    for (int reg = 0; reg < RegisterCount(state); ++reg) {
        std::string line = RegisterLine(reg, image[static_cast<std::size_t>(reg)]);
        if (IsVolume(reg))
            line += "  " + VolumeText(image, reg);
        lines.push_back(line);
        for (const core::FieldInfo& info : core::kRegisterMap) {
            if (info.reg != reg)
                continue;
            char text[64];
            std::snprintf(text, sizeof text, "      %-18s %3d", std::string(info.name).c_str(),
                          core::ReadField(image, info.field));
            std::string fieldLine = text;
            if (const auto fieldText = FieldText(info.field, image))
                fieldLine += "  " + *fieldText;
            lines.push_back(fieldLine);
        }
    }
    return lines;
}

}  // namespace velmor8::cli
