#include "cli/command_options.h"

#include <algorithm>

#include "cli/command_line.h"

namespace velmor8::cli {
namespace {

bool Among(std::span<const std::string_view> names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::optional<std::string> CommandOptions::Value(std::string_view name) const {
    std::optional<std::string> found;
    for (const auto& [option, value] : values) {
        if (option == name)
            found = value;
    }
    return found;
}

bool CommandOptions::Flag(std::string_view name) const {
    return std::find(flags.begin(), flags.end(), name) != flags.end();
}

CommandOptions ParseCommandOptions(std::span<const std::string> arguments,
                                   std::span<const std::string_view> valued,
                                   std::span<const std::string_view> flags) {
    CommandOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == kEndOfOptions) {
            const std::span<const std::string> operands = arguments.subspan(i + 1);
            options.others.insert(options.others.end(), operands.begin(), operands.end());
            return options;
        }
        if (!argument.starts_with("--")) {
            options.others.push_back(argument);
            continue;
        }
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        if (Among(flags, name) && equals == std::string::npos) {
            options.flags.push_back(name);
        } else if (!Among(valued, name)) {
            options.error = "unknown option \"" + argument + "\"";
            return options;
        } else if (equals != std::string::npos) {
            options.values.emplace_back(name, argument.substr(equals + 1));
        } else if (i + 1 < arguments.size()) {
            options.values.emplace_back(name, arguments[++i]);
        } else {
            options.error = name + " needs a value";
            return options;
        }
    }
    return options;
}

}  // namespace velmor8::cli
