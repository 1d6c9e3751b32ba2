/*
 * Runs CheckFirmwareFile against real files on disk and expects it to fill its target only when it
 * accepts the file. The fixture gives each test a temporary directory; FileBytes makes the
 * content, Write stores it there, and the check gets the path back. The message test touches no
 * files, so it does without the fixture.
 */
#include "firmware/firmware_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace velmor8::firmware {
namespace {

namespace fs = std::filesystem;

class FirmwareFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random number keeps test processes running side by side from sharing, and in
        // TearDown deleting, one directory.
        m_dir = fs::temp_directory_path() /
                ("velmor8-firmware-" + std::to_string(std::random_device{}()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path Write(const std::vector<std::uint8_t>& bytes) const {
        const fs::path path = m_dir / "board.iic";
        // Opening truncates, so a shorter file leaves no tail of the previous one under the same
        // name; the destructor closes the stream before the caller uses the path.
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    fs::path m_dir;
};

// A file of the given length that starts with the given byte; the rest is a pattern, so a
// loaded copy that is cut or shifted shows.
std::vector<std::uint8_t> FileBytes(std::size_t length, std::uint8_t first) {
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) {
        // Gives 3, 10, 17 and so on, repeating only after 256 bytes because 7 is odd.
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    // An empty vector has no bytes[0] to write, so the empty case's marker goes unused.
    if (length != 0) {
        bytes[0] = first;
    }
    return bytes;
}

struct FileCase {
    const char* name;
    std::size_t length;
    std::uint8_t first;
    FirmwareCheck expected;
};

TEST_F(FirmwareFileTest, ChecksLengthAndFirstByteAndLoadsAcceptedFilesWhole) {
    // The 100000-byte case breaks both rules and must give TooBig: length outranks the marker.
    const FileCase cases[] = {
        {"largest EEPROM image", 16384, 0xC2, FirmwareCheck::Accepted},
        {"one byte over the EEPROM", 16385, 0xC2, FirmwareCheck::TooBig},
        {"far too big, wrong marker too", 100000, 0x00, FirmwareCheck::TooBig},
        {"image without firmware", 16384, 0xC0, FirmwareCheck::WrongFormat},
        {"empty", 0, 0xC2, FirmwareCheck::WrongFormat},
        {"only the marker", 1, 0xC2, FirmwareCheck::Accepted},
        {"ordinary image", 5000, 0xC2, FirmwareCheck::Accepted},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = FileBytes(c.length, c.first);
        // A sentinel no accepted case equals, so a refusal that cleared or partly filled the
        // target shows.
        FirmwareFile loaded{{0xEE}};
        EXPECT_EQ(CheckFirmwareFile(Write(bytes), &loaded), c.expected);
        if (c.expected == FirmwareCheck::Accepted) {
            EXPECT_EQ(loaded.bytes, bytes);
        } else {
            EXPECT_EQ(loaded.bytes, std::vector<std::uint8_t>{0xEE});
        }
    }
}

TEST_F(FirmwareFileTest, AnUnreadablePathIsCannotOpenAndLeavesTheFileUntouched) {
    // The second path exists but is a directory, so existence alone must not pass as readable.
    const fs::path paths[] = {m_dir / "missing.iic", m_dir};
    for (const fs::path& path : paths) {
        SCOPED_TRACE(path.string());
        FirmwareFile loaded{{0xEE}};
        EXPECT_EQ(CheckFirmwareFile(path, &loaded), FirmwareCheck::CannotOpen);
        EXPECT_EQ(loaded.bytes, std::vector<std::uint8_t>{0xEE});
    }
}

TEST_F(FirmwareFileTest, ACheckWithoutATargetOnlyChecks) {
    EXPECT_EQ(CheckFirmwareFile(Write(FileBytes(16, 0xC2)), nullptr), FirmwareCheck::Accepted);
}

TEST(FirmwareCheckMessageTest, RefusalsHaveTheirTexts) {
    EXPECT_EQ(FirmwareCheckMessage(FirmwareCheck::Accepted), nullptr);
    EXPECT_STREQ(FirmwareCheckMessage(FirmwareCheck::TooBig),
                 "The file is too big and may not be a firmware file.");
    EXPECT_STREQ(FirmwareCheckMessage(FirmwareCheck::WrongFormat), "The file format is wrong.");
    EXPECT_STREQ(FirmwareCheckMessage(FirmwareCheck::CannotOpen),
                 "The file cannot be opened for reading.");
}

}  // namespace
}  // namespace velmor8::firmware
