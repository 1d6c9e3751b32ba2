#include "core/status_texts.h"

#include <gtest/gtest.h>

namespace velmor8::core {
namespace {

TEST(StatusTexts, VolumeLabel) {
    EXPECT_EQ(VolumeLabel(0), "-0.0dB");
    EXPECT_EQ(VolumeLabel(1), "-0.5dB");
    EXPECT_EQ(VolumeLabel(20), "-10.0dB");
    EXPECT_EQ(VolumeLabel(160), "-80.0dB");
    EXPECT_EQ(VolumeLabel(255), "-127.5dB");
}

TEST(StatusTexts, AutomuteThreshold) {
    EXPECT_EQ(AutomuteThresholdText(208), "Automute Threshold @ -104dB");
    EXPECT_EQ(AutomuteThresholdText(255), "Automute Threshold @ -127dB");
    EXPECT_EQ(AutomuteThresholdText(1), "Automute Threshold @ 0dB");
    EXPECT_EQ(AutomuteThresholdText(0), "Automute Threshold @ 0dB");
}

TEST(StatusTexts, AutomuteTime) {
    struct Case {
        int n;
        int rate;
        const char* text;
    };
    const Case cases[] = {
        {4, 96000, "Automute Time 85.32ms"},
        {1, 96000, "Automute Time 341.29ms"},
        {255, 96000, "Automute Time 1.34ms"},
        {4, 44100, "Automute Time 185.74ms"},
        {0, 96000, "Automute Time is Infinite"},
        {0, 44100, "Automute Time is Infinite"},
        // A played file may claim any rate; 64 times this one does not fit in 32 bits.
        {4, 40000000, "Automute Time 0.20ms"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutomuteTimeText(c.n, c.n, c.rate), c.text);
}

struct LineCase {
    StatusLine line;
    int reg;
    int value;
    const char* text;  // nullptr: the line keeps its previous text
};

TEST(StatusTexts, ModeControlLinesByFieldValue) {
    const LineCase cases[] = {
        {StatusLine::Input, 8, 0x80, "Using SPDIF Input"},
        {StatusLine::Input, 8, 0x7F, "Using DSD or I2S Input"},
        {StatusLine::Driver, 10, 0x08, "Using Standard Driver"},
        {StatusLine::Driver, 10, 0xF7, "Using Non-Overlapping Driver"},
        {StatusLine::Jitter, 10, 0x04, "Using Jitter Reducer"},
        {StatusLine::Jitter, 10, 0x00, "Bypassing Jitter Reducer"},
        {StatusLine::DeemphasisFilter, 10, 0x02, "Bypassing Deemphasis Filter"},
        {StatusLine::DeemphasisFilter, 10, 0x00, "Using Deemphasis Filter"},
        {StatusLine::WordLength, 10, 0x00, "24bit"},
        {StatusLine::WordLength, 10, 0x40, "20bit"},
        {StatusLine::WordLength, 10, 0x80, "16bit"},
        {StatusLine::WordLength, 10, 0xC0, "24bit"},
        {StatusLine::SerialFormat, 10, 0x00, "I2S"},
        {StatusLine::SerialFormat, 10, 0x10, "LJ"},
        {StatusLine::SerialFormat, 10, 0x20, "RJ"},
        {StatusLine::SerialFormat, 10, 0x30, "I2S"},
        {StatusLine::ModulatorGain, 11, 0x80, "Modulator Gain is 1/(2^4)"},
        {StatusLine::ModulatorGain, 11, 0x00, "Modulator Gain is 1/(2^3)"},
        {StatusLine::DpllBandwidth, 11, 0 << 2, "No DPLL Bandwidth"},
        {StatusLine::DpllBandwidth, 11, 1 << 2, "DPLL Bandwidth is Lowest"},
        {StatusLine::DpllBandwidth, 11, 2 << 2, "DPLL Bandwidth is Low"},
        {StatusLine::DpllBandwidth, 11, 3 << 2, "DPLL Bandwidth is Med-Low"},
        {StatusLine::DpllBandwidth, 11, 4 << 2, "DPLL Bandwidth is Medium"},
        {StatusLine::DpllBandwidth, 11, 5 << 2, "DPLL Bandwidth is Med-High"},
        {StatusLine::DpllBandwidth, 11, 6 << 2, "DPLL Bandwidth is High"},
        {StatusLine::DpllBandwidth, 11, 7 << 2, "DPLL Bandwidth is Highest"},
        {StatusLine::DeemphasisRate, 11, 0, "Deemphasis Select is 32kHz"},
        {StatusLine::DeemphasisRate, 11, 1, "Deemphasis Select is 44.1kHz"},
        {StatusLine::DeemphasisRate, 11, 2, "Deemphasis Select is 48kHz"},
        {StatusLine::DeemphasisRate, 11, 3, nullptr},
        {StatusLine::Dither, 12, 0x80, "Apply Fixed Rotation Pattern"},
        {StatusLine::Dither, 12, 0x00, "Dither Noise Shaped Module"},
        {StatusLine::RotatorInput, 12, 0x40, "Rotator Input from Ext Pads"},
        {StatusLine::RotatorInput, 12, 0x00, "Rotator Input from NS_mod"},
        {StatusLine::Remapping, 12, 0x20, "Remapping Enabled"},
        {StatusLine::Remapping, 12, 0x00, "Remapping Disabled"},
        {StatusLine::Notch, 12, 31, "Notch MClk/64"},
        {StatusLine::Notch, 12, 15, "Notch MClk/32"},
        {StatusLine::Notch, 12, 7, "Notch MClk/16"},
        {StatusLine::Notch, 12, 3, "Notch MClk/8"},
        {StatusLine::Notch, 12, 1, "Notch MClk/4"},
        {StatusLine::Notch, 12, 0, "No Notch"},
        {StatusLine::Notch, 12, 2, "No Notch"},
        {StatusLine::Notch, 12, 0xE5, "No Notch"},
    };
    for (const LineCase& c : cases) {
        RegisterImage image{};
        image[c.reg] = c.value;
        const auto text = ModeControlText(c.line, image);
        SCOPED_TRACE(::testing::Message()
                     << "line " << static_cast<int>(c.line) << " value " << c.value);
        if (c.text == nullptr) {
            EXPECT_FALSE(text.has_value());
        } else {
            ASSERT_TRUE(text.has_value());
            EXPECT_EQ(*text, c.text);
        }
    }
}

}  // namespace
}  // namespace velmor8::core
