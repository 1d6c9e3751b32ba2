// Boards that come and go while the program runs on the real libusb backend: libusb's hotplug
// reaches the window, which connects, says the board has gone and connects again; and a
// device of the bridge maker's that is none of ours changes nothing, whenever it comes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sim/fx2_bridge.h"
#include "tests/usbfs/usbfs_world.h"

namespace velmor8::testing::usbfs {
namespace {

// Another product built on the same bridge chip: the bridge maker's vendor identifier with a
// product identifier of its own.
std::shared_ptr<sim::Fx2Bridge> UnrelatedBridgeProduct() {
    return std::make_shared<sim::Fx2Bridge>(
        sim::BridgeOptions{.eepromContent = sim::BootImageHeader(0xC0, 0x04B4, 0x00F3)});
}

TEST(LibusbHotplug, ABoardPluggedAfterTheStartConnectsAndComesBackWithTheWholeImage) {
    UsbfsWorld usbfs;
    FaultWorld& world = usbfs.world;
    world.UnplugBoard();
    usbfs.Start();
    world.ExpectNoBoard();
    const core::RegisterImage image = world.state.RegisterImage;

    world.ExpectTheBoardComesBackWith(image);
    world.ExpectAChangeGoesThrough(150);
    const core::RegisterImage changed = world.state.RegisterImage;

    world.UnplugBoard();
    world.DeliverDeviceChanges();
    world.ExpectNoBoard();
    EXPECT_EQ(world.state.RegisterImage, changed);

    world.ExpectTheBoardComesBackWith(changed);
    EXPECT_TRUE(world.messages.Texts().empty());
    world.ExpectSettingsIntactAfterShutdown();
}

TEST(LibusbHotplug, QuickBurstsLeaveTheProgramWithTheBoardThatIsThere) {
    UsbfsWorld usbfs;
    FaultWorld& world = usbfs.world;
    usbfs.Start();
    const auto other = UnrelatedBridgeProduct();
    sim::DeviceId otherId = 0;

    // Each burst: the changes on the bus ('u'/'p' the board out and in, 'o'/'x' the unrelated
    // product in and out), all before the window handles the first of their events. libusb
    // reports each change of ours once it has seen it, and none of the other product's.
    struct Burst {
        const char* changes;
        int events;
        bool boardThere;
    };
    const Burst bursts[] = {
        {"up", 2, true},      {"upupupupup", 10, true}, {"ox", 0, true}, {"u", 1, false},
        {"pupu", 4, false},   {"o", 0, false},          {"p", 1, true},  {"xupo", 2, true},
        {"uxpupu", 5, false}, {"op", 1, true},
    };
    int position = 100;
    for (const Burst& burst : bursts) {
        SCOPED_TRACE(burst.changes);
        const core::RegisterImage image = world.state.RegisterImage;
        world.ChangeBus(burst.changes, other, otherId);
        EXPECT_EQ(world.QueuedDeviceChanges(), burst.events);

        world.DeliverDeviceChanges();
        EXPECT_EQ(world.state.RegisterImage, image);
        if (burst.boardThere) {
            world.ExpectBoardWithKnownDac();
            world.ExpectDacHoldsTheImage();
            world.ExpectAChangeGoesThrough(position += 7);
        } else {
            world.ExpectNoBoard();
        }
    }
    // The other product was never opened, nor counted as a device of ours.
    EXPECT_EQ(usbfs.usbfs.OpensOf(otherId), 0);
    EXPECT_EQ(world.bus.Devices().size(), 2u);
    EXPECT_EQ(usbfs.libusb->DeviceCount(), 1);
    EXPECT_TRUE(world.messages.Texts().empty());
    world.ExpectSettingsIntactAfterShutdown();
}

}  // namespace
}  // namespace velmor8::testing::usbfs
