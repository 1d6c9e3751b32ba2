// The identities of our bridge: one table in the program, and the udev rule that lets users
// open exactly those devices.
#include "link/usb_identities.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace velmor8::link {
namespace {

TEST(UsbIdentities, TheUdevRuleNamesExactlyTheIdentitiesThatTheProgramOpens) {
    std::ifstream rules(VELMOR8_UDEV_RULES);
    ASSERT_TRUE(rules) << VELMOR8_UDEV_RULES;
    const std::regex rule(
        R"re(ATTR\{idVendor\}=="([0-9a-f]{4})", ATTR\{idProduct\}=="([0-9a-f]{4})")re");
    std::vector<UsbIdentity> named;
    for (std::string line; std::getline(rules, line);) {
        std::smatch match;
        if (!line.starts_with("#") && std::regex_search(line, match, rule)) {
            named.push_back({static_cast<std::uint16_t>(std::stoul(match[1], nullptr, 16)),
                             static_cast<std::uint16_t>(std::stoul(match[2], nullptr, 16))});
        }
    }
    EXPECT_EQ(named, std::vector<UsbIdentity>(kOurIdentities.begin(), kOurIdentities.end()));

    // The bridge maker's vendor identifier alone makes nothing ours.
    EXPECT_TRUE(IsOurDevice(kBridgeVendorId, kBlankBridgeProductId));
    EXPECT_FALSE(IsOurDevice(kBridgeVendorId, 0x00F3));
    EXPECT_FALSE(IsOurDevice(kBoardVendorId, 0x7216));
}

}  // namespace
}  // namespace velmor8::link
