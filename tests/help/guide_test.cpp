// The user guide as the build leaves it beside the program, or, with VELMOR8_GUIDE_FOLDER
// set, as an install put it into the data folder: every page and picture a page names is
// there, every anchor a link names exists, nothing comes from elsewhere, every file of the
// guide is reached from the pages the buttons open, and the field reference has an entry for
// every register field with its note.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/documents.h"
#include "core/field_notes.h"
#include "core/register_map.h"
#include "platform/document_opener.h"

namespace velmor8::testing {
namespace {

namespace fs = std::filesystem;

fs::path GuideFolder() {
    if (const char* installed = std::getenv("VELMOR8_GUIDE_FOLDER"))
        return installed;
    return VELMOR8_GUIDE_BUILD_FOLDER;
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Reference {
    std::string target;  // as written, fragment included
    std::optional<int> width;
    std::optional<int> height;
};

struct Page {
    std::vector<Reference> references;
    std::set<std::string> ids;
};

std::optional<int> Attribute(const std::string& tag, const char* name) {
    const std::regex pattern(std::string("\\s") + name + "=\"([0-9]+)\"");
    std::smatch match;
    if (std::regex_search(tag, match, pattern))
        return std::stoi(match[1]);
    return std::nullopt;
}

// Our pages are plain HTML with double-quoted attributes, which is all this reads.
Page ReadPage(const fs::path& file) {
    const std::string text = ReadFile(file);
    Page page;
    const std::regex tag("<[a-zA-Z][^>]*>");
    const std::regex reference("\\s(?:href|src)=\"([^\"]*)\"");
    const std::regex id("\\sid=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), tag);
         it != std::sregex_iterator(); ++it) {
        const std::string element = it->str();
        std::smatch match;
        if (std::regex_search(element, match, reference)) {
            page.references.push_back(
                {match[1], Attribute(element, "width"), Attribute(element, "height")});
        }
        if (std::regex_search(element, match, id))
            page.ids.insert(match[1]);
    }
    return page;
}

std::map<fs::path, Page> AllPages() {
    std::map<fs::path, Page> pages;
    for (const auto& entry : fs::recursive_directory_iterator(GuideFolder())) {
        if (entry.path().extension() == ".html")
            pages[entry.path().lexically_normal()] = ReadPage(entry.path());
    }
    return pages;
}

// The file a reference of this page names, and the anchor in it.
std::pair<fs::path, std::string> Resolve(const fs::path& page, const std::string& target) {
    const std::size_t hash = target.find('#');
    const std::string file = target.substr(0, hash);
    const std::string anchor = hash == std::string::npos ? "" : target.substr(hash + 1);
    const fs::path resolved = file.empty() ? page : (page.parent_path() / file).lexically_normal();
    return {resolved, anchor};
}

bool IsExternal(const std::string& target) {
    return std::regex_search(target, std::regex("^[a-zA-Z][a-zA-Z0-9+.-]*:"));
}

// Width and height from a PNG's header, if the file is one.
std::optional<std::pair<int, int>> PngSize(const fs::path& file) {
    const std::string bytes = ReadFile(file);
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
        return std::nullopt;
    const auto word = [&bytes](std::size_t at) {
        int value = 0;
        for (std::size_t k = 0; k < 4; ++k)
            value = value * 256 + static_cast<unsigned char>(bytes[at + k]);
        return value;
    };
    return std::pair{word(16), word(20)};
}

// The pages the program's buttons open.
std::vector<fs::path> EntryPages() {
    std::vector<fs::path> pages;
    for (const std::string_view page :
         {core::kHelpPage, core::kAdvancedHelpPage, core::kJumperHelpPage})
        pages.push_back(platform::ResolveDocument(GuideFolder(), page).lexically_normal());
    return pages;
}

TEST(Guide, TheButtonsPagesAreThere) {
    for (const fs::path& page : EntryPages())
        EXPECT_TRUE(fs::is_regular_file(page)) << page;
}

TEST(Guide, EveryLinkAndPictureResolvesAndNothingComesFromElsewhere) {
    const std::map<fs::path, Page> pages = AllPages();
    ASSERT_GE(pages.size(), 3u) << GuideFolder();
    for (const auto& [file, page] : pages) {
        for (const Reference& reference : page.references) {
            SCOPED_TRACE(file.string() + ": " + reference.target);
            ASSERT_FALSE(IsExternal(reference.target)) << "the guide must read offline";
            const auto [target, anchor] = Resolve(file, reference.target);
            ASSERT_TRUE(fs::is_regular_file(target));
            if (!anchor.empty()) {
                ASSERT_TRUE(pages.count(target));
                EXPECT_TRUE(pages.at(target).ids.count(anchor)) << "no id " << anchor;
            }
            // A picture drawn at a size of its own would be stretched: the size a page gives
            // must be the picture's.
            if (reference.width || reference.height) {
                const auto size = PngSize(target);
                ASSERT_TRUE(size);
                EXPECT_EQ(reference.width, size->first);
                EXPECT_EQ(reference.height, size->second);
            }
        }
    }
}

TEST(Guide, EveryFileOfTheGuideIsReachedFromTheButtonsPages) {
    const std::map<fs::path, Page> pages = AllPages();
    std::set<fs::path> reached;
    std::deque<fs::path> next;
    for (const fs::path& entry : EntryPages()) {
        reached.insert(entry);
        next.push_back(entry);
    }
    while (!next.empty()) {
        const fs::path page = next.front();
        next.pop_front();
        if (!pages.count(page))
            continue;
        for (const Reference& reference : pages.at(page).references) {
            const fs::path target = Resolve(page, reference.target).first;
            if (reached.insert(target).second)
                next.push_back(target);
        }
    }
    // The guide's own folder holds nothing that no page uses: a picture made for nothing
    // costs every build its time.
    for (const auto& entry : fs::recursive_directory_iterator(GuideFolder() / "Help")) {
        if (entry.is_regular_file()) {
            EXPECT_TRUE(reached.count(entry.path().lexically_normal())) << entry.path();
        }
    }
}

TEST(Guide, EveryPictureIsAWholeWindow) {
    int pictures = 0;
    for (const auto& entry : fs::recursive_directory_iterator(GuideFolder() / "Help")) {
        if (entry.path().extension() != ".png")
            continue;
        ++pictures;
        const auto size = PngSize(entry.path());
        ASSERT_TRUE(size) << entry.path();
        // The smallest window, the question box, is wider and taller than this.
        EXPECT_GT(size->first, 150) << entry.path();
        EXPECT_GT(size->second, 60) << entry.path();
    }
    EXPECT_GT(pictures, 0);
}

std::string Escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

TEST(Guide, TheFieldReferenceHasAnEntryForEveryFieldWithItsNoteInRegisterOrder) {
    const fs::path file = GuideFolder() / "Help/eng/fields.html";
    const std::string text = ReadFile(file);
    ASSERT_FALSE(text.empty()) << file;
    std::size_t previous = 0;
    for (const core::FieldInfo& info : core::kRegisterMap) {
        SCOPED_TRACE(std::string(info.name));
        const std::size_t entry = text.find("id=\"" + std::string(info.name) + "\"");
        ASSERT_NE(entry, std::string::npos);
        EXPECT_GT(entry, previous);
        previous = entry;
        const core::FieldNote* note = core::FindFieldNote(info.name);
        ASSERT_NE(note, nullptr);
        const std::size_t end = text.find("</section>", entry);
        const std::string section = text.substr(entry, end - entry);
        EXPECT_NE(section.find(Escaped(note->summary)), std::string::npos);
        EXPECT_NE(section.find(Escaped(note->explanation)), std::string::npos);
        EXPECT_NE(section.find("velmor8ctl set " + std::string(info.name) + "="),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace velmor8::testing
