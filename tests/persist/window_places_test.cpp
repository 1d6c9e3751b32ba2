// The window places file: found in the user's configuration folder, read back as written,
// and ignored whole when it is anything but what the program writes.
#include "persist/window_places.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>

namespace velmor8::persist {
namespace {

namespace fs = std::filesystem;

struct TemporaryFolder {
    TemporaryFolder()
        : path(fs::temp_directory_path() /
               ("velmor8-places-" + std::to_string(std::random_device{}()))) {
        fs::create_directories(path);
    }
    ~TemporaryFolder() { fs::remove_all(path); }
    fs::path path;
};

// Sets an environment variable, or unsets it for nullopt, until the end of the scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, std::optional<std::string> value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        Set(value);
    }
    ~ScopedVariable() { Set(m_old); }

private:
    void Set(const std::optional<std::string>& value) {
        if (value)
            ::setenv(m_name, value->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    const char* m_name;
    std::optional<std::string> m_old;
};

void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const WindowPlaces kPlaces{
    {"main", {303, 307}}, {"tone-generator", {-1250, 40}}, {"emulated-board", {1990, 0}}};

TEST(WindowPlacesFile, LivesInTheUsersConfigurationFolder) {
    struct Case {
        std::optional<std::string> xdgConfigHome;
        std::optional<std::string> home;
        fs::path expected;
    };
    const Case cases[] = {
        {"/tmp/cfg", "/home/u", "/tmp/cfg/velmor8/window-places"},
        {std::nullopt, "/home/u", "/home/u/.config/velmor8/window-places"},
        {"", "/home/u", "/home/u/.config/velmor8/window-places"},
        // The base directory specification ignores a relative path.
        {"relative/cfg", "/home/u", "/home/u/.config/velmor8/window-places"},
        {std::nullopt, std::nullopt, fs::path()},
        {std::nullopt, "not/absolute", fs::path()},
    };
    for (const Case& c : cases) {
        const ScopedVariable xdg("XDG_CONFIG_HOME", c.xdgConfigHome);
        const ScopedVariable home("HOME", c.home);
        EXPECT_EQ(WindowPlacesFile(), c.expected) << c.xdgConfigHome.value_or("(unset)");
    }
}

TEST(WindowPlacesFile, WrittenPlacesReadBackAndTheFolderIsMade) {
    TemporaryFolder folder;
    const fs::path file = folder.path / "velmor8" / kWindowPlacesFileName;
    ASSERT_TRUE(WriteWindowPlaces(file, kPlaces));
    EXPECT_EQ(ReadWindowPlaces(file), kPlaces);
    EXPECT_TRUE(WriteWindowPlaces(file, {{"main", {1, 2}}}));
    EXPECT_EQ(ReadWindowPlaces(file), (WindowPlaces{{"main", {1, 2}}}));
    // Only the file itself is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()),
              1);
}

TEST(WindowPlacesFile, ABrokenFileIsIgnoredWhole) {
    TemporaryFolder folder;
    const fs::path file = folder.path / kWindowPlacesFileName;
    const std::string good = "main 303 307\n";
    const std::pair<const char*, std::string> broken[] = {
        {"a word too many", good + "tone-generator 1 2 3\n"},
        {"a word too few", good + "tone-generator 1\n"},
        {"not a number", good + "tone-generator 1 2x\n"},
        {"far off any screen", good + "tone-generator 1 99999999999\n"},
        {"a name with capitals", good + "Tone 1 2\n"},
        {"a name twice", good + "main 5 6\n"},
        {"binary", std::string("main 1 2\n\0\xff\xfe", 12)},
    };
    for (const auto& [what, text] : broken) {
        WriteText(file, text);
        EXPECT_TRUE(ReadWindowPlaces(file).empty()) << what;
    }
    WriteText(file, "# heading\n\n" + good);
    EXPECT_EQ(ReadWindowPlaces(file), (WindowPlaces{{"main", {303, 307}}}));
}

TEST(WindowPlacesFile, OnlyARegularFileOfAFewLinesIsRead) {
    TemporaryFolder folder;
    EXPECT_TRUE(ReadWindowPlaces(folder.path / "missing").empty());
    EXPECT_TRUE(ReadWindowPlaces(folder.path).empty()) << "a folder";
    // A pipe nobody writes to would block the program's start for ever.
    const fs::path pipe = folder.path / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_TRUE(ReadWindowPlaces(pipe).empty());
    const fs::path large = folder.path / "large";
    std::string lines;
    for (int k = 0; lines.size() < 20000; ++k)
        lines += "window-" + std::to_string(k) + " 1 2\n";
    WriteText(large, lines);
    EXPECT_TRUE(ReadWindowPlaces(large).empty());
}

// Links planted where a temporary might be expected, pointing at another file of the user's,
// are never written through; nor is a link standing at the file's own name.
TEST(WindowPlacesFile, APlantedLinkIsNeverWrittenThrough) {
    TemporaryFolder folder;
    const fs::path file = folder.path / kWindowPlacesFileName;
    const fs::path victim = folder.path / "victim";
    WriteText(victim, "keep me");
    fs::create_symlink(victim, fs::path(file.string() + ".new"));
    ASSERT_TRUE(WriteWindowPlaces(file, kPlaces));
    EXPECT_EQ(ReadText(victim), "keep me");
    EXPECT_EQ(ReadWindowPlaces(file), kPlaces);
    EXPECT_TRUE(fs::is_symlink(fs::path(file.string() + ".new")));
    // Nothing but the file, the victim and the planted link: no temporary stays.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 3);

    const fs::path linked = folder.path / "linked";
    fs::create_symlink(victim, linked);
    EXPECT_FALSE(WriteWindowPlaces(linked, kPlaces));
    EXPECT_EQ(ReadText(victim), "keep me");
}

TEST(WindowPlacesFile, AFileThatCannotBeWrittenLeavesNothingBehind) {
    TemporaryFolder folder;
    // Its folder would have to be where a file stands.
    WriteText(folder.path / "velmor8", "a file");
    EXPECT_FALSE(WriteWindowPlaces(folder.path / "velmor8" / kWindowPlacesFileName, kPlaces));
    EXPECT_FALSE(WriteWindowPlaces(fs::path(), kPlaces));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace velmor8::persist
