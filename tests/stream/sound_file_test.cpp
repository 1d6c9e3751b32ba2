// Opening a file as audio: the reasons a user is told, the length a WAV header promises against
// what arrived, and that a file which will not open leaves nothing open behind it.
#include "stream/sound_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/stream/test_wav_files.h"

namespace velmor8::testing {
namespace {

std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::size_t OpenDescriptors() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                      std::filesystem::directory_iterator()));
}

TEST(SoundFile, AFileThatDoesNotOpenSaysWhyAndLeavesNoDescriptorOpen) {
    TestFolder folder;
    std::filesystem::create_directory(folder.File("folder.wav"));
    const struct {
        std::string path;
        std::string whyNot;
    } cases[] = {
        {folder.File("missing.wav"), "No such file or directory"},
        {folder.File("folder.wav"), "it is a directory"},
        {folder.Bytes("empty.wav", ""), "the file is empty"},
        {folder.Bytes("words.wav", "RIFF and then only words"), "libsndfile: "},
    };
    const std::size_t before = OpenDescriptors();
    for (const auto& c : cases) {
        // Often enough that a descriptor left open each time would show.
        for (int k = 0; k < 50; ++k) {
            std::string whyNot;
            EXPECT_EQ(stream::SoundFile::Open(c.path, whyNot), nullptr);
            EXPECT_TRUE(whyNot.starts_with(c.whyNot)) << whyNot;
        }
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(SoundFile, AWavFileCutShortHasFewerFramesThanItsHeaderPromises) {
    TestFolder folder;
    const std::string whole =
        Contents(folder.Wav("whole.wav", SampleFormat::Pcm24, 96000, 3, 1000));
    // Three channels of three bytes: 9 bytes a frame, the data last.
    folder.Bytes("cut.wav", whole.substr(0, whole.size() - 9 * 600));
    const struct {
        const char* name;
        std::int64_t frames;
    } cases[] = {{"whole.wav", 1000}, {"cut.wav", 400}};
    for (const auto& c : cases) {
        std::string whyNot;
        const auto file = stream::SoundFile::Open(folder.File(c.name), whyNot);
        ASSERT_NE(file, nullptr) << whyNot;
        EXPECT_EQ(file->Frames(), c.frames) << c.name;
        EXPECT_EQ(file->FramesPromised(), 1000) << c.name;
    }
}

}  // namespace
}  // namespace velmor8::testing
