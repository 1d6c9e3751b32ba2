/*
 * Checks how a document name becomes a path and how opening that path ends in a shell code. Names
 * are first resolved against the start directory or searched for through a list of folders; the
 * opener then checks the file and runs an external program on it. Small shell scripts in a scratch
 * directory play that program, so its exit code is chosen by the test and no desktop is needed.
 */
#include "platform/document_opener.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "tests/sim/scratch_directory.h"

namespace velmor8::platform {
namespace {

using sim::testing::ScratchDirectory;

// The temporary stream closes at the end of the statement. Scripts depend on that: Linux refuses
// to execute a file that is still open for writing.
void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

// A stand-in for the desktop's opener that ends with the given exit code.
std::string FakeOpener(const ScratchDirectory& scratch, int exitCode) {
    // The exit code is part of the name, so one scratch directory can hold several of these
    // scripts.
    const std::filesystem::path script = scratch.Path() / ("opener" + std::to_string(exitCode));
    WriteFile(script, "#!/bin/sh\nexit " + std::to_string(exitCode) + "\n");
    // A newly written file is not executable; the opener could not start the script without this.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return script.string();
}

// Backslashes in a name count as separators too, so Help\eng becomes two folders rather than one
// odd file name.
TEST(ResolveDocument, RelativePathsLandInTheStartDirectoryWithLocalSeparators) {
    const std::filesystem::path start("/opt/velmor8");
    EXPECT_EQ(ResolveDocument(start, "Help\\eng\\modecontrol1.html"),
              std::filesystem::path("/opt/velmor8/Help/eng/modecontrol1.html"));
    EXPECT_EQ(ResolveDocument(start, "at2_files/Velmor_DNR.at2"),
              std::filesystem::path("/opt/velmor8/at2_files/Velmor_DNR.at2"));
}

TEST(XdgDocumentOpener, MissingFilesAndFoldersAreToldApartBeforeAnythingStarts) {
    ScratchDirectory scratch;
    // The opener would succeed; the checks answer first.
    XdgDocumentOpener opener(FakeOpener(scratch, 0));
    // Here the folder exists and the file does not; in the next check the folder at2_files is
    // missing as well, which gives a different code.
    EXPECT_EQ(opener.Open(scratch.Path() / "missing.at2"), kShellFileNotFound);
    EXPECT_EQ(opener.Open(scratch.Path() / "at2_files" / "Velmor_DNR.at2"), kShellPathNotFound);
    if (geteuid() != 0) {  // permissions do not stop the superuser
        const std::filesystem::path locked = scratch.Path() / "locked.at2";
        WriteFile(locked, "x");
        std::filesystem::permissions(locked, std::filesystem::perms::none);
        EXPECT_EQ(opener.Open(locked), kShellAccessDenied);
    }
}

// The file exists and is readable, so the checks pass and the script's exit code decides: 0 is
// success, and 2, 3 and 4 each map to their own failure.
TEST(XdgDocumentOpener, TheOpenersAnswersBecomeShellCodes) {
    ScratchDirectory scratch;
    const std::filesystem::path file = scratch.Path() / "Velmor_THD.at27";
    WriteFile(file, "test");
    struct Case {
        int exitCode;
        int shellCode;
    };
    for (const Case& c : {Case{0, kShellOpened}, Case{2, kShellFileNotFound},
                          Case{3, kShellNoAssociation}, Case{4, kShellAssociationIncomplete}}) {
        XdgDocumentOpener opener(FakeOpener(scratch, c.exitCode));
        EXPECT_EQ(opener.Open(file), c.shellCode) << c.exitCode;
    }
    // An opener that cannot be started is reported like exit code 3.
    XdgDocumentOpener nothing((scratch.Path() / "no-such-opener").string());
    EXPECT_EQ(nothing.Open(file), kShellNoAssociation);
}

TEST(XdgDocumentOpener, AnOpenerThatKeepsRunningDoesNotHoldTheWindow) {
    ScratchDirectory scratch;
    const std::filesystem::path file = scratch.Path() / "help.html";
    WriteFile(file, "<html></html>");
    // Like xdg-open without a desktop: it runs the viewer itself until the user closes it.
    const std::filesystem::path viewer = scratch.Path() / "foreground-viewer";
    // With exec, sleep takes over the shell's process, so the process the opener started is itself
    // the one that keeps running.
    WriteFile(viewer, "#!/bin/sh\nexec sleep 30\n");
    std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
    // The second argument limits the wait for the opener's exit code. A program still running by
    // then counts as having opened the document.
    XdgDocumentOpener opener(viewer.string(), 50);
    EXPECT_EQ(opener.Open(file), kShellOpened);
}

TEST(ProgramDirectory, IsTheFolderOfTheTestProgram) {
    EXPECT_TRUE(std::filesystem::exists(ProgramDirectory() / "platform_tests"));
}

// Each name sits in a different set of folders: help.html in start and build, help_eng.html in
// build and data, modecontrol1.html in data alone. The three lookups thus show start winning over
// build, build over data, and the search reaching the last folder.
TEST(LocateDocument, TheStartDirectoryFirstThenTheProgramsFoldersInOrder) {
    ScratchDirectory scratch;
    const std::filesystem::path start = scratch.Path() / "start";
    const std::filesystem::path build = scratch.Path() / "build";
    const std::filesystem::path data = scratch.Path() / "share" / "velmor8";
    for (const auto& folder : {start, build, data / "Help" / "eng"})
        std::filesystem::create_directories(folder);
    WriteFile(start / "help.html", "start");
    WriteFile(build / "help.html", "build");
    WriteFile(build / "help_eng.html", "build");
    WriteFile(data / "help_eng.html", "data");
    WriteFile(data / "Help" / "eng" / "modecontrol1.html", "data");
    const std::vector<std::filesystem::path> folders{build, data};

    EXPECT_EQ(LocateDocument(start, "help.html", folders), start / "help.html");
    EXPECT_EQ(LocateDocument(start, "help_eng.html", folders), build / "help_eng.html");
    EXPECT_EQ(LocateDocument(start, "Help\\eng\\modecontrol1.html", folders),
              data / "Help" / "eng" / "modecontrol1.html");
    // Found nowhere: the failure is told for the start directory.
    EXPECT_EQ(LocateDocument(start, "at2_files/Velmor_DNR.at2", folders),
              start / "at2_files" / "Velmor_DNR.at2");
}

// For a program in /usr/bin the second folder is /usr/share/velmor8. The program's own folder
// comes first, so documents beside the program win over installed ones.
TEST(ProgramDocumentFolders, AnInstalledProgramLooksInTheDataFolderBesideItsBinFolder) {
    const std::vector<std::filesystem::path> folders = ProgramDocumentFolders();
    // Asserted rather than expected, since the lines below index the vector.
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0], ProgramDirectory());
    EXPECT_EQ(folders[1], ProgramDirectory().parent_path() / "share" / "velmor8");
}

}  // namespace
}  // namespace velmor8::platform
