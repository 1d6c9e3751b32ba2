// The settings files that load reads and save writes, each looked at before the board is, so
// that a file that cannot be used changes nothing: a file named "-" is standard input or
// output, a FIFO or a device is read or written once as a stream, and only a regular file is
// read for what save keeps of it.
#pragma once

#include <optional>
#include <string>

#include "persist/config_file.h"

namespace velmor8::cli {

// The record load puts on the board, or the message that says why there is none.
struct SettingsToLoad {
    std::optional<persist::ConfigRecord> record;
    std::string whyNot;
};
SettingsToLoad ReadSettingsToLoad(const std::string& path);

// Where save writes. existing: the record of a settings file already there, whose window
// flags the new one keeps. whyNot: the message when nothing may be written there.
struct SaveTarget {
    bool stream = false;  // written as it is, not replaced through a temporary file
    std::optional<persist::ConfigRecord> existing;
    std::string whyNot;
};
SaveTarget LookAtSaveTarget(const std::string& path);

// Empty when the record was written to the target, otherwise the message.
std::string WriteSavedRecord(const std::string& path, const SaveTarget& target,
                             const persist::ConfigRecord& record);

// The path as messages name it: "standard input" or "standard output" for "-".
std::string ShownPath(const std::string& path, bool output);

}  // namespace velmor8::cli
