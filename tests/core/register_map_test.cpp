#include "core/register_map.h"

#include <gtest/gtest.h>

#include <set>

namespace velmor8::core {
namespace {

TEST(RegisterMap, FieldsOfARegisterCoverDistinctBitsWithinTheByte) {
    std::array<int, kRegisterCount> used{};
    for (const FieldInfo& info : kRegisterMap) {
        ASSERT_GE(info.lowBit, 0);
        ASSERT_LE(info.lowBit + info.width, 8) << info.name;
        EXPECT_EQ(used[info.reg] & info.Mask(), 0) << info.name << " overlaps another field";
        used[info.reg] |= info.Mask();
    }
    // Register 11 bits 6..5 carry no field; every other mapped register is fully covered.
    EXPECT_EQ(used[kModeControl2], 0x9F);
    for (int reg : {8, 9, 10, 12, 13, 14, 15, 16})
        EXPECT_EQ(used[reg], 0xFF) << reg;
}

TEST(RegisterMap, WriteChangesOnlyTheFieldsBits) {
    struct Case {
        Field field;
        int before;
        int value;
        int after;
    };
    const Case cases[] = {
        {Field::SerialMode, 0xFF, 0, 0xCF},    {Field::SerialMode, 0x00, 2, 0x20},
        {Field::DpllBandwidth, 0x95, 7, 0x9D}, {Field::MuteAll, 0x0E, 1, 0x0F},
        {Field::SpdifSelect, 0x68, 1, 0xE8},   {Field::AutomuteThreshold, 0xE8, 5, 0x85},
        {Field::NotchDelay, 0xE0, 31, 0xFF},   {Field::RampTime, 0x78, 3, 0x7B},
        {Field::QuantizerQ57, 0xFF, 1, 0xF7},  {Field::ChannelPolarity, 0x12, 0x33, 0x33},
    };
    for (const Case& c : cases) {
        RegisterImage image{};
        image[Info(c.field).reg] = c.before;
        WriteField(image, c.field, c.value);
        EXPECT_EQ(image[Info(c.field).reg], c.after) << Info(c.field).name;
        EXPECT_EQ(ReadField(image, c.field), c.value) << Info(c.field).name;
    }
}

TEST(RegisterMap, ReadIgnoresBitsAboveTheLowByte) {
    RegisterImage image{};
    image[kModeControl1] = 0x1E | 0x100;
    EXPECT_EQ(ReadField(image, Field::SerialBits), 0);
    EXPECT_EQ(ReadField(image, Field::SerialMode), 1);
    EXPECT_EQ(ReadField(image, Field::MuteAll), 0);
}

}  // namespace
}  // namespace velmor8::core
