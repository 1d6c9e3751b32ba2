// A command's own options, "--name VALUE" or "--name=VALUE", and its other arguments; after
// "--" every argument is one of the others.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmor8::cli {

struct CommandOptions {
    std::vector<std::pair<std::string, std::string>> values;  // (name, value) in order given
    std::vector<std::string> flags;                           // options without a value
    std::vector<std::string> others;                          // every other argument
    std::string error;  // empty when every option was one of those allowed

    // The last value given for the option, or nothing.
    std::optional<std::string> Value(std::string_view name) const;
    bool Flag(std::string_view name) const;
};

// valued: the options that take a value; flags: those that take none.
CommandOptions ParseCommandOptions(std::span<const std::string> arguments,
                                   std::span<const std::string_view> valued,
                                   std::span<const std::string_view> flags);

}  // namespace velmor8::cli
