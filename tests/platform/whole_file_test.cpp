// The whole-file read and replacement beneath the settings file, on a real file system: what
// stands in the file's place, what is planted beside it, and a write that fails half-way, for
// both ways of making the temporary file.
#include "platform/whole_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <set>

#include "tests/sim/scratch_directory.h"
#include "tests/support/late_fifo_writer.h"

namespace velmor8::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

const Bytes kOld(36, 0x11);
const Bytes kNew(36, 0x22);

void Write(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}

Bytes Contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

mode_t ModeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0);
    return status.st_mode & 07777;
}

class WholeFile : public ::testing::TestWithParam<TemporaryFile> {
protected:
    sim::testing::ScratchDirectory scratch;
    fs::path file = scratch.Path() / "settings.cfg";
};

TEST_P(WholeFile, ReplacesAndCreatesKeepingTheReplacedFilesPermissions) {
    EXPECT_EQ(ReplaceFile(file, kOld, GetParam()), "");
    EXPECT_EQ(Contents(file), kOld);
    const mode_t umaskWas = umask(0);
    umask(umaskWas);
    EXPECT_EQ(ModeOf(file), 0666 & ~umaskWas);

    for (const mode_t mode : {0444, 0600, 0640}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(chmod(file.c_str(), mode), 0);
        EXPECT_EQ(ReplaceFile(file, kNew, GetParam()), "");
        EXPECT_EQ(Contents(file), kNew);
        EXPECT_EQ(ModeOf(file), mode);
    }
    EXPECT_EQ(Names(scratch.Path()), std::set<std::string>{"settings.cfg"});
}

TEST_P(WholeFile, ReplacesNothingButARegularFile) {
    const fs::path victim = scratch.Path() / "victim";
    Write(victim, kOld);
    struct Case {
        const char* what;
        void (*plant)(const fs::path& file, const fs::path& victim);
        const char* reason;
    };
    const Case cases[] = {
        {"a symbolic link", [](const fs::path& f, const fs::path& v) { fs::create_symlink(v, f); },
         "it is a symbolic link"},
        {"a FIFO", [](const fs::path& f, const fs::path&) { mkfifo(f.c_str(), 0600); },
         "it is not a regular file"},
        {"a folder", [](const fs::path& f, const fs::path&) { fs::create_directory(f); },
         "it is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.plant(file, victim);
        EXPECT_EQ(ReplaceFile(file, kNew, GetParam()), c.reason);
        EXPECT_EQ(Contents(victim), kOld);
        EXPECT_EQ(Names(scratch.Path()), (std::set<std::string>{"settings.cfg", "victim"}));
        fs::remove(file);
    }
    EXPECT_EQ(ReplaceFile(scratch.Path() / "missing" / "settings.cfg", kNew, GetParam())
                  .rfind("its folder cannot be opened", 0),
              0u);
}

// The temporary names of old (the file's name with ".new") are names like any other now:
// whatever is planted there, a link to a file of the user's above all, is never opened.
TEST_P(WholeFile, WhatIsPlantedBesideTheFileIsLeftAlone) {
    const fs::path victim = scratch.Path() / "victim";
    Write(victim, kOld);
    const fs::path planted = scratch.Path() / "settings.cfg.new";
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "link" : "regular file");
        if (link)
            fs::create_symlink(victim, planted);
        else
            Write(planted, kOld);
        EXPECT_EQ(ReplaceFile(file, kNew, GetParam()), "");
        EXPECT_EQ(Contents(file), kNew);
        EXPECT_EQ(Contents(victim), kOld);
        EXPECT_EQ(fs::is_symlink(planted), link);
        EXPECT_EQ(Contents(planted), kOld);
        EXPECT_EQ(Names(scratch.Path()),
                  (std::set<std::string>{"settings.cfg", "settings.cfg.new", "victim"}));
        fs::remove(planted);
    }
}

// What a write killed between naming its temporary and renaming it left, a whole copy under a
// name of ours, goes at a later write once it is a minute old; one younger may belong to a
// write under way, and nothing of anyone else's is touched.
TEST_P(WholeFile, ALaterWriteTakesAwayWhatAKilledOneLeft) {
    const std::set<std::string> kept{".settings.cfg.0123abcd.new", ".settings.cfg.xyz.new",
                                     ".settings.cfg.0123abcd.old", ".other.cfg.0123abcd.new"};
    for (const std::string& name : kept)
        Write(scratch.Path() / name, kOld);
    const fs::path stale = scratch.Path() / ".settings.cfg.89abcdef.new";
    Write(stale, kOld);
    for (const std::string& name :
         {std::string(".settings.cfg.xyz.new"), stale.filename().string()})
        fs::last_write_time(scratch.Path() / name, fs::file_time_type::clock::now() - 2min);

    EXPECT_EQ(ReplaceFile(file, kNew, GetParam()), "");
    std::set<std::string> left = kept;
    left.insert("settings.cfg");
    EXPECT_EQ(Names(scratch.Path()), left);
}

// A write that fails half-way (here the file-size limit stops it after 10 bytes, which works
// for root as well) leaves the old file as it was and nothing beside it.
TEST_P(WholeFile, AWriteThatFailsLeavesTheOldFileAndNothingElse) {
    Write(file, kOld);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{10, 10};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string reason = ReplaceFile(file, kNew, GetParam());
        _exit(reason.rfind("it cannot be written", 0) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Contents(file), kOld);
    EXPECT_EQ(Names(scratch.Path()), std::set<std::string>{"settings.cfg"});
}

INSTANTIATE_TEST_SUITE_P(EitherTemporary, WholeFile,
                         ::testing::Values(TemporaryFile::UnnamedWherePossible,
                                           TemporaryFile::Named),
                         [](const auto& param) {
                             return param.param == TemporaryFile::Named ? "Named" : "Unnamed";
                         });

TEST(ReadRegularFile, ReadsUpToTheLimitAndOnlyARegularFile) {
    sim::testing::ScratchDirectory scratch;
    const fs::path file = scratch.Path() / "a";
    Write(file, kOld);
    FileRead read = ReadRegularFile(file, 10);
    EXPECT_EQ(read.outcome, FileRead::Outcome::Read);
    EXPECT_EQ(read.bytes, Bytes(10, 0x11));
    EXPECT_EQ(ReadRegularFile(file, 100).bytes, kOld);
    fs::create_symlink(file, scratch.Path() / "link");
    EXPECT_EQ(ReadRegularFile(scratch.Path() / "link", 100).bytes, kOld);

    EXPECT_EQ(ReadRegularFile(scratch.Path() / "missing", 10).outcome,
              FileRead::Outcome::CannotOpen);
    EXPECT_EQ(ReadRegularFile(scratch.Path(), 10).outcome, FileRead::Outcome::NotRegular);
}

// Opening a FIFO for reading waits for a writer: the read must not wait at all.
TEST(ReadRegularFile, AFifoIsNotReadAndNothingWaits) {
    sim::testing::ScratchDirectory scratch;
    const fs::path fifo = scratch.Path() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const testing::LateFifoWriter writer(fifo);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadRegularFile(fifo, 36).outcome, FileRead::Outcome::NotRegular);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

}  // namespace
}  // namespace velmor8::platform
