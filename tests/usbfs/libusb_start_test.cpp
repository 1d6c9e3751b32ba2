// The program's start on the real libusb backend: the board is found, its channel offsets
// read, its DAC probed and the first register block sent, with exactly the transfers (bytes
// and order) that the same start gives on the emulated bus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/usbfs/usbfs_world.h"

namespace velmor8::testing::usbfs {
namespace {

// Every transfer that reached a board, as the trace writes it, without the time and the
// device's number on its bus.
std::vector<std::string> TransfersOf(sim::EmulatedBus& bus) {
    std::vector<std::string> lines;
    for (sim::TraceEntry entry : bus.Trace().Entries()) {
        entry.timeUs = 0;
        entry.device = 0;
        lines.push_back(sim::ToJsonLine(entry));
    }
    return lines;
}

TEST(LibusbStart, FindsTheBoardWithTheTransfersOfTheEmulatedBus) {
    const struct {
        sim::BoardOptions board;
        const char* line;
    } cases[] = {
        {{.dac = sim::DacKind::VmdA, .offsets = {3, -3, 0, 0, 0, 0, 0, 1}},
         "USB Connection Established, DAC VMD-A"},
        {{.dac = sim::DacKind::VmdB, .offsets = {0, 0, -2, 0, 0, 5, 0, 0}},
         "USB Connection Established, DAC VMD-B"},
    };
    for (const auto& [board, line] : cases) {
        SCOPED_TRACE(line);
        FaultWorld emulated(board);
        emulated.Start();
        UsbfsWorld real(board);
        real.Start();

        EXPECT_EQ(real.world.view.Text(core::IDC_STATUS_LINE), line);
        EXPECT_TRUE(real.world.controller->IsConnected());
        EXPECT_EQ(real.world.state.ChannelOffset, emulated.state.ChannelOffset);
        EXPECT_EQ(real.world.state.RegisterImage, emulated.state.RegisterImage);
        EXPECT_TRUE(real.world.messages.Texts().empty());
        const std::vector<std::string> transfers = TransfersOf(real.world.bus);
        EXPECT_EQ(transfers, TransfersOf(emulated.bus));
        EXPECT_FALSE(transfers.empty());
    }
}

}  // namespace
}  // namespace velmor8::testing::usbfs
