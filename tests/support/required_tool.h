// For tests that run a program from outside the project. Where the program is missing the
// test is skipped with its reason, except when VELMOR8_CI is set (.ci/run sets it): CI
// installs every such program, so there a missing one is a broken set-up and fails the test
// instead of letting it pass unseen.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace velmor8::testing {

inline bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / program;
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

// Skips (or under CI fails) the test unless program is on PATH; package names the Debian
// package that has it. Call it from a fixture's SetUp: gtest then runs no test body after a
// skip or a failure there.
inline void RequireProgram(const std::string& program, const std::string& package) {
    if (OnPath(program))
        return;
    const std::string reason =
        program + " is not installed (Debian package " + package + "; scripts/setup installs it)";
    if (std::getenv("VELMOR8_CI") != nullptr)
        FAIL() << reason << ", and CI must run this test";
    GTEST_SKIP() << reason;
}

}  // namespace velmor8::testing
