/*
 * Turns a tree of Json values into indented text. Set, Push and Merge build the tree and throw
 * std::logic_error when the value is of the wrong kind, so a document has to start from Object()
 * or Array(). Dump walks the tree through Write, which calls itself for each member or element
 * with the depth one higher, and all of them append to the same string.
 */
#include "cli/json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace velmor8::cli {
namespace {

void WriteString(std::string& out, const std::string& text) {
    out += '"';
    for (const char c : text) {
        // Where char is signed, the bytes of UTF-8 text beyond ASCII are negative and would pass
        // for control characters in the test below.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                    out += escaped;
                } else {
                    out += c;  // UTF-8 passes as it is
                }
        }
    }
    out += '"';
}

void Indent(std::string& out, int depth) {
    out += '\n';
    out.append(static_cast<std::size_t>(2 * depth), ' ');
}

}  // namespace

Json& Json::Set(const std::string& key, Json value) {
    auto* members = std::get_if<Members>(&m_value);
    if (members == nullptr)
        throw std::logic_error("Json::Set on a value that is not an object");
    // A linear search, so a replaced member keeps its place and a key occurs once.
    for (auto& member : *members) {
        if (member.first == key) {
            member.second = std::move(value);
            return *this;
        }
    }
    members->emplace_back(key, std::move(value));
    return *this;
}

Json& Json::Push(Json value) {
    auto* elements = std::get_if<Elements>(&m_value);
    if (elements == nullptr)
        throw std::logic_error("Json::Push on a value that is not an array");
    elements->push_back(std::move(value));
    return *this;
}

Json& Json::Merge(const Json& other) {
    const auto* members = std::get_if<Members>(&other.m_value);
    if (members == nullptr)
        throw std::logic_error("Json::Merge of a value that is not an object");
    // Goes through Set, so keys that are already here take the other object's value in their old
    // place and new ones follow at the end.
    for (const auto& [key, value] : *members)
        Set(key, value);
    return *this;
}

std::string Json::Dump() const {
    std::string out;
    Write(out, 0);
    out += '\n';
    return out;
}

void Json::Write(std::string& out, int depth) const {
    if (IsNull()) {
        out += "null";
    } else if (const bool* flag = std::get_if<bool>(&m_value)) {
        out += *flag ? "true" : "false";
    } else if (const auto* integer = std::get_if<std::int64_t>(&m_value)) {
        out += std::to_string(*integer);
    } else if (const double* real = std::get_if<double>(&m_value)) {
        // JSON has no infinity or NaN; the shortest text that reads back as the same double.
        if (!std::isfinite(*real)) {
            out += "null";
        } else {
            // The shortest form of a double needs at most 24 characters, so the conversion cannot
            // run out of room.
            char text[32];
            // to_chars writes no closing zero, so the end pointer marks where the text stops. A
            // whole number comes out without a point: 2.0 is written as 2.
            const auto end = std::to_chars(text, text + sizeof text, *real).ptr;
            out.append(text, end);
        }
    } else if (const auto* text = std::get_if<std::string>(&m_value)) {
        WriteString(out, *text);
    } else if (const auto* members = std::get_if<Members>(&m_value)) {
        // An empty object stays on one line; the code below would put a line break between its
        // braces.
        if (members->empty()) {
            out += "{}";
            return;
        }
        out += '{';
        for (std::size_t i = 0; i < members->size(); ++i) {
            Indent(out, depth + 1);
            WriteString(out, (*members)[i].first);
            out += ": ";
            (*members)[i].second.Write(out, depth + 1);
            // No comma after the last member, which JSON does not allow.
            if (i + 1 < members->size())
                out += ',';
        }
        Indent(out, depth);
        out += '}';
    } else if (const auto* elements = std::get_if<Elements>(&m_value)) {
        if (elements->empty()) {
            out += "[]";
            return;
        }
        out += '[';
        for (std::size_t i = 0; i < elements->size(); ++i) {
            Indent(out, depth + 1);
            (*elements)[i].Write(out, depth + 1);
            if (i + 1 < elements->size())
                out += ',';
        }
        Indent(out, depth);
        out += ']';
    }
}

}  // namespace velmor8::cli
