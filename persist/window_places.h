// Where the user last put the program's windows, kept from one run to the next in a small file
// of its own in the user's configuration folder, beside nothing else of the program's: the
// 36-byte settings file stays as it is. A line a window:
//
//   tone-generator 1012 260
//
// its name and the screen position of its frame's top left corner, in pixels.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace velmor8::persist {

inline constexpr const char* kWindowPlacesFileName = "window-places";

struct WindowPlace {
    int x = 0;
    int y = 0;
    bool operator==(const WindowPlace&) const = default;
};

// By window name: lower-case letters, digits and hyphens.
using WindowPlaces = std::map<std::string, WindowPlace>;

// $XDG_CONFIG_HOME/velmor8/window-places, or ~/.config/velmor8/window-places where that
// variable is unset, empty or not an absolute path; empty when neither is known.
std::filesystem::path WindowPlacesFile();

// The places the file holds. Nothing when it is missing, is not a regular file (a device or a
// pipe could hang the program or feed it without end), is larger than any such file would be,
// or is not wholly in the form above: a broken file is ignored, never half believed.
WindowPlaces ReadWindowPlaces(const std::filesystem::path& file);

// Writes the places into a temporary file of its own beside the old one that replaces it in one
// step (platform::ReplaceFile), making the folder where it is missing, so that a run that stops
// half-way never leaves a cut-off file and nothing planted beside it is written through. A
// symbolic link standing at the file's own name is not written through either. False when it
// could not be written; no temporary file is left behind.
bool WriteWindowPlaces(const std::filesystem::path& file, const WindowPlaces& places);

}  // namespace velmor8::persist
