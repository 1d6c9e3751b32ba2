// The RAM loader that the programming run places in the bridge before it can reach the
// boot EEPROM. Its source and build script live in resources/loader/.
#pragma once

#include <cstdint>
#include <span>

namespace velmor8::firmware {

// One piece of the loader: bytes for the bridge's RAM from address on. The low 16 bits of
// the address are the wValue of the 0xA0 request that loads it.
struct LoaderRecord {
    std::uint32_t address;
    std::span<const std::uint8_t> bytes;
};

// The records in the order they are sent: sorted by address, without overlap, each at
// most 1023 bytes, all within 0x0000-0x1FFF. How many there are follows the loader's
// size; the programming run counts them, it does not assume a number.
std::span<const LoaderRecord> LoaderImage();

// Where the loader keeps its device descriptor (0x04B4/0x1004), the identity a bridge
// shows when it enumerates again while the loader still runs.
inline constexpr std::uint32_t kLoaderDeviceDescriptorAddress = 0x1B00;

// The vendor request that the loader answers with EEPROM writes and reads.
inline constexpr std::uint8_t kEepromRequest = 0xA9;

}  // namespace velmor8::firmware
