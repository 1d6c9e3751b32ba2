// The board's name in the window's title: none for a board alone, the name of the one taken
// beside others, and the one --device names, connected or waited for.
#include <gtest/gtest.h>

#include "link/device_discovery.h"
#include "tests/controller/controller_world.h"

namespace velmor8::control {
namespace {

using testing::ControllerWorld;

TEST(BoardTitle, TheBoardIsNamedWhereThereIsAChoiceOfBoards) {
    ControllerWorld alone;
    alone.board.PlugBoard();
    alone.Start();
    EXPECT_EQ(alone.view.m_boardName, "");

    ControllerWorld bench;
    bench.board.PlugBoard({.dac = sim::DacKind::VmdB});
    bench.board.PlugBoard();
    bench.Start();
    EXPECT_EQ(bench.view.Text(core::IDC_STATUS_LINE), "USB Connection Established, DAC VMD-B");
    EXPECT_EQ(bench.view.m_boardName, "1-1");
    bench.board.bus.Unplug(bench.board.ids[1]);
    bench.controller->OnDeviceChange(link::kDeviceNodesChanged);
    EXPECT_EQ(bench.view.m_boardName, "");

    ControllerWorld named;
    named.board.PlugBoard({.serialNumber = "VM8-0042"});
    named.Start("VM8-0042");
    EXPECT_EQ(named.view.m_boardName, "1-1 (serial VM8-0042)");
    named.board.bus.Unplug(named.board.ids[0]);
    named.controller->OnDeviceChange(link::kDeviceNodesChanged);
    EXPECT_EQ(named.view.Text(core::IDC_STATUS_LINE), "USB Device Not Found");
    EXPECT_EQ(named.view.m_boardName, "VM8-0042");
}

}  // namespace
}  // namespace velmor8::control
