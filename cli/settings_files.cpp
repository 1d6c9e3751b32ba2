#include "cli/settings_files.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "cli/file_access.h"
#include "platform/file_kind.h"

namespace velmor8::cli {
namespace {

constexpr const char* kWhatToLoad = "name a file that the Velmor8 window or velmor8ctl save wrote";

}  // namespace

std::string ShownPath(const std::string& path, bool output) {
    if (path == kStandardStream)
        return output ? "standard output" : "standard input";
    return path;
}

SettingsToLoad ReadSettingsToLoad(const std::string& path) {
    const std::string shown = ShownPath(path, false);
    const FileStart start = ReadFileStart(path, persist::kSettingsBytesToRead);
    if (!start.read)
        return {std::nullopt, "cannot load " + shown + ": " + start.whyNot + "; " + kWhatToLoad};
    const persist::SettingsFile file = persist::CheckSettingsBytes(start.bytes);
    if (file.verdict != persist::SettingsFile::Verdict::Read) {
        return {std::nullopt, "cannot load " + shown + ": it is not a Velmor8 settings file (" +
                                  file.reason + "); " + kWhatToLoad};
    }
    return {file.record, {}};
}

SaveTarget LookAtSaveTarget(const std::string& path) {
    SaveTarget target;
    const std::string refused = "cannot save to " + ShownPath(path, true) + ": ";
    if (path == kStandardStream) {
        target.stream = true;
        return target;
    }
    // A link is written through only to a settings file (or to a stream); one planted where
    // the user keeps settings must not make a save overwrite whatever it points at.
    std::error_code noStatus;
    const bool link = std::filesystem::is_symlink(path, noStatus);
    const platform::PathKind kind = platform::KindOfPath(path);
    if (link && kind.kind == platform::FileKind::Missing) {
        target.whyNot = refused + "it is a symbolic link to nothing";
        return target;
    }
    switch (kind.kind) {
        case platform::FileKind::Fifo:
        case platform::FileKind::Device:
            target.stream = true;
            return target;
        case platform::FileKind::Missing:
            if (kind.error != ENOENT) {
                target.whyNot = refused + platform::SystemErrorText(kind.error);
                return target;
            }
            break;
        case platform::FileKind::Regular: {
            const FileStart start = ReadFileStart(path, persist::kSettingsBytesToRead);
            if (!start.read) {
                target.whyNot = refused + start.whyNot + ", so what it holds cannot be kept";
                return target;
            }
            // An empty file (one that mktemp made, say) holds nothing to keep or to lose; but
            // not through a link, which must name a settings file.
            if (!start.bytes.empty() || link) {
                const persist::SettingsFile file = persist::CheckSettingsBytes(start.bytes);
                if (file.verdict != persist::SettingsFile::Verdict::Read) {
                    target.whyNot = refused + "it is there and is not a Velmor8 settings file (" +
                                    file.reason + "), so it stays as it is; name another file";
                    return target;
                }
                target.existing = file.record;
            }
            break;
        }
        default:
            target.whyNot = refused + platform::UnusableKindText(kind.kind);
            return target;
    }
    // The new file replaces the old one through a temporary file in the same folder: for a
    // link, the folder of the file it names.
    std::filesystem::path replaced = path;
    if (link)
        replaced = std::filesystem::canonical(path, noStatus);
    if (const std::string why = WhyNoFileCanBeCreated(replaced.string()); !why.empty())
        target.whyNot = refused + why;
    return target;
}

std::string WriteSavedRecord(const std::string& path, const SaveTarget& target,
                             const persist::ConfigRecord& record) {
    const std::string refused = "cannot save to " + ShownPath(path, true) + ": ";
    if (target.stream) {
        const persist::ConfigBytes bytes = persist::EncodeConfigRecord(record);
        const std::string whyNot = WriteToStream(path, bytes);
        return whyNot.empty() ? whyNot : refused + whyNot;
    }
    std::string whyNot;
    if (!persist::WriteSettingsFile(path, record, &whyNot))
        return refused + whyNot + "; nothing of it changed";
    return {};
}

}  // namespace velmor8::cli
