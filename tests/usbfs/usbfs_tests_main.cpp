// The usbfs tests need umockdev's preload library in their process (ctest starts them under
// it). Without it they are skipped with exit code 77, which ctest reports as skipped; on CI,
// which installs everything they need, that is a failure instead.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "tests/usbfs/usbfs_testbed.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!GTEST_FLAG_GET(list_tests) &&
        !velmor8::testing::usbfs::UsbfsTestbed::InMockEnvironment()) {
        std::fputs(
            "These tests run in a mocked usbfs and need umockdev's preload library: start "
            "them with umockdev-wrapper (ctest does).\n",
            stderr);
        return std::getenv("VELMOR8_CI") ? 1 : 77;
    }
    return RUN_ALL_TESTS();
}
