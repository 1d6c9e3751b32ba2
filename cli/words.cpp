#include "cli/words.h"

#include <cctype>

namespace velmor8::cli {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool TakeSuffix(std::string_view& text, std::string_view suffix) {
    if (text.size() < suffix.size() ||
        !EqualIgnoringCase(text.substr(text.size() - suffix.size()), suffix))
        return false;
    text.remove_suffix(suffix.size());
    return true;
}

}  // namespace velmor8::cli
