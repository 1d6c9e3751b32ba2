#include "persist/config_file.h"

#include <algorithm>
#include <fstream>
#include <system_error>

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
    std::ifstream file(startDirectory / kConfigFileName, std::ios::binary);
    if (!file)
        return std::nullopt;
    ConfigBytes bytes{};
    file.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    if (file.gcount() != static_cast<std::streamsize>(bytes.size()))
        return std::nullopt;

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
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        result.reason = "it cannot be opened for reading";
        return result;
    }
    std::array<std::uint8_t, kSettingsBytesToRead> bytes{};
    file.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    if (file.bad()) {
        result.reason = "it cannot be read";
        return result;
    }
    return CheckSettingsBytes(
        std::span<const std::uint8_t>(bytes.data(), static_cast<std::size_t>(file.gcount())));
}

SettingsFile CheckSettingsBytes(std::span<const std::uint8_t> bytes) {
    SettingsFile result;
    result.verdict = SettingsFile::Verdict::NotSettings;
    if (bytes.size() != kConfigRecordSize) {
        result.reason = "a settings file is exactly 36 bytes long";
        return result;
    }
    ConfigBytes record{};
    std::copy_n(bytes.begin(), record.size(), record.begin());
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

bool WriteSettingsFile(const std::filesystem::path& target, const ConfigRecord& record) {
    std::filesystem::path temporary = target;
    temporary += ".new";

    const ConfigBytes bytes = EncodeConfigRecord(record);
    bool written = false;
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (file) {
            file.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            file.close();
            written = !file.fail();
        }
    }
    std::error_code error;
    if (written)
        std::filesystem::rename(temporary, target, error);
    if (!written || error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

}  // namespace velmor8::persist
