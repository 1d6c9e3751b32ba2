// The playlist's rows, the rules for the names it takes and what it tells the user about the
// files it cannot play. A row shows the last three characters of the file's path, two blanks
// and the whole path; the path comes back by dropping the first five characters. Paths are the
// 8-bit names the file system uses.
#pragma once

#include <string>
#include <string_view>

namespace velmor8::stream {

inline constexpr const char* kNotSupportedText =
    "The file you supplied is not supported!\n\nPlease choose an MP3, WAV or CDA file.";
inline constexpr const char* kNotConvertedText = "File has not been converted to a wave file yet.";
inline constexpr const char* kCouldNotOpenText =
    "File could not be opened.\nMake sure the file is a wav or a cda file.";
inline constexpr const char* kEmptyListText = "No file in the list.";

// For a file whose sample rate the board cannot clock (link::BoardClocksRate is false): its
// name and rate, that it was skipped, and the rates the board plays.
std::string UnclockedRateText(std::string_view path, int rateHz);

// The last three characters of the path, or all of a shorter one.
std::string_view NameEnding(std::string_view path);
// The list takes names ending in exactly "wav", "mp3" or "cda": "WAV" is refused.
bool IsListedKind(std::string_view path);
// "mp3" and "cda" entries stay in the list but never play: the program converts nothing.
bool NeedsConversion(std::string_view path);

std::string RowText(std::string_view path);
std::string PathOfRow(std::string_view row);

}  // namespace velmor8::stream
