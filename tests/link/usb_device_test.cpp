/*
 * Tests CUsbDevice and its endpoints on the emulated bus of a BoardWorld. Each test plugs its
 * boards before it constructs the device, because construction already tries to open device zero.
 * Transfers then go through endpoint pointers taken from the device, and the bus trace shows what
 * reached the bus where the results alone do not.
 */
#include "link/usb_device.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/link/board_world.h"

namespace velmor8::link {
namespace {

// The order of the list is checked too: control first, then the interrupt endpoint at 0x01 (bit 7
// clear, so host to device), interrupt in, and bulk out.
TEST(UsbDevice, CreationOpensDeviceZeroWithItsEndpointList) {
    testing::BoardWorld world;
    world.PlugBoard({.productName = "Velmor8 Board"});
    CUsbDevice device(world.bus);

    ASSERT_TRUE(device.IsOpen());
    EXPECT_EQ(device.GetDeviceCount(), 1);
    EXPECT_EQ(device.VendorId(), 0x0908);
    EXPECT_EQ(device.ProductId(), 0x7215);
    EXPECT_EQ(device.GetDeviceName(), "Velmor8 Board");
    const auto& list = device.Endpoints();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], device.ControlEndpoint());
    EXPECT_EQ(list[1]->Address(), 0x01);
    EXPECT_EQ(list[1]->Type(), EndpointType::Interrupt);
    EXPECT_EQ(list[2], device.InterruptInEndpoint());
    EXPECT_EQ(list[3], device.BulkOutEndpoint());
    EXPECT_EQ(list[3]->MaxPacketSize(), 512);
}

// Board 0 has no stream endpoint, so the list is one shorter and the pointer null; board 1 has
// one, but with the 64-byte packets of full speed.
TEST(UsbDevice, VariantsChangeTheStreamEndpoint) {
    testing::BoardWorld world;
    world.PlugBoard({.firmware = sim::Firmware::CurrentWithoutStream});
    world.PlugBoard({.port = sim::PortSpeed::Full});
    CUsbDevice device(world.bus);
    EXPECT_EQ(device.Endpoints().size(), 3u);
    EXPECT_EQ(device.BulkOutEndpoint(), nullptr);
    ASSERT_TRUE(device.Open(1));
    EXPECT_EQ(device.BulkOutEndpoint()->MaxPacketSize(), 64);
}

TEST(UsbDevice, FailedOpenReadsAsZeroIdentifiers) {
    testing::BoardWorld world;
    world.PlugBoard({.accessDenied = true});
    CUsbDevice device(world.bus);
    EXPECT_FALSE(device.IsOpen());
    // The descriptor reads as all zeros, while the failure record still names the product that
    // refused.
    EXPECT_EQ(device.GetDeviceDescriptor(), DeviceDescriptorBytes{});
    EXPECT_TRUE(device.Endpoints().empty());
    EXPECT_EQ(device.ControlEndpoint(), nullptr);
    EXPECT_EQ(device.LastOpenFailure().reason, OpenFailure::Reason::AccessDenied);
    EXPECT_EQ(device.LastOpenFailure().productId, 0x7215);
    EXPECT_FALSE(device.Open(5));
    EXPECT_EQ(device.LastOpenFailure().reason, OpenFailure::Reason::Gone);
}

TEST(UsbDevice, ControlEndpointReadsTheVersionString) {
    testing::BoardWorld world;
    world.PlugBoard({.versionText = "2.17"});
    CUsbDevice device(world.bus);
    CUsbControlEndpoint& ep0 = *device.ControlEndpoint();
    ep0.Target = CUsbControlEndpoint::Recipient::Device;
    ep0.ReqType = CUsbControlEndpoint::RequestType::Standard;
    ep0.Dir = CUsbControlEndpoint::Direction::FromDevice;
    ep0.ReqCode = 6;  // GET_DESCRIPTOR
    // The high byte asks for descriptor type 3, a string, and the low byte for string number 3;
    // the index below is the language, US English.
    ep0.Value = 0x0303;
    ep0.Index = 0x0409;
    std::array<std::uint8_t, 64> buffer{};
    long length = 64;
    EXPECT_TRUE(ep0.Transfer(buffer.data(), length));
    // Two header bytes and four UTF-16 units give 2 + 4 * 2 = 10, which puts the last character,
    // '7', at 2 + 3 * 2 = 8.
    ASSERT_EQ(length, 10);
    EXPECT_EQ(buffer[0], 10);
    EXPECT_EQ(buffer[1], 3);
    EXPECT_EQ(buffer[2], '2');
    EXPECT_EQ(buffer[8], '7');
    const auto setup = world.bus.Trace().Entries().back().setup;
    ASSERT_TRUE(setup.has_value());
    EXPECT_EQ(setup->bmRequestType, 0x80);
    // The setup packet carries the 64 bytes asked for, not the 10 that came back.
    EXPECT_EQ(setup->wLength, 64);
}

