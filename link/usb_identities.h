// The USB identities that our board's bridge can take: blank, running our loader, or
// running old or current board firmware.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace velmor8::link {

inline constexpr std::uint16_t kBoardVendorId = 0x0908;
inline constexpr std::uint16_t kCurrentFirmwareProductId = 0x7215;
inline constexpr std::uint16_t kOldFirmwareProductId = 0x7211;
inline constexpr std::uint16_t kBridgeVendorId = 0x04B4;
inline constexpr std::uint16_t kBlankBridgeProductId = 0x8613;
inline constexpr std::uint16_t kLoaderProductId = 0x1004;

// A device's identity as its device descriptor gives it.
struct UsbIdentity {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;

    friend constexpr bool operator==(const UsbIdentity&, const UsbIdentity&) = default;
};

// Every identity of our board's bridge, and nothing else: the program counts, opens and watches
// only these devices, since the bridge maker's vendor identifier is on countless products of
// other makers too. The udev rule (packaging/60-velmor8.rules) names the same four.
inline constexpr std::array<UsbIdentity, 4> kOurIdentities{{
    {kBoardVendorId, kCurrentFirmwareProductId},
    {kBoardVendorId, kOldFirmwareProductId},
    {kBridgeVendorId, kBlankBridgeProductId},
    {kBridgeVendorId, kLoaderProductId},
}};

constexpr bool IsOurDevice(std::uint16_t vendorId, std::uint16_t productId) {
    return std::ranges::find(kOurIdentities, UsbIdentity{vendorId, productId}) !=
           kOurIdentities.end();
}

}  // namespace velmor8::link
