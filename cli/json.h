// The tool's JSON documents, built with nlohmann-json: objects keep their keys in the order
// they were set, so the documents read the same at every run.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace velmor8::cli {

using Json = nlohmann::ordered_json;

// The document as standard output carries it: indented by two blanks a level, with a line
// break at the end. Text passes as UTF-8; a byte that is no part of valid UTF-8 (a file name
// may hold any) comes out as U+FFFD, so that every JSON reader takes the document.
std::string DumpDocument(const Json& document);

}  // namespace velmor8::cli
