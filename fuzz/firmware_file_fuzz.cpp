// The firmware file check on a file of any content and length.
#include <vector>

#include "firmware/firmware_file.h"
#include "fuzz/fuzz_support.h"

using namespace velmor8;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path path = fuzz::WriteInputFile("board.iic", {data, size});
    // An accepted file starts with 0xC2, so this lone 0x5A can't pass for loaded content.
    const std::vector<std::uint8_t> untouched{0x5A};
    firmware::FirmwareFile loaded{untouched};

    const firmware::FirmwareCheck check = firmware::CheckFirmwareFile(path, &loaded);

    using firmware::FirmwareCheck;
    // Length decides first, as in CheckFirmwareFile: 16385 bytes are TooBig even with 0xC2 in
    // front, 16384 are Accepted. Testing size == 0 before data[0] keeps an empty input from being
    // read.
    const FirmwareCheck expected = size > firmware::kMaxFirmwareFileSize ? FirmwareCheck::TooBig
                                   : size == 0 || data[0] != firmware::kFirmwareImageMarker
                                       ? FirmwareCheck::WrongFormat
                                       : FirmwareCheck::Accepted;
    // CannotOpen is never expected, since the file was just written, so that verdict stops the run
    // too.
    fuzz::Expect(check == expected, "the verdict follows the file's length and first byte");
    if (check == FirmwareCheck::Accepted) {
        fuzz::Expect(loaded.bytes == std::vector<std::uint8_t>(data, data + size),
                     "an accepted file is loaded whole");
    } else {
        fuzz::Expect(loaded.bytes == untouched, "a refused file loads nothing");
    }
    // Comparing the two conditions catches both a refusal without text and an acceptance with one.
    fuzz::Expect(
        (firmware::FirmwareCheckMessage(check) == nullptr) == (check == FirmwareCheck::Accepted),
        "every refusal, and only a refusal, has a message");
    return 0;
}
