#include "cli/assignments.h"

#include <algorithm>

#include "cli/numbers.h"
#include "cli/words.h"

namespace velmor8::cli {
namespace {

constexpr int kLargestByte = 255;

// The register a name stands for as a whole: its own name, or R<n>.
std::optional<int> RegisterNamed(std::string_view name) {
    for (std::size_t reg = 0; reg < core::kRegisterNames.size(); ++reg) {
        if (EqualIgnoringCase(name, core::kRegisterNames[reg]))
            return static_cast<int>(reg);
    }
    if (name.size() >= 2 && (name[0] == 'R' || name[0] == 'r') && name[1] >= '0' &&
        name[1] <= '9') {
        // Decimal only: "R0x10" is no register.
        const std::string_view number = name.substr(1);
        if (number.size() <= 2 && std::all_of(number.begin(), number.end(),
                                              [](char c) { return c >= '0' && c <= '9'; })) {
            const int reg = std::stoi(std::string(number));
            if (reg < core::kRegisterCount)
                return reg;
        }
    }
    return std::nullopt;
}

const core::FieldInfo* FieldNamed(std::string_view name) {
    for (const core::FieldInfo& info : core::kRegisterMap) {
        if (EqualIgnoringCase(name, info.name))
            return &info;
    }
    return nullptr;
}

}  // namespace

ParsedAssignments ParseAssignments(std::span<const std::string> arguments) {
    ParsedAssignments parsed;
    if (arguments.empty()) {
        parsed.error = "set needs at least one FIELD=VALUE";
        return parsed;
    }
    for (const std::string& argument : arguments) {
        const std::size_t equals = argument.find('=');
        if (equals == std::string::npos) {
            parsed.error = "\"" + argument + "\" is not FIELD=VALUE";
            return parsed;
        }
        const std::string_view name = std::string_view(argument).substr(0, equals);
        const std::string_view valueText = std::string_view(argument).substr(equals + 1);

        Assignment assignment;
        assignment.text = argument;
        int largest = kLargestByte;
        std::string what;
        // A field's name wins where a register and its only field share it (AutomuteTime,
        // ChannelPolarity): both cover the same bits.
        if (const core::FieldInfo* info = FieldNamed(name)) {
            assignment.reg = info->reg;
            assignment.field = info->field;
            largest = info->MaxValue();
            what = std::string(info->name);
        } else if (const std::optional<int> reg = RegisterNamed(name)) {
            assignment.reg = *reg;
            what = "register " + std::to_string(*reg);
        } else {
            parsed.error = "unknown field or register \"" + std::string(name) +
                           "\" (velmor8ctl --help lists them)";
            return parsed;
        }
        const std::optional<std::uint32_t> value = ParseUnsigned(valueText);
        if (!value) {
            parsed.error = "\"" + std::string(valueText) + "\" is not a number, in " + argument;
            return parsed;
        }
        if (*value > static_cast<std::uint32_t>(largest)) {
            parsed.error =
                what + " takes 0 to " + std::to_string(largest) + ", not " + std::string(valueText);
            return parsed;
        }
        assignment.value = static_cast<int>(*value);
        parsed.assignments.push_back(std::move(assignment));
    }
    return parsed;
}

std::vector<std::string> OverlapWarnings(const std::vector<Assignment>& assignments) {
    const auto bits = [](const Assignment& assignment) {
        return assignment.field ? core::Info(*assignment.field).Mask() : kLargestByte;
    };
    std::vector<std::string> warnings;
    for (std::size_t later = 1; later < assignments.size(); ++later) {
        for (std::size_t earlier = 0; earlier < later; ++earlier) {
            const Assignment& first = assignments[earlier];
            const Assignment& second = assignments[later];
            if (first.reg != second.reg || (bits(first) & bits(second)) == 0)
                continue;
            warnings.push_back(
                first.text + " and " + second.text + " both set bits of " +
                std::string(core::kRegisterNames[static_cast<std::size_t>(first.reg)]) +
                " (register " + std::to_string(first.reg) + "); the later one, " + second.text +
                ", wins where they meet");
        }
    }
    return warnings;
}

std::vector<link::RegisterValue> ApplyAssignments(const std::vector<Assignment>& assignments,
                                                  core::RegisterImage& image) {
    std::vector<int> named;
    for (const Assignment& assignment : assignments) {
        auto& entry = image[static_cast<std::size_t>(assignment.reg)];
        if (assignment.field) {
            core::WriteField(image, *assignment.field, assignment.value);
        } else {
            entry = assignment.value;
        }
        entry &= 0xFF;
        if (std::find(named.begin(), named.end(), assignment.reg) == named.end())
            named.push_back(assignment.reg);
    }
    std::sort(named.begin(), named.end());
    std::vector<link::RegisterValue> values;
    for (int reg : named)
        values.push_back({reg, image[static_cast<std::size_t>(reg)]});
    return values;
}

}  // namespace velmor8::cli
