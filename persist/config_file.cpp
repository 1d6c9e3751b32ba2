#include "persist/config_file.h"

#include <algorithm>
#include <system_error>

#include "platform/whole_file.h"

namespace velmor8::persist {
namespace {

constexpr std::size_t kRegistersOffset = 16;
constexpr std::size_t kFlagsOffset = 32;
constexpr int kTrimBottom = 256;

constexpr std::uint8_t kLockAllBit = 0x80;
constexpr std::uint8_t kSuppressSpdifBit = 0x40;
constexpr std::uint8_t kSuppressSerialBit = 0x20;
constexpr std::uint8_t kAdvancedModeBit = 0x10;
// GroupLock[0] (channels 1-2) is bit 3, GroupLock[3] (channels 7-8) bit 0.
constexpr std::uint8_t GroupLockBit(std::size_t group) {
    return static_cast<std::uint8_t>(0x08 >> group);
}

}  // namespace

ConfigBytes EncodeConfigRecord(const ConfigRecord& record) {
    ConfigBytes bytes{};
    for (std::size_t k = 0; k < record.TrimPosition.size(); ++k) {
        const auto trim = static_cast<std::uint16_t>(record.TrimPosition[k]);
        bytes[2 * k] = static_cast<std::uint8_t>(trim & 0xFF);
        bytes[2 * k + 1] = static_cast<std::uint8_t>(trim >> 8);
    }
    std::copy(record.Registers.begin(), record.Registers.end(), bytes.begin() + kRegistersOffset);
    std::uint8_t flags = 0;
    if (record.LockAllState)
        flags |= kLockAllBit;
    if (record.SuppressSpdifNote)
        flags |= kSuppressSpdifBit;
    if (record.SuppressSerialNote)
        flags |= kSuppressSerialBit;
    if (record.AdvancedMode)
        flags |= kAdvancedModeBit;
    for (std::size_t g = 0; g < record.GroupLock.size(); ++g) {
        if (record.GroupLock[g])
            flags |= GroupLockBit(g);
    }
    bytes[kFlagsOffset] = flags;
    return bytes;
}

ConfigRecord DecodeConfigRecord(const ConfigBytes& bytes) {
    ConfigRecord record;
    for (std::size_t k = 0; k < record.TrimPosition.size(); ++k) {
        const auto raw = static_cast<std::uint16_t>(bytes[2 * k] | bytes[2 * k + 1] << 8);
        record.TrimPosition[k] = static_cast<std::int16_t>(raw);
    }
    std::copy_n(bytes.begin() + kRegistersOffset, record.Registers.size(),
                record.Registers.begin());
    const std::uint8_t flags = bytes[kFlagsOffset];
    record.LockAllState = (flags & kLockAllBit) != 0;
    record.SuppressSpdifNote = (flags & kSuppressSpdifBit) != 0;
    record.SuppressSerialNote = (flags & kSuppressSerialBit) != 0;
    record.AdvancedMode = (flags & kAdvancedModeBit) != 0;
    for (std::size_t g = 0; g < record.GroupLock.size(); ++g) {
        record.GroupLock[g] = (flags & GroupLockBit(g)) != 0;
    }
    return record;
}

std::optional<ConfigRecord> LoadConfiguration(const std::filesystem::path& startDirectory) {
    // Anything but a regular file there (a FIFO would never give its 36 bytes) is no file.
    const platform::FileRead file =
        platform::ReadRegularFile(startDirectory / kConfigFileName, kConfigRecordSize);
    if (file.outcome != platform::FileRead::Outcome::Read || file.bytes.size() != kConfigRecordSize)
        return std::nullopt;
    ConfigBytes bytes{};
    std::copy(file.bytes.begin(), file.bytes.end(), bytes.begin());

    ConfigRecord record = DecodeConfigRecord(bytes);
    for (int& trim : record.TrimPosition)
        trim = std::clamp(trim, 0, kTrimBottom);
    return record;
}

bool SaveConfiguration(const std::filesystem::path& startDirectory, const ConfigRecord& record) {
    return WriteSettingsFile(startDirectory / kConfigFileName, record);
}

SettingsFile ReadSettingsFile(const std::filesystem::path& path) {
    SettingsFile result;
    // One byte more than a record, to tell a longer file from one of exactly 36 bytes.
    const platform::FileRead file = platform::ReadRegularFile(path, kSettingsBytesToRead);
    switch (file.outcome) {
        case platform::FileRead::Outcome::Read:
            break;
        case platform::FileRead::Outcome::CannotOpen:
            result.reason = "it cannot be opened for reading";
            return result;
        case platform::FileRead::Outcome::NotRegular:
            result.reason = "it is not a regular file";
            return result;
        case platform::FileRead::Outcome::CannotRead:
            result.reason = "it cannot be read";
            return result;
    }
    return CheckSettingsBytes(file.bytes);
}

SettingsFile CheckSettingsBytes(std::span<const std::uint8_t> bytes) {
    SettingsFile result;
    result.verdict = SettingsFile::Verdict::NotSettings;
    if (bytes.size() != kConfigRecordSize) {
        result.reason = "a settings file is exactly 36 bytes long";
        return result;
    }
    ConfigBytes record{};
    std::copy(bytes.begin(), bytes.end(), record.begin());
    if (EncodeConfigRecord(DecodeConfigRecord(record)) != record) {
        result.reason = "its reserved bytes are not zero";
        return result;
    }
    result.record = DecodeConfigRecord(record);
    for (int trim : result.record.TrimPosition) {
        if (trim < 0 || trim > kTrimBottom) {
            result.reason = "a trim position is outside 0 to 256";
            return result;
        }
    }
    result.verdict = SettingsFile::Verdict::Read;
    return result;
}

bool WriteSettingsFile(const std::filesystem::path& path, const ConfigRecord& record,
                       std::string* whyNot) {
    std::string reason;
    std::error_code error;
    std::filesystem::path target = path;
    // Through a link only to a settings file: a link planted where the user keeps settings
    // must not make a save overwrite whatever it points at.
    if (std::filesystem::is_symlink(path, error)) {
        target = std::filesystem::canonical(path, error);
        if (error) {
            reason = "it is a symbolic link to nothing";
        } else if (ReadSettingsFile(target).verdict != SettingsFile::Verdict::Read) {
            reason = "it is a symbolic link to " + target.string() +
                     ", which is not a Velmor8 settings file";
        }
    }
    if (reason.empty()) {
        const ConfigBytes bytes = EncodeConfigRecord(record);
        reason = platform::ReplaceFile(target, bytes);
    }
    if (whyNot)
        *whyNot = reason;
    return reason.empty();
}

}  // namespace velmor8::persist
