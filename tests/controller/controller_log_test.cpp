// What the controller tells the diagnostic log: where its settings came from, and a save that
// failed.
#include <gtest/gtest.h>

#include "tests/controller/controller_world.h"
#include "tests/support/recording_log.h"

namespace velmor8::control {
namespace {

using diag::Category;
using diag::Level;
using testing::ControllerWorld;
using testing::RecordingLog;

TEST(ControllerLog, WhereTheSettingsCameFromAndASaveThatFailed) {
    const auto text = [](const std::string& start, const std::filesystem::path& folder,
                         const std::string& end) {
        std::ostringstream line;
        line << start << (folder / persist::kConfigFileName) << end;
        return line.str();
    };
    {
        ControllerWorld world;
        RecordingLog log;
        world.Start().Shutdown();
        EXPECT_EQ(log.Texts(Category::Control, Level::Info),
                  std::vector<std::string>{text("no usable settings file at ", world.startDirectory,
                                                ": the Default preset applies")});
    }
    {
        ControllerWorld world;
        world.SaveSettings({});
        RecordingLog log;
        Controller& controller = world.Start();
        EXPECT_EQ(
            log.Texts(Category::Control, Level::Info),
            std::vector<std::string>{text("settings loaded from ", world.startDirectory, "")});
        // A folder where the file should go: the save cannot replace it.
        std::filesystem::remove(world.startDirectory / persist::kConfigFileName);
        std::filesystem::create_directory(world.startDirectory / persist::kConfigFileName);
        controller.Shutdown();
        EXPECT_EQ(log.Texts(Category::Control, Level::Warning),
                  std::vector<std::string>{
                      text("the settings could not be saved at ", world.startDirectory, "")});
    }
}

}  // namespace
}  // namespace velmor8::control
