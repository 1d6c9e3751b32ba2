#include "persist/window_places.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace velmor8::persist {
namespace {

// A file of a few dozen short lines; anything much larger is not one of ours.
constexpr std::uintmax_t kLargestFile = 16 * 1024;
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
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return {};
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > kLargestFile)
        return {};
    std::ifstream in(file);
    WindowPlaces places;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.front() == '#')
            continue;
        if (!ParseLine(line, places))
            return {};
    }
    return in.bad() ? WindowPlaces{} : places;
}

bool WriteWindowPlaces(const std::filesystem::path& file, const WindowPlaces& places) {
    if (file.empty())
        return false;
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    std::filesystem::path temporary = file;
    temporary += ".new";
    // A temporary left by a run that stopped goes first, a link of that name included (the
    // link itself, not what it points to); the new one is created afresh, never opened
    // through whatever stands there.
    std::filesystem::remove(temporary, error);

    std::string text = kHeading;
    for (const auto& [name, place] : places) {
        if (IsWindowName(name))
            text += name + ' ' + std::to_string(place.x) + ' ' + std::to_string(place.y) + '\n';
    }
    std::FILE* out = std::fopen(temporary.c_str(), "wx");
    if (out == nullptr)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    const bool closed = std::fclose(out) == 0;
    if (written && closed)
        std::filesystem::rename(temporary, file, error);
    if (!written || !closed || error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

}  // namespace velmor8::persist
