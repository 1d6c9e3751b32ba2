#include "firmware/firmware_file.h"

#include <fstream>
#include <iterator>

namespace velmor8::firmware {

FirmwareCheck CheckFirmwareFile(const std::filesystem::path& path, FirmwareFile* loaded) {
    // A directory opens as a stream on Linux but reads nothing; it is no file to open.
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        return FirmwareCheck::CannotOpen;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return FirmwareCheck::CannotOpen;
    }
    // The length comes from the open stream, so it is the length of what is read below.
    file.seekg(0, std::ios::end);
    const std::streamoff length = file.tellg();
    if (length < 0) {
        return FirmwareCheck::CannotOpen;
    }
    if (static_cast<std::uintmax_t>(length) > kMaxFirmwareFileSize) {
        return FirmwareCheck::TooBig;
    }
    file.seekg(0, std::ios::beg);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    file.read(reinterpret_cast<char*>(bytes.data()), length);
    if (file.gcount() != length) {
        return FirmwareCheck::CannotOpen;
    }
    if (bytes.empty() || bytes.front() != kFirmwareImageMarker) {
        return FirmwareCheck::WrongFormat;
    }
    if (loaded != nullptr) {
        loaded->bytes = std::move(bytes);
    }
    return FirmwareCheck::Accepted;
}

const char* FirmwareCheckMessage(FirmwareCheck check) {
    switch (check) {
        case FirmwareCheck::Accepted:
            return nullptr;
        case FirmwareCheck::TooBig:
            return "The file is too big and may not be a firmware file.";
        case FirmwareCheck::WrongFormat:
            return "The file format is wrong.";
        case FirmwareCheck::CannotOpen:
            return "The file cannot be opened for reading.";
    }
    return nullptr;
}

}  // namespace velmor8::firmware
