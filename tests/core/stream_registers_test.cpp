#include "core/stream_registers.h"

#include <gtest/gtest.h>

namespace velmor8::core {
namespace {

TEST(StreamRegisters, APlaylistGetsSerialLeftJustifiedInputAndTheUsersMute) {
    for (const bool userMuted : {false, true}) {
        RegisterImage image{};
        image.fill(0x5A);
        image[kAutomuteLevel] = 0xE8;  // S/PDIF, threshold 104
        image[kModeControl1] = 0xC1;   // whatever it held goes
        image[kModeControl2] = 0x81;
        PrepareImageForPlaylist(image, userMuted);
        EXPECT_EQ(image[kAutomuteLevel], 0x68);
        EXPECT_EQ(image[kModeControl1], userMuted ? 0x1F : 0x1E);
        EXPECT_EQ(image[kModeControl2], 0x9D);
        for (int r : {0, 7, 9, 12, 16})
            EXPECT_EQ(image[r], 0x5A) << r;
    }
}

}  // namespace
}  // namespace velmor8::core
