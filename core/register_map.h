// The DAC's register map: every field of the 17 registers, as one table.
//
// Everything that reads or writes a field goes through this table, so the bit layout lives in
// exactly one place. A field write clears exactly the field's bits and adds the new value
// shifted into place; the other bits of the register keep their values.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace velmor8::core {

inline constexpr int kRegisterCount = 17;
using RegisterImage = std::array<std::int32_t, kRegisterCount>;

// Register addresses by name.
enum Register : int {
    kVolume1 = 0,  // Volume1 ... Volume8 are 0 ... 7
    kAutomuteLevel = 8,
    kAutomuteTime = 9,
    kModeControl1 = 10,
    kModeControl2 = 11,
    kModeControl3 = 12,
    kChannelPolarity = 13,
    kRemapAndFilter = 14,
    kQuantizer = 15,
    kVolumeConfig = 16,
};

// The registers' names, by address.
inline constexpr std::array<std::string_view, kRegisterCount> kRegisterNames{
    "Volume1",      "Volume2",      "Volume3",      "Volume4",         "Volume5",
    "Volume6",      "Volume7",      "Volume8",      "AutomuteLevel",   "AutomuteTime",
    "ModeControl1", "ModeControl2", "ModeControl3", "ChannelPolarity", "RemapAndFilter",
    "Quantizer",    "VolumeConfig"};

enum class Field : std::uint8_t {
    SpdifSelect,
    AutomuteThreshold,
    AutomuteTime,
    SerialBits,
    SerialMode,
    NonOverlapControl,
    JitterReduction,
    DeemphasisBypass,
    MuteAll,
    ModulatorGain,
    DpllBandwidth,
    DeemphasisSelect,
    DitherControl,
    RotatorInput,
    Remapping,
    NotchDelay,
    ChannelPolarity,
    Dac8Source,
    Dac7Source,
    Dac4Source,
    Dac3Source,
    Differential,
    IirBandwidth,
    FirRolloff,
    QuantizerQ68,
    QuantizerQ24,
    QuantizerQ57,
    QuantizerQ13,
    ChannelMapping,
    ProgStrap,
    AutomuteLoopback,
    RampTime,
};

struct FieldInfo {
    Field field;
    int reg;
    int lowBit;
    int width;
    std::string_view name;

    constexpr std::int32_t Mask() const { return ((1 << width) - 1) << lowBit; }
    constexpr int MaxValue() const { return (1 << width) - 1; }
};

// In register order, bit 7 first; indexed by the Field value.
inline constexpr std::array<FieldInfo, 32> kRegisterMap{{
    {Field::SpdifSelect, kAutomuteLevel, 7, 1, "SpdifSelect"},
    {Field::AutomuteThreshold, kAutomuteLevel, 0, 7, "AutomuteThreshold"},
    {Field::AutomuteTime, kAutomuteTime, 0, 8, "AutomuteTime"},
    {Field::SerialBits, kModeControl1, 6, 2, "SerialBits"},
    {Field::SerialMode, kModeControl1, 4, 2, "SerialMode"},
    {Field::NonOverlapControl, kModeControl1, 3, 1, "NonOverlapControl"},
    {Field::JitterReduction, kModeControl1, 2, 1, "JitterReduction"},
    {Field::DeemphasisBypass, kModeControl1, 1, 1, "DeemphasisBypass"},
    {Field::MuteAll, kModeControl1, 0, 1, "MuteAll"},
    {Field::ModulatorGain, kModeControl2, 7, 1, "ModulatorGain"},
    {Field::DpllBandwidth, kModeControl2, 2, 3, "DpllBandwidth"},
    {Field::DeemphasisSelect, kModeControl2, 0, 2, "DeemphasisSelect"},
    {Field::DitherControl, kModeControl3, 7, 1, "DitherControl"},
    {Field::RotatorInput, kModeControl3, 6, 1, "RotatorInput"},
    {Field::Remapping, kModeControl3, 5, 1, "Remapping"},
    {Field::NotchDelay, kModeControl3, 0, 5, "NotchDelay"},
    {Field::ChannelPolarity, kChannelPolarity, 0, 8, "ChannelPolarity"},
    {Field::Dac8Source, kRemapAndFilter, 7, 1, "Dac8Source"},
    {Field::Dac7Source, kRemapAndFilter, 6, 1, "Dac7Source"},
    {Field::Dac4Source, kRemapAndFilter, 5, 1, "Dac4Source"},
    {Field::Dac3Source, kRemapAndFilter, 4, 1, "Dac3Source"},
    {Field::Differential, kRemapAndFilter, 3, 1, "Differential"},
    {Field::IirBandwidth, kRemapAndFilter, 1, 2, "IirBandwidth"},
    {Field::FirRolloff, kRemapAndFilter, 0, 1, "FirRolloff"},
    {Field::QuantizerQ68, kQuantizer, 6, 2, "QuantizerQ68"},
    {Field::QuantizerQ24, kQuantizer, 4, 2, "QuantizerQ24"},
    {Field::QuantizerQ57, kQuantizer, 2, 2, "QuantizerQ57"},
    {Field::QuantizerQ13, kQuantizer, 0, 2, "QuantizerQ13"},
    {Field::ChannelMapping, kVolumeConfig, 7, 1, "ChannelMapping"},
    {Field::ProgStrap, kVolumeConfig, 4, 3, "ProgStrap"},
    {Field::AutomuteLoopback, kVolumeConfig, 3, 1, "AutomuteLoopback"},
    {Field::RampTime, kVolumeConfig, 0, 3, "RampTime"},
}};

// The table is indexed by Field, so its order must follow the enumeration.
static_assert([] {
    for (std::size_t i = 0; i < kRegisterMap.size(); ++i) {
        if (kRegisterMap[i].field != static_cast<Field>(i))
            return false;
    }
    return true;
}());

constexpr const FieldInfo& Info(Field f) {
    return kRegisterMap[static_cast<std::size_t>(f)];
}

constexpr int ReadField(const RegisterImage& image, Field f) {
    const FieldInfo& info = Info(f);
    return (image[info.reg] & info.Mask()) >> info.lowBit;
}

// Clears exactly the field's bits and adds the value shifted into place. The value is taken
// as it comes, like the register arithmetic it mirrors; callers pass values in range.
constexpr void WriteField(RegisterImage& image, Field f, int value) {
    const FieldInfo& info = Info(f);
    image[info.reg] = (image[info.reg] & ~info.Mask()) + (value << info.lowBit);
}

}  // namespace velmor8::core
