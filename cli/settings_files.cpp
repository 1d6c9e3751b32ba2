#include "cli/settings_files.h"

#include <cerrno>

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
    const platform::PathKind kind = platform::KindOfPath(path);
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
            // An empty file (one that mktemp made, say) holds nothing to keep or to lose.
            if (!start.bytes.empty()) {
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
    // The new file replaces the old one through a temporary file in the same folder.
    if (const std::string why = WhyNoFileCanBeCreated(path); !why.empty())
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
    if (!persist::WriteSettingsFile(path, record))
        return refused + "the file could not be written; nothing of it changed";
    return {};
}

}  // namespace velmor8::cli