TEST(UsbDevice, TransferSizeRoundsUpToWholePackets) {
    testing::BoardWorld world;
    world.PlugBoard({.port = sim::PortSpeed::Full});
    CUsbDevice device(world.bus);
    CUsbEndpoint& stream = *device.BulkOutEndpoint();
    // With 64-byte packets, 65 bytes need two and become 128, 24576 is exactly 384 packets and
    // stays, and zero is not raised to one packet.
    for (const auto& [asked, given] :
         {std::pair{24576L, 24576L}, {1L, 64L}, {65L, 128L}, {0L, 0L}}) {
        stream.SetTransferSize(asked);
        EXPECT_EQ(stream.TransferSize(), given) << asked;
    }
}

TEST(UsbDevice, OverlappedTransferThatDoesNotCompleteIsCancelledAtFinish) {
    testing::BoardWorld world;
    world.PlugBoard();
    CUsbDevice device(world.bus);
    CUsbEndpoint& stream = *device.BulkOutEndpoint();
    ASSERT_TRUE(world.bus.HoldEndpoint(world.ids[0], sim::kStreamEndpoint));
    std::vector<std::uint8_t> block(24576, 0x80);

    TransferHandle held = stream.BeginTransfer(block.data(), static_cast<long>(block.size()));
    EXPECT_FALSE(stream.WaitTransfer(held, 20));
    // Starts at -1 so that the zero below proves FinishTransfer wrote it.
    long length = -1;
    EXPECT_FALSE(stream.FinishTransfer(held, length));
    EXPECT_EQ(length, 0);
    EXPECT_EQ(world.bus.Trace().Entries().back().status, TransferStatus::Cancelled);

    // The endpoint must work again after a cancelled transfer.
    ASSERT_TRUE(world.bus.ReleaseEndpoint(world.ids[0], sim::kStreamEndpoint));
    TransferHandle done = stream.BeginTransfer(block.data(), static_cast<long>(block.size()));
    EXPECT_TRUE(stream.WaitTransfer(done, 1000));
    EXPECT_TRUE(stream.FinishTransfer(done, length));
    EXPECT_EQ(length, 24576);
}

TEST(UsbDevice, EndpointsOfAnUnpluggedDeviceFailWithoutMovingBytes) {
    testing::BoardWorld world;
    world.PlugBoard();
    CUsbDevice device(world.bus);
    world.bus.Unplug(world.ids[0]);
    std::array<std::uint8_t, 4> packet{4, 0x90, 0, 0};
    long length = 4;
    // The endpoint list outlives the unplug and is emptied only by the Close below.
    EXPECT_FALSE(device.Endpoints()[1]->Transfer(packet.data(), length));
    EXPECT_EQ(length, 0);
    EXPECT_EQ(device.GetDeviceCount(), 0);
    device.Close();
    EXPECT_TRUE(device.Endpoints().empty());
}

TEST(UsbDevice, KnowsItsDeviceHasGoneWithoutATransferAndAReplugDoesNotReviveIt) {
    testing::BoardWorld world;
    world.PlugBoard();
    CUsbDevice device(world.bus);
    EXPECT_FALSE(device.Gone());

    // The count is 1 again afterwards, so it cannot reveal that the open handle belongs to the
    // earlier connection; Gone has to.
    world.bus.Replug(world.ids[0]);
    EXPECT_EQ(device.GetDeviceCount(), 1);
    EXPECT_TRUE(device.Gone());
    std::array<std::uint8_t, 4> packet{4, 0x90, 0, 0};
    long length = 4;
    EXPECT_FALSE(device.Endpoints()[1]->Transfer(packet.data(), length));
    EXPECT_TRUE(device.Endpoints()[1]->DeviceGone());

    ASSERT_TRUE(device.Open(0));
    EXPECT_FALSE(device.Gone());
    device.Close();
    EXPECT_FALSE(device.Gone());  // nothing open, nothing gone
}

}  // namespace
}  // namespace velmor8::link
