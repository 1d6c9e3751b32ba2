// Handing a document to the desktop's file associations, and the answers as the five shell
// failure codes the dialogs report (file, path, access, association incomplete, none).
// The dialogs talk to the DocumentOpener interface, so tests stand a fake behind it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velmor8::platform {

// The answers of an open, as a shell gives them: above 32 is success.
enum ShellCode : int {
    kShellFileNotFound = 2,
    kShellPathNotFound = 3,
    kShellAccessDenied = 5,
    kShellAssociationIncomplete = 27,
    kShellNoAssociation = 31,
    kShellOpened = 33,
};

class DocumentOpener {
public:
    virtual ~DocumentOpener() = default;
    // Opens the file with the program the desktop associates with it; a ShellCode, or
    // another code of 32 or less for a failure that fits none of them.
    virtual int Open(const std::filesystem::path& file) = 0;
};

// The desktop's opener, started with an argument vector, never through a shell.
class XdgDocumentOpener final : public DocumentOpener {
public:
    // How long the window waits for the opener's answer. On a desktop the opener hands the
    // file to a viewer and ends at once; without one it may run the viewer itself and end
    // only when the viewer closes, so an opener still running after this is taken as a
    // viewer showing the file, and it is left to finish on its own.
    static constexpr int kAnswerPatienceMs = 3000;

    // The program to start; tests name their own stand-ins.
    explicit XdgDocumentOpener(std::string program = "xdg-open",
                               int answerPatienceMs = kAnswerPatienceMs)
        : m_program(std::move(program)), m_answerPatienceMs(answerPatienceMs) {}
    int Open(const std::filesystem::path& file) override;

private:
    std::string m_program;
    int m_answerPatienceMs;
};

// A relative path of the program's own ("Help\eng\page.html" included, with backslashes)
// made absolute in the start directory: the current directory may have been moved by a
// file dialog since, and must not decide where these files are found.
std::filesystem::path ResolveDocument(const std::filesystem::path& startDirectory,
                                      std::string_view relativePath);

// The folders that hold the program's own documents when the start directory has none: the
// program's folder (a build tree keeps them there) and the data folder of an installed
// program (share/velmor8 beside its bin folder, whatever the prefix), in that order.
std::vector<std::filesystem::path> ProgramDocumentFolders();

// Where a document of the program is: in the start directory; failing that, in the first of
// the folders that has it; failing all, the start directory's path, so that the failure is
// reported for the place the user knows.
std::filesystem::path LocateDocument(
    const std::filesystem::path& startDirectory, std::string_view relativePath,
    const std::vector<std::filesystem::path>& folders = ProgramDocumentFolders());

// The folder that holds the running program; empty when it cannot be told.
std::filesystem::path ProgramDirectory();

}  // namespace velmor8::platform
