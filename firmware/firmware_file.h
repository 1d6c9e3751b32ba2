// The board firmware file that the user picks for the bridge's boot EEPROM.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace velmor8::firmware {

// The boot EEPROM holds 16 KB; a larger file cannot be a firmware file for it.
inline constexpr std::size_t kMaxFirmwareFileSize = 16384;
// First byte of a boot-EEPROM image that loads firmware into the bridge.
inline constexpr std::uint8_t kFirmwareImageMarker = 0xC2;

enum class FirmwareCheck { Accepted, TooBig, WrongFormat, CannotOpen };

// The whole file, from its first byte to its last: the EEPROM content from address 0.
struct FirmwareFile {
    std::vector<std::uint8_t> bytes;
};

// Checks the file's length and first byte, nothing more. When it is accepted and loaded is
// not null, *loaded receives the whole file; otherwise *loaded is left as it was. A file
// that cannot be opened or read is CannotOpen.
FirmwareCheck CheckFirmwareFile(const std::filesystem::path& path, FirmwareFile* loaded);

// The text shown in the "Error" box for a refused file; nullptr for Accepted.
const char* FirmwareCheckMessage(FirmwareCheck check);

}  // namespace velmor8::firmware
