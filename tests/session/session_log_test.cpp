// What the board session tells the diagnostic log: the search's findings and the DAC's answer,
// as a user whose board misbehaves would read them. The devices it opens on the way are the
// link's to tell.
#include <gtest/gtest.h>

#include "session/board_session.h"
#include "tests/link/board_world.h"
#include "tests/support/recording_log.h"

namespace velmor8::session {
namespace {

using diag::Category;
using diag::Level;
using testing::RecordingLog;

struct Search {
    testing::BoardWorld world;
    BoardSession session{{world.bus, world.state, world.time, world.messages}};
};

TEST(SessionLog, TheSearchSaysWhatItFoundAndWhyItCouldNotOpenADevice) {
    Search search;
    search.world.PlugBoard({.accessDenied = true});
    search.world.PlugBoard({.heldElsewhere = true});
    search.world.PlugBoard({.firmware = sim::Firmware::Old});
    RecordingLog log;
    EXPECT_FALSE(search.session.Connect());
    EXPECT_EQ(log.Texts(Category::Link, Level::Info),
              (std::vector<std::string>{
                  "device 0 (0908:7215) cannot be opened: this user may not open it",
                  "device 1 (0908:7215) cannot be opened: another program holds it"}));
    EXPECT_EQ(log.Texts(Category::Session, Level::Info),
              std::vector<std::string>{
                  "no board with current firmware among 3 devices; one has old firmware"});

    search.world.PlugBoard({.dac = sim::DacKind::VmdB});
    EXPECT_TRUE(search.session.Connect());
    EXPECT_TRUE(log.Has(Category::Session, Level::Info, "the board is device 3 of 4"));
    EXPECT_TRUE(log.Has(Category::Session, Level::Info, "USB Connection Established, DAC VMD-B"));
    EXPECT_TRUE(log.Has(Category::Link, Level::Debug, "chip probe answered 06 90 09 AA 10 55"));
    EXPECT_TRUE(log.Has(Category::Link, Level::Debug, "device 2 opened: 0908:7211"));
}

TEST(SessionLog, AChipThatAnswersLateIsLoggedWhenItDoes) {
    Search search;
    search.world.PlugBoard({.answerFromProbe = 2});
    RecordingLog log;
    ASSERT_TRUE(search.session.Connect());
    EXPECT_EQ(log.Texts(Category::Session, Level::Info).back(),
              "USB Connection Established, DAC detecting");
    EXPECT_TRUE(log.Has(Category::Link, Level::Debug, "chip probe answered 06 90 09 00 10 00"))
        << "the firmware answers with the registers' indices; the silent DAC leaves them zero";
    search.session.ProbeChipAgain();
    EXPECT_EQ(log.Texts(Category::Session, Level::Info).back(),
              "USB Connection Established, DAC VMD-A");
}

}  // namespace
}  // namespace velmor8::session
