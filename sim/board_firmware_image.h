// Boot images of the Velmor8 board firmware as the bridge model boots them. The model does
// not run the firmware's code, so what the firmware would answer as its strings travels in
// the image in a record of its own: the string table as firmware keeps it (the language list,
// then strings 1, 2 and 3, the version, one after the other), loaded into the bridge's
// scratch RAM, where no code of ours runs. An image without that record boots with the
// version the board's options give.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/boot_image.h"

namespace velmor8::sim {

inline constexpr std::uint16_t kBoardVersionAddress = 0xE100;

// A 0xC2 image that boots as the board with this idProduct (current or old firmware) and this
// version, with code's records loaded before the version record.
std::vector<std::uint8_t> BoardFirmwareImage(std::uint16_t productId, std::string_view version,
                                             std::span<const RamRecord> code = {});

// The version an image carries, when it is a 0xC2 image with the version record.
std::optional<std::string> BoardVersionIn(std::span<const std::uint8_t> image);

}  // namespace velmor8::sim
