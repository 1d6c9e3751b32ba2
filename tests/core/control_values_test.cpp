/*
 * Pins the conversions between what the controls show and what the registers hold: trim position
 * and volume byte, automute slider and threshold, polarity boxes and mask, notch index and code.
 * Fixed numbers anchor each pair, and the volume and notch pairs are also converted there and back
 * in loops. Some directions merge several inputs into one output, so the inverse tests settle
 * which answer must come out.
 */
#include "core/control_values.h"

#include <gtest/gtest.h>

namespace velmor8::core {
namespace {

TEST(VolumeRegister, ReferenceValues) {
    struct Case {
        int trim;
        int offset;
        int expected;
    };
    // An odd offset counts as the next even number toward zero: 3 adds 2, -3 takes off 2, and 1 or
    // -1 leaves the 20 of trim 128 as it is. Trim 256 gives 255 with each offset tried here.
    const Case cases[] = {
        {0, 0, 0},    {8, 0, 0},      {9, 0, 1},     {128, 0, 20},  {192, 0, 40},
        {224, 0, 60}, {255, 0, 160},  {256, 0, 255}, {0, 4, 4},     {256, 4, 255},
        {0, -3, -2},  {256, -3, 255}, {0, 3, 2},     {128, -1, 20}, {128, 1, 20},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VolumeRegister(c.trim, c.offset), c.expected)
            << "trim " << c.trim << " offset " << c.offset;
    }
}

TEST(VolumeRegister, NegativeResultTravelsAsItsLowByte) {
    EXPECT_EQ(VolumeRegister(0, -3) & 0xFF, 0xFE);
}

TEST(VolumeRegister, RisesMonotonicallyDownTheSlider) {
    int previous = VolumeRegister(0, 0);
    for (int p = 1; p <= 256; ++p) {
        const int v = VolumeRegister(p, 0);
        // Equal neighbours are allowed, because trims 0 and 8 both give 0 and only 9 reaches 1.
        EXPECT_GE(v, previous) << p;
        previous = v;
    }
}

TEST(TrimPositionFor, FindsTheLowestPositionThatSendsTheByte) {
    struct Case {
        int byte;
        int offset;
        std::optional<int> position;
    };
    const Case cases[] = {
        {0, 0, 0},
        {1, 0, 9},
        {20, 0, 128},
        {160, 0, 255},
        {255, 0, 256},
        {4, 4, 0},
        {255, 4, 256},
        {0xFE, -3, 0},
        {140, 0, 254},
        // Between the slider's last steps, and between 80 dB and the bottom.
        {150, 0, std::nullopt},
        {200, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrimPositionFor(c.byte, c.offset), c.position)
            << "byte " << c.byte << " offset " << c.offset;
    }
    // Every position's byte leads back to a position with the same byte.
    for (int offset : {-5, 0, 6}) {
        for (int p = 0; p <= 256; ++p) {
            const int byte = VolumeRegister(p, offset) & 0xFF;
            const std::optional<int> found = TrimPositionFor(byte, offset);
            ASSERT_TRUE(found) << p;
            EXPECT_EQ(VolumeRegister(*found, offset) & 0xFF, byte) << p;
            // Several positions can share a byte, so the search may land above p on the slider but
            // not below it.
            EXPECT_LE(*found, p);
        }
    }
}

TEST(AutomuteThreshold, SliderMapsToHalfAndBack) {
    EXPECT_EQ(AutomuteThresholdFromSlider(1), 0);
    EXPECT_EQ(AutomuteThresholdFromSlider(255), 127);
    EXPECT_EQ(AutomuteThresholdFromSlider(100), 50);

    RegisterImage image{};
    image[kAutomuteLevel] = 0xE8;  // S/PDIF selected, threshold 104
    // 0xE8 is the input bit 0x80 plus 0x68, which is 104, and the slider shows twice that. Writing
    // 50 (0x32) must keep the top bit, hence 0xB2.
    EXPECT_EQ(ThresholdSliderPosition(image), 208);
    WriteField(image, Field::AutomuteThreshold, AutomuteThresholdFromSlider(100));
    EXPECT_EQ(ReadField(image, Field::SpdifSelect), 1);
    EXPECT_EQ(image[kAutomuteLevel], 0xB2);
}

TEST(ChannelPolarity, BoxesOwnOneBitEach) {
    std::array<bool, kChannelCount> boxes{};
    boxes[0] = boxes[1] = boxes[4] = boxes[5] = true;
    EXPECT_EQ(PolarityFromBoxes(boxes), 0x33);

    RegisterImage image{};
    image[kChannelPolarity] = 0x33;
    for (int k = 0; k < kChannelCount; ++k) {
        EXPECT_EQ(PolarityBoxChecked(image, k, kChipVmdA), boxes[k]) << k;
        // On this chip the boxes read as unchecked even where the mask has their bit set.
        EXPECT_FALSE(PolarityBoxChecked(image, k, kChipVmdB)) << k;
    }
}

TEST(NotchDelay, IndexAndCodeBothWays) {
    for (int index = 0; index < 6; ++index) {
        EXPECT_EQ(NotchIndexFromCode(NotchCodeFromIndex(index)), index);
    }
    EXPECT_EQ(NotchCodeFromIndex(3), 7);
    EXPECT_EQ(NotchIndexFromCode(15), 4);
    // Codes without an index fall back to 0, so index 0 does not prove that the code was 0.
    for (int code : {2, 4, 5, 6, 8, 16, 30})
        EXPECT_EQ(NotchIndexFromCode(code), 0) << code;
    EXPECT_EQ(NotchCodeFromIndex(0), 0);
}

}  // namespace
}  // namespace velmor8::core
