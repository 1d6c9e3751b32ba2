// "Velmor8.cfg": the user's settings between runs, 36 bytes in the start directory.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace velmor8::persist {

inline constexpr std::size_t kConfigRecordSize = 36;
inline constexpr const char* kConfigFileName = "Velmor8.cfg";

struct ConfigRecord {
    std::array<int, 8> TrimPosition{};
    std::array<std::uint8_t, 9> Registers{};  // registers 8 to 16
    bool LockAllState = false;
    bool SuppressSpdifNote = false;
    bool SuppressSerialNote = false;
    bool AdvancedMode = false;
    std::array<bool, 4> GroupLock{};  // channels 1-2, 3-4, 5-6, 7-8

    bool operator==(const ConfigRecord&) const = default;
};

using ConfigBytes = std::array<std::uint8_t, kConfigRecordSize>;

// Trims go out as their low 16 bits, registers as their low bytes; reserved bytes are zero.
ConfigBytes EncodeConfigRecord(const ConfigRecord& record);
// Trims come back sign-extended and unchecked, registers zero-extended, reserved bytes are
// ignored.
ConfigRecord DecodeConfigRecord(const ConfigBytes& bytes);

// The record stored in the start directory, or nothing when the file cannot be opened, is
// not a regular file (a FIFO there is never opened in a way that waits) or holds fewer than
// 36 bytes (a cut-off file is no record). Only the first 36 bytes of a
// longer file count. Trims are clamped to the slider's 0..256, since the volume rule has no
// meaning outside it.
std::optional<ConfigRecord> LoadConfiguration(const std::filesystem::path& startDirectory);

// Writes the record into the start directory as WriteSettingsFile does.
bool SaveConfiguration(const std::filesystem::path& startDirectory, const ConfigRecord& record);

// A settings file named by the user, who may name anything: the record only when the file is
// exactly what the program writes, 36 bytes with every reserved byte zero and every trim on
// the slider's 0..256. Anything else is refused with the reason, and nothing is guessed.
struct SettingsFile {
    enum class Verdict { Read, CannotOpen, NotSettings };
    Verdict verdict = Verdict::CannotOpen;
    ConfigRecord record;
    std::string reason;  // why it was refused, for the user
};
SettingsFile ReadSettingsFile(const std::filesystem::path& file);
// The same rule for bytes read elsewhere (standard input, a stream), of which a reader needs
// no more than this many: one more than a record tells a longer file from a record.
inline constexpr std::size_t kSettingsBytesToRead = kConfigRecordSize + 1;
SettingsFile CheckSettingsBytes(std::span<const std::uint8_t> bytes);

// Writes the record through a temporary file beside the target that replaces the old file
// only once it is complete, so a failed write leaves the previous settings intact and no other
// file behind. The file keeps its permissions. A symbolic link is written through to the file
// it points at, in that file's folder, only when that file is a settings file already; a link
// to anything else, a link to nothing, and a target that is not a regular file (a folder, a
// FIFO) are refused. False when the file was not written, with why in whyNot when asked.
bool WriteSettingsFile(const std::filesystem::path& file, const ConfigRecord& record,
                       std::string* whyNot = nullptr);

}  // namespace velmor8::persist
