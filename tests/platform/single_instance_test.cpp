#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "tests/platform/named_processes.h"

namespace velmor8::platform {
namespace {

using testing::NamedProcesses;

TEST(RunningExecutableNames, ListsThisProcessByItsExecutableName) {
    const auto names = RunningExecutableNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "platform_tests"), names.end());
}

// Names unique to this test process, so that tests running beside it cannot disturb it.
std::string Unique(const std::string& stem) {
    return stem + std::to_string(getpid());
}

struct CopyCase {
    const char* what;
    std::vector<std::string> running;
    bool anotherCopy;
};

TEST(AnotherCopyRunning, CountsExactCaseSensitiveBaseNames) {
    const std::string name = Unique("Vprobe");
    const std::vector<CopyCase> cases{
        {"one copy is this program itself", {name}, false},
        {"two copies", {name, name}, true},
        {"other letter case is another program", {name, Unique("vprobe")}, false},
        {"a longer name is another program", {name, name + ".bin"}, false},
    };
    for (const CopyCase& c : cases) {
        NamedProcesses processes;
        for (const std::string& running : c.running)
            processes.Start(running);
        EXPECT_EQ(AnotherCopyRunning(name), c.anotherCopy) << c.what;
    }
}

TEST(AnotherCopyRunning, CountsACopyWhoseExecutableWasReplacedWhileRunning) {
    const std::string name = Unique("Vrebuilt");
    NamedProcesses processes;
    processes.Start(name);
    processes.Start(name);
    processes.RemoveExecutables();
    EXPECT_TRUE(AnotherCopyRunning(name));
}

}  // namespace
}  // namespace velmor8::platform
