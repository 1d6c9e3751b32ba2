/*
 * Compares the identities granted by the udev rule file with the constants the code is built on,
 * then passes each one to IsOurDevice, so that neither list can change alone.
 */
#include "link/usb_identities.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <utility>

namespace velmor8::link {
namespace {

using Identity = std::pair<std::uint16_t, std::uint16_t>;

// The identities the installed udev rule gives to the user at the seat, each line checked
// for the tag that does it.
std::set<Identity> IdentitiesOfTheUdevRule() {
    std::ifstream rule(VELMOR8_UDEV_RULE);
    // This does not stop the test: an unopened file yields an empty set, which also fails the
    // comparison.
    EXPECT_TRUE(rule.is_open()) << VELMOR8_UDEV_RULE;
    // Accepts exactly four lower-case hex digits per identifier.
    const std::regex identity(
        R"re(ATTR\{idVendor\}=="([0-9a-f]{4})", ATTR\{idProduct\}=="([0-9a-f]{4})")re");
    std::set<Identity> identities;
    std::string line;
    while (std::getline(rule, line)) {
        if (line.empty() || line.front() == '#')
            continue;
        std::smatch match;
        EXPECT_TRUE(std::regex_search(line, match, identity)) << line;
        EXPECT_NE(line.find(R"(TAG+="uaccess")"), std::string::npos) << line;
        EXPECT_NE(line.find(R"(SUBSYSTEM=="usb")"), std::string::npos) << line;
        // Without a match the groups are empty, and std::stoi would throw on them.
        if (match.empty())
            continue;
        identities.insert({static_cast<std::uint16_t>(std::stoi(match[1], nullptr, 16)),
                           static_cast<std::uint16_t>(std::stoi(match[2], nullptr, 16))});
    }
    return identities;
}

// Set equality catches missing and extra identities alike, but a repeated rule line goes
// unnoticed.
TEST(UdevRule, OpensEveryIdentityOfTheBoardAndItsBridgeAndNoOther) {
    const std::set<Identity> expected{{kBoardVendorId, kCurrentFirmwareProductId},
                                      {kBoardVendorId, kOldFirmwareProductId},
                                      {kBridgeVendorId, kBlankBridgeProductId},
                                      {kBridgeVendorId, kLoaderProductId}};
    const std::set<Identity> identities = IdentitiesOfTheUdevRule();
    EXPECT_EQ(identities, expected);
    for (const auto& [vendor, product] : identities)
        EXPECT_TRUE(IsOurDevice(vendor, product)) << std::hex << vendor << ":" << product;
}

}  // namespace
}  // namespace velmor8::link
