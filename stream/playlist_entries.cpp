#include "stream/playlist_entries.h"

#include <filesystem>

#include "link/clock_table.h"

namespace velmor8::stream {
namespace {

constexpr std::size_t kEndingLength = 3;
constexpr std::string_view kRowGap = "  ";

}  // namespace

std::string_view NameEnding(std::string_view path) {
    return path.size() < kEndingLength ? path : path.substr(path.size() - kEndingLength);
}

bool IsListedKind(std::string_view path) {
    const std::string_view ending = NameEnding(path);
    return ending == "wav" || NeedsConversion(path);
}

bool NeedsConversion(std::string_view path) {
    const std::string_view ending = NameEnding(path);
    return ending == "mp3" || ending == "cda";
}

std::string RowText(std::string_view path) {
    std::string row(NameEnding(path));
    row += kRowGap;
    row += path;
    return row;
}

std::string PathOfRow(std::string_view row) {
    constexpr std::size_t kPrefix = kEndingLength + kRowGap.size();
    return std::string(row.size() < kPrefix ? std::string_view() : row.substr(kPrefix));
}

std::string UnclockedRateText(std::string_view path, int rateHz) {
    std::string text = "The file \"" + std::filesystem::path(path).filename().string() +
                       "\" is sampled at " + std::to_string(rateHz) +
                       " Hz, which the board cannot play. It was skipped.\n\nThe board plays ";
    for (std::size_t k = 0; k < link::kClockTable.size(); ++k) {
        if (k > 0)
            text += k + 1 == link::kClockTable.size() ? " and " : ", ";
        text += std::to_string(link::kClockTable[k].rateHz);
    }
    return text + " Hz.";
}

}  // namespace velmor8::stream
