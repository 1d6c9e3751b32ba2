#include "persist/window_places.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <sstream>
#include <string>
#include <system_error>

#include "platform/whole_file.h"

namespace velmor8::persist {
namespace {

// A file of a few dozen short lines; anything much larger is not one of ours.
constexpr std::size_t kLargestFile = 16 * 1024;
// Screens reach a few thousand pixels; a coordinate far beyond is no place at all.
constexpr int kFarthestCoordinate = 1'000'000;
constexpr const char* kHeading = "# Where the Velmor8 windows were last put: name, x, y\n";

std::filesystem::path AbsoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return {};
    std::filesystem::path path(value);
    return path.is_absolute() ? path : std::filesystem::path();
}

bool IsWindowName(std::string_view name) {
    if (name.empty())
        return false;
    for (char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    }
    return true;
}

bool ParseCoordinate(std::string_view text, int& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && value >= -kFarthestCoordinate &&
           value <= kFarthestCoordinate;
}

// One line of the file into the places; false when it is not in the form.
bool ParseLine(const std::string& line, WindowPlaces& places) {
    std::istringstream words(line);
    std::string name, x, y, extra;
    if (!(words >> name >> x >> y) || (words >> extra) || !IsWindowName(name))
        return false;
    WindowPlace place;
    if (!ParseCoordinate(x, place.x) || !ParseCoordinate(y, place.y))
        return false;
    return places.emplace(name, place).second;
}

}  // namespace

std::filesystem::path WindowPlacesFile() {
    std::filesystem::path folder = AbsoluteFromEnvironment("XDG_CONFIG_HOME");
    if (folder.empty()) {
        const std::filesystem::path home = AbsoluteFromEnvironment("HOME");
        if (home.empty())
            return {};
        folder = home / ".config";
    }
    return folder / "velmor8" / kWindowPlacesFileName;
}

WindowPlaces ReadWindowPlaces(const std::filesystem::path& file) {
    // One byte more than the largest such file, to tell a file too large from one that fits.
    const platform::FileRead read = platform::ReadRegularFile(file, kLargestFile + 1);
    if (read.outcome != platform::FileRead::Outcome::Read || read.bytes.size() > kLargestFile)
        return {};
    std::istringstream in(std::string(read.bytes.begin(), read.bytes.end()));
    WindowPlaces places;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.front() == '#')
            continue;
        if (!ParseLine(line, places))
            return {};
    }
    return places;
}

bool WriteWindowPlaces(const std::filesystem::path& file, const WindowPlaces& places) {
    if (file.empty())
        return false;
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    std::string text = kHeading;
    for (const auto& [name, place] : places) {
        if (IsWindowName(name))
            text += name + ' ' + std::to_string(place.x) + ' ' + std::to_string(place.y) + '\n';
    }
    const auto* begin = reinterpret_cast<const std::uint8_t*>(text.data());
    return platform::ReplaceFile(file, std::span(begin, text.size())).empty();
}

}  // namespace velmor8::persist
