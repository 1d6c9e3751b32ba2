/*
 * Checks how the settings record travels between memory, its 36 encoded bytes and a file on disk.
 * The codec tests work on bytes alone; the fixture tests each get a directory of their own, plant
 * or damage files in it, and look at the loaded record and at what is left in the directory. One
 * known record and its hand-written bytes serve as the reference for nearly all of them. The tests
 * set two readers apart: the start-up load, which tolerates extra bytes and clamps trims, and the
 * reader of a named file, which refuses anything irregular and gives a reason.
 */
#include "persist/config_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <vector>

namespace velmor8::persist {
namespace {

namespace fs = std::filesystem;

// The record of a first run's shutdown: trims at the bottom, the "Default" registers of a
// chip other than VMD-B, every lock set.
ConfigRecord DefaultShutdownRecord() {
    // The three flags not set below must default to false: the expected flag byte 0x8F has bits
    // 0x40, 0x20 and 0x10 clear.
    ConfigRecord record;
    record.TrimPosition.fill(256);
    record.Registers = {0x68, 0x04, 0x0E, 0x95, 0x20, 0xFF, 0x03, 0x00, 0x00};
    record.LockAllState = true;
    record.GroupLock.fill(true);
    return record;
}

// Bytes 0 to 15 are eight trims, low byte first, so 256 is 00 01. Bytes 16 to 24 are the nine
// registers, and byte 32 packs the flags: 0x80 for LockAllState plus 0x08, 0x04, 0x02 and 0x01 for
// the four group locks gives 0x8F. Bytes 25 to 31 and 33 to 35 are reserved and written as zero.
const ConfigBytes kDefaultShutdownBytes{0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00,
                                        0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x68, 0x04,
                                        0x0E, 0x95, 0x20, 0xFF, 0x03, 0x00, 0x00, 0x00, 0x00,
                                        0x00, 0x00, 0x00, 0x00, 0x00, 0x8F, 0x00, 0x00, 0x00};

// Gives each test an empty directory, with raw access to the settings file that goes around the
// code under test.
class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random suffix keeps test processes that run at the same time out of each other's
        // directory.
        dir_ = fs::temp_directory_path() /
               ("velmor8-config-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    // Removes recursively, because some tests plant directories inside this one.
    void TearDown() override { fs::remove_all(dir_); }

    // Opening the stream truncates, so a second call in one test replaces the earlier content,
    // even with a shorter one.
    void WriteFile(const std::vector<std::uint8_t>& bytes) const {
        std::ofstream file(dir_ / kConfigFileName, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    // A file that cannot be opened reads as an empty vector, not as an error.
    std::vector<std::uint8_t> ReadFile() const {
        std::ifstream file(dir_ / kConfigFileName, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    // Names come in whatever order the file system gives, so compare the result only with lists of
    // at most one entry, or sort it first.
    std::vector<fs::path> Entries() const {
        std::vector<fs::path> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename());
        return names;
    }

    fs::path dir_;
};

TEST(ConfigRecordCodec, ExampleRecordByteForByte) {
    EXPECT_EQ(EncodeConfigRecord(DefaultShutdownRecord()), kDefaultShutdownBytes);
    EXPECT_EQ(DecodeConfigRecord(kDefaultShutdownBytes), DefaultShutdownRecord());
}

// Starts from a default record and sets one flag at a time. The byte is compared whole, not
// masked, so a flag that also touched a neighbour's bit would fail here.
TEST(ConfigRecordCodec, EachFlagHasItsBit) {
    struct Case {
        void (*set)(ConfigRecord&);
        std::uint8_t bit;
    };
    const Case cases[] = {
        {[](ConfigRecord& r) { r.LockAllState = true; }, 0x80},
        {[](ConfigRecord& r) { r.SuppressSpdifNote = true; }, 0x40},
        {[](ConfigRecord& r) { r.SuppressSerialNote = true; }, 0x20},
        {[](ConfigRecord& r) { r.AdvancedMode = true; }, 0x10},
        {[](ConfigRecord& r) { r.GroupLock[0] = true; }, 0x08},
        {[](ConfigRecord& r) { r.GroupLock[1] = true; }, 0x04},
        {[](ConfigRecord& r) { r.GroupLock[2] = true; }, 0x02},
        {[](ConfigRecord& r) { r.GroupLock[3] = true; }, 0x01},
    };
    for (const Case& c : cases) {
        ConfigRecord record;
        c.set(record);
        const ConfigBytes bytes = EncodeConfigRecord(record);
        EXPECT_EQ(bytes[32], c.bit);
        EXPECT_EQ(DecodeConfigRecord(bytes), record);
    }
}

// The codec cuts a trim to 16 bits and does not clamp it; clamping belongs to loading. Values that
// do not fit therefore come back changed, while -1 survives as FF FF.
TEST(ConfigRecordCodec, TrimsAreLow16BitsSignExtended) {
    ConfigRecord record;
    record.TrimPosition = {256, -1, 0, 255, 70000, -40000, 1, 2};
    const ConfigBytes bytes = EncodeConfigRecord(record);
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 0x01);
    EXPECT_EQ(bytes[2], 0xFF);
    EXPECT_EQ(bytes[3], 0xFF);
    const ConfigRecord back = DecodeConfigRecord(bytes);
    EXPECT_EQ(back.TrimPosition[0], 256);
    EXPECT_EQ(back.TrimPosition[1], -1);
    // 70000 keeps its low 16 bits, 4464; below, -40000 becomes 25536, whose top bit is clear, so
    // it comes back positive.
    EXPECT_EQ(back.TrimPosition[4], 70000 - 65536);
    EXPECT_EQ(back.TrimPosition[5], -40000 + 65536);
}

// Register values from 0xF0 up have their top bit set, so a sign-extending decoder would return
// negative numbers instead.
TEST(ConfigRecordCodec, RegistersZeroExtendedAndReservedIgnored) {
    ConfigBytes bytes{};
    for (std::size_t i = 16; i <= 24; ++i)
        bytes[i] = 0xF0 + static_cast<std::uint8_t>(i - 16);
    // Samples from both reserved ranges; 32 is left out because it holds the flags.
    for (std::size_t i : {25u, 28u, 31u, 33u, 35u})
        bytes[i] = 0xAB;
    const ConfigRecord record = DecodeConfigRecord(bytes);
    EXPECT_EQ(record.Registers[0], 0xF0);
    EXPECT_EQ(record.Registers[8], 0xF8);
    // Encoding the decoded record again shows that the junk was dropped: reserved bytes go out as
    // zero whatever came in.
    const ConfigBytes again = EncodeConfigRecord(record);
    for (std::size_t i : {25u, 28u, 31u, 33u, 35u})
        EXPECT_EQ(again[i], 0) << i;
}

TEST_F(ConfigFileTest, MissingFileIsAbsent) {
    EXPECT_FALSE(LoadConfiguration(dir_).has_value());
}

TEST_F(ConfigFileTest, SaveThenLoadRoundTrips) {
    ConfigRecord record = DefaultShutdownRecord();
    // All trims lie within 0 to 256, because loading clamps and would otherwise return a different
    // record.
    record.TrimPosition = {0, 10, 21, 128, 200, 255, 256, 3};
    record.Registers[2] = 0x0F;
    record.GroupLock = {false, true, false, true};
    record.LockAllState = false;
    record.AdvancedMode = true;
    ASSERT_TRUE(SaveConfiguration(dir_, record));
    EXPECT_EQ(LoadConfiguration(dir_), record);
    // The settings file must be the sole entry, so a successful save leaves no temporary behind.
    EXPECT_EQ(Entries(), std::vector<fs::path>{kConfigFileName});
}

// The second save meets an existing file and must replace it, neither appending to it nor failing.
TEST_F(ConfigFileTest, SavingTwiceGivesIdenticalFiles) {
    ASSERT_TRUE(SaveConfiguration(dir_, DefaultShutdownRecord()));
    const auto first = ReadFile();
    ASSERT_TRUE(SaveConfiguration(dir_, DefaultShutdownRecord()));
    EXPECT_EQ(ReadFile(), first);
    EXPECT_EQ(first, std::vector<std::uint8_t>(kDefaultShutdownBytes.begin(),
                                               kDefaultShutdownBytes.end()));
}

TEST_F(ConfigFileTest, LongerFileUsesItsFirst36Bytes) {
    std::vector<std::uint8_t> bytes(kDefaultShutdownBytes.begin(), kDefaultShutdownBytes.end());
    bytes.insert(bytes.end(), 100, 0x77);
    WriteFile(bytes);
    EXPECT_EQ(LoadConfiguration(dir_), DefaultShutdownRecord());
}

// Each prefix holds valid bytes, so the length alone decides; 35 is the nearest miss.
TEST_F(ConfigFileTest, ShorterFileIsAbsent) {
    for (std::size_t size : {0u, 1u, 24u, 35u}) {
        WriteFile(std::vector<std::uint8_t>(kDefaultShutdownBytes.begin(),
                                            kDefaultShutdownBytes.begin() + size));
        EXPECT_FALSE(LoadConfiguration(dir_).has_value()) << size;
    }
}

// Values below the range become 0 and values above it 256. The fifth trim is left at 256, to show
// that the upper limit itself passes unchanged.
TEST_F(ConfigFileTest, LoadedTrimsAreClampedToTheSliderRange) {
    ConfigBytes bytes = kDefaultShutdownBytes;
    bytes[0] = 0xFF, bytes[1] = 0xFF;  // -1
    bytes[2] = 0x2C, bytes[3] = 0x01;  // 300
    bytes[4] = 0x00, bytes[5] = 0x80;  // -32768
    bytes[6] = 0x01, bytes[7] = 0x01;  // 257
    WriteFile({bytes.begin(), bytes.end()});
    const auto record = LoadConfiguration(dir_);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->TrimPosition[0], 0);
    EXPECT_EQ(record->TrimPosition[1], 256);
    EXPECT_EQ(record->TrimPosition[2], 0);
    EXPECT_EQ(record->TrimPosition[3], 256);
    EXPECT_EQ(record->TrimPosition[4], 256);
}

TEST_F(ConfigFileTest, UnwritableTargetKeepsEverythingElse) {
    // A directory where the file should be: the save cannot replace it and leaves nothing.
    fs::create_directory(dir_ / kConfigFileName);
    EXPECT_FALSE(SaveConfiguration(dir_, DefaultShutdownRecord()));
    // The one entry is the planted directory, so the failed save also cleaned up its temporary.
    EXPECT_EQ(Entries(), std::vector<fs::path>{kConfigFileName});
    EXPECT_TRUE(fs::is_directory(dir_ / kConfigFileName));
}

// Saving does not create the directory it is given.
TEST_F(ConfigFileTest, MissingStartDirectoryFailsQuietly) {
    EXPECT_FALSE(SaveConfiguration(dir_ / "gone", DefaultShutdownRecord()));
    EXPECT_FALSE(fs::exists(dir_ / "gone"));
}

TEST_F(ConfigFileTest, FailedSaveLeavesThePreviousSettings) {
    ASSERT_TRUE(SaveConfiguration(dir_, DefaultShutdownRecord()));
    // A leftover temporary that is a directory makes the next save fail before it renames.
    fs::create_directory(dir_ / (std::string(kConfigFileName) + ".new"));
    // Differs from the saved record in its trims, so the load below tells which of the two is on
    // disk.
    ConfigRecord other = DefaultShutdownRecord();
    other.TrimPosition.fill(0);
    EXPECT_FALSE(SaveConfiguration(dir_, other));
    EXPECT_EQ(LoadConfiguration(dir_), DefaultShutdownRecord());
}

// This reader is strict where LoadConfiguration is lenient: a longer file or a trim of 257 is
// refused here, but cut or clamped there.
TEST_F(ConfigFileTest, ANamedSettingsFileIsReadOnlyWhenItIsExactlyOne) {
    // Changes one byte of a valid file, so each case built with it has at most one thing wrong and
    // its reason is unambiguous.
    const auto withByte = [](std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> bytes(kDefaultShutdownBytes.begin(), kDefaultShutdownBytes.end());
        bytes[at] = value;
        return bytes;
    };
    std::vector<std::uint8_t> longer(kDefaultShutdownBytes.begin(), kDefaultShutdownBytes.end());
    longer.push_back(0);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* reason;  // empty: read
    };
    // Trims are judged as signed 16-bit values: 0x01 in byte 0 turns 00 01 into 0x0101, which is
    // 257, and 0xFF in byte 15 turns the last trim into 0xFF00, which is -256.
    const Case cases[] = {
        {"as written", withByte(0, 0x00), ""},
        {"too short",
         {kDefaultShutdownBytes.begin(), kDefaultShutdownBytes.end() - 1},
         "a settings file is exactly 36 bytes long"},
        {"too long", longer, "a settings file is exactly 36 bytes long"},
        {"empty", {}, "a settings file is exactly 36 bytes long"},
        {"reserved byte set", withByte(28, 0x01), "its reserved bytes are not zero"},
        {"last reserved byte set", withByte(35, 0x80), "its reserved bytes are not zero"},
        {"trim 257", withByte(0, 0x01), "a trim position is outside 0 to 256"},
        {"negative trim", withByte(15, 0xFF), "a trim position is outside 0 to 256"},
    };
    for (const Case& c : cases) {
        WriteFile(c.bytes);
        const SettingsFile file = ReadSettingsFile(dir_ / kConfigFileName);
        EXPECT_EQ(file.reason, c.reason) << c.what;
        // An empty reason, whose first character is the terminator, stands for a file that is
        // accepted.
        EXPECT_EQ(file.verdict,
                  *c.reason ? SettingsFile::Verdict::NotSettings : SettingsFile::Verdict::Read)
            << c.what;
    }
    // The last case left a refused file behind, so a valid one is written before the record is
    // compared.
    WriteFile(withByte(0, 0x00));
    EXPECT_EQ(ReadSettingsFile(dir_ / kConfigFileName).record, DefaultShutdownRecord());

    EXPECT_EQ(ReadSettingsFile(dir_ / "missing.cfg").verdict, SettingsFile::Verdict::CannotOpen);
    // A directory counts as unopenable, just like a missing file, and not as a file with bad
    // content.
    EXPECT_EQ(ReadSettingsFile(dir_).verdict, SettingsFile::Verdict::CannotOpen);
}

// The name is the caller's choice, and again no temporary may remain beside it. A missing parent
// folder makes the write fail.
TEST_F(ConfigFileTest, ANamedSettingsFileIsWrittenWhole) {
    const fs::path named = dir_ / "setup-a.cfg";
    ASSERT_TRUE(WriteSettingsFile(named, DefaultShutdownRecord()));
    EXPECT_EQ(ReadSettingsFile(named).record, DefaultShutdownRecord());
    EXPECT_EQ(Entries(), std::vector<fs::path>{"setup-a.cfg"});
    EXPECT_FALSE(WriteSettingsFile(dir_ / "no-such-folder" / "a.cfg", DefaultShutdownRecord()));
}

}  // namespace
}  // namespace velmor8::persist
