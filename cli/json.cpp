#include "cli/json.h"

namespace velmor8::cli {

std::string DumpDocument(const Json& document) {
    // Replacing, not the library's default of throwing: a name the user gave is reported as
    // near as JSON can hold it, and the command's document is never lost over it.
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace velmor8::cli
