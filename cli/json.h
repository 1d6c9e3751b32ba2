// The tool's JSON documents: values built in code and written out, objects keeping their
// keys in the order they were set, so the documents read the same at every run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace velmor8::cli {

class Json {
public:
    using Members = std::vector<std::pair<std::string, Json>>;
    using Elements = std::vector<Json>;

    Json() : m_value(nullptr) {}
    Json(std::nullptr_t) : m_value(nullptr) {}
    Json(bool value) : m_value(value) {}
    Json(int value) : m_value(std::int64_t{value}) {}
    Json(std::int64_t value) : m_value(value) {}
    Json(double value) : m_value(value) {}
    Json(std::string value) : m_value(std::move(value)) {}
    Json(const char* value) : m_value(std::string(value)) {}

    static Json Object() { return Json(Members{}); }
    static Json Array() { return Json(Elements{}); }

    // Objects: sets a member, replacing one of the same key.
    Json& Set(const std::string& key, Json value);
    // Arrays: appends an element.
    Json& Push(Json value);
    // Objects: sets every member of another object, in its order.
    Json& Merge(const Json& other);
    bool IsNull() const { return std::holds_alternative<std::nullptr_t>(m_value); }

    // Indented by two blanks a level, with a line break at the end.
    std::string Dump() const;

private:
    explicit Json(Members members) : m_value(std::move(members)) {}
    explicit Json(Elements elements) : m_value(std::move(elements)) {}
    void Write(std::string& out, int depth) const;

    std::variant<std::nullptr_t, bool, std::int64_t, double, std::string, Members, Elements>
        m_value;
};

}  // namespace velmor8::cli
