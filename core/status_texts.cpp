#include "core/status_texts.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/control_values.h"

namespace velmor8::core {
namespace {

std::string Format(const char* format, auto value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

struct LineTexts {
    Field field;
    // Indexed by the field value (the notch line by its list index); an empty text means
    // the line keeps its previous text.
    std::vector<std::string_view> byValue;
};

const std::array<LineTexts, kStatusLineCount>& LineTable() {
    static const std::array<LineTexts, kStatusLineCount> table{{
        {Field::SpdifSelect, {"Using DSD or I2S Input", "Using SPDIF Input"}},
        {Field::NonOverlapControl, {"Using Non-Overlapping Driver", "Using Standard Driver"}},
        {Field::JitterReduction, {"Bypassing Jitter Reducer", "Using Jitter Reducer"}},
        {Field::DeemphasisBypass, {"Using Deemphasis Filter", "Bypassing Deemphasis Filter"}},
        {Field::SerialBits, {"24bit", "20bit", "16bit", "24bit"}},
        {Field::SerialMode, {"I2S", "LJ", "RJ", "I2S"}},
        {Field::ModulatorGain, {"Modulator Gain is 1/(2^3)", "Modulator Gain is 1/(2^4)"}},
        {Field::DpllBandwidth,
         {"No DPLL Bandwidth", "DPLL Bandwidth is Lowest", "DPLL Bandwidth is Low",
          "DPLL Bandwidth is Med-Low", "DPLL Bandwidth is Medium", "DPLL Bandwidth is Med-High",
          "DPLL Bandwidth is High", "DPLL Bandwidth is Highest"}},
        {Field::DeemphasisSelect,
         {"Deemphasis Select is 32kHz", "Deemphasis Select is 44.1kHz",
          "Deemphasis Select is 48kHz", ""}},
        {Field::DitherControl, {"Dither Noise Shaped Module", "Apply Fixed Rotation Pattern"}},
        {Field::RotatorInput, {"Rotator Input from NS_mod", "Rotator Input from Ext Pads"}},
        {Field::Remapping, {"Remapping Disabled", "Remapping Enabled"}},
        {Field::NotchDelay,
         {"No Notch", "Notch MClk/4", "Notch MClk/8", "Notch MClk/16", "Notch MClk/32",
          "Notch MClk/64"}},
    }};
    return table;
}

}  // namespace

std::string VolumeLabel(int volumeRegister) {
    return Format("-%3.1fdB", volumeRegister * 0.5);
}

std::string AutomuteThresholdText(int thresholdSliderPosition) {
    return Format("Automute Threshold @ %idB", -(thresholdSliderPosition / 2));
}

std::string AutomuteTimeText(int automuteTime, int timeSliderPosition, int streamSampleRate) {
    if (automuteTime == 0)
        return "Automute Time is Infinite";
    // In 64 bits: a file may claim a rate whose product no longer fits in 32.
    const std::int64_t framesPerSecondTimes64 = std::int64_t{streamSampleRate} * 64;
    const double ms =
        (2096896000.0 / timeSliderPosition) / static_cast<double>(framesPerSecondTimes64);
    return Format("Automute Time %.2fms", ms);
}

Field StatusLineField(StatusLine line) {
    return LineTable()[static_cast<std::size_t>(line)].field;
}

std::optional<std::string_view> ModeControlText(StatusLine line, const RegisterImage& image) {
    const LineTexts& texts = LineTable()[static_cast<std::size_t>(line)];
    int value = ReadField(image, texts.field);
    if (texts.field == Field::NotchDelay)
        value = NotchIndexFromCode(value);
    const std::string_view text = texts.byValue[value];
    if (text.empty())
        return std::nullopt;
    return text;
}

}  // namespace velmor8::core
