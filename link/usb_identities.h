// The USB identities that our board's bridge can take: blank, running our loader, or
// running old or current board firmware.
#pragma once

#include <array>
#include <cstdint>

namespace velmor8::link {

inline constexpr std::uint16_t kBoardVendorId = 0x0908;
inline constexpr std::uint16_t kCurrentFirmwareProductId = 0x7215;
inline constexpr std::uint16_t kOldFirmwareProductId = 0x7211;
inline constexpr std::uint16_t kBridgeVendorId = 0x04B4;
inline constexpr std::uint16_t kBlankBridgeProductId = 0x8613;
inline constexpr std::uint16_t kLoaderProductId = 0x1004;

// The vendors whose devices the program lists at all.
inline constexpr std::array<std::uint16_t, 2> kOurVendors{kBoardVendorId, kBridgeVendorId};

constexpr bool IsOurDevice(std::uint16_t vendorId, std::uint16_t productId) {
    if (vendorId == kBoardVendorId) {
        return productId == kCurrentFirmwareProductId || productId == kOldFirmwareProductId;
    }
    if (vendorId == kBridgeVendorId) {
        return productId == kBlankBridgeProductId || productId == kLoaderProductId;
    }
    return false;
}

}  // namespace velmor8::link
