#include "link/device_discovery.h"

#include <gtest/gtest.h>

namespace velmor8::link {
namespace {

TEST(ConnectionLine, TextByState) {
    // Without a connection the chip type is ignored, even one kept from before.
    EXPECT_EQ(ConnectionLineText(false, core::kChipVmdA), "USB Device Not Found");
    EXPECT_EQ(ConnectionLineText(true, core::kChipUnknown),
              "USB Connection Established, DAC detecting");
    EXPECT_EQ(ConnectionLineText(true, core::kChipVmdA), "USB Connection Established, DAC VMD-A");
    EXPECT_EQ(ConnectionLineText(true, core::kChipVmdB), "USB Connection Established, DAC VMD-B");
}

}  // namespace
}  // namespace velmor8::link
