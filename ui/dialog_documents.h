// How the dialogs open the program's documents: the desktop's opener and the start
// directory the relative paths belong to.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/document_opener.h"

namespace velmor8::ui {

struct DialogDocuments {
    platform::DocumentOpener& opener;
    std::filesystem::path startDirectory;

    // The shell code of the open.
    int Open(std::string_view relativePath) const {
        return opener.Open(platform::LocateDocument(startDirectory, relativePath));
    }
};

}  // namespace velmor8::ui
