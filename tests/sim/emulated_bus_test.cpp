/*
 * Plugs BoardFirmware devices into an EmulatedBus and talks to them as a host would: open by list
 * position, submit transfers, look at the status. A plug yields a DeviceId, which unplugging,
 * replugging and holding an endpoint work on, while Open takes an index that shifts as devices
 * leave. Tests keep the shared board pointer to compare what a transfer reports with what reached
 * the board's registers. The held-transfer tests freeze an endpoint first, so that a transfer is
 * still pending when it is unplugged, released, cancelled or dropped.
 */
#include "sim/emulated_bus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "sim/board_firmware.h"
#include "tests/sim/transfer_helpers.h"

namespace velmor8::sim {
namespace {

using testing::Bytes;
using testing::kPatience;
using testing::Read;
using testing::Send;

// The USB device descriptor keeps idProduct little-endian in bytes 10 and 11, so 0x15 followed by
// 0x72 gives 0x7215.
std::uint16_t ProductIdOf(const link::UsbDeviceHandle& handle) {
    const link::DeviceDescriptorBytes d = handle.DeviceDescriptor();
    return static_cast<std::uint16_t>(d[10] | d[11] << 8);
}

// Uses EXPECT because gtest's ASSERT macros need a function that returns void; a failed check is
// recorded and the test carries on with what Open returned.
std::unique_ptr<link::UsbDeviceHandle> OpenOrFail(EmulatedBus& bus, int index) {
    link::OpenFailure failure;
    auto handle = bus.Open(index, failure);
    EXPECT_NE(handle, nullptr);
    EXPECT_EQ(failure.reason, link::OpenFailure::Reason::None);
    return handle;
}

TEST(EmulatedBus, ListsDevicesInPlugOrder) {
    EmulatedBus bus;
    EXPECT_EQ(bus.DeviceCount(), 0);
    const DeviceId old =
        bus.Plug(std::make_shared<BoardFirmware>(BoardOptions{.firmware = Firmware::Old}));
    const DeviceId current = bus.Plug(std::make_shared<BoardFirmware>());
    EXPECT_EQ(bus.Devices(), (std::vector<DeviceId>{old, current}));
    ASSERT_EQ(bus.DeviceCount(), 2);
    EXPECT_EQ(ProductIdOf(*OpenOrFail(bus, 0)), 0x7211);
    EXPECT_EQ(ProductIdOf(*OpenOrFail(bus, 1)), 0x7215);

    // Index 0 belonged to the old board; removing it moves the current board from index 1 to 0, so
    // an index must not be kept across an unplug.
    bus.Unplug(old);
    ASSERT_EQ(bus.DeviceCount(), 1);
    EXPECT_EQ(ProductIdOf(*OpenOrFail(bus, 0)), 0x7215);
}

TEST(EmulatedBus, OpenFailuresSayWhy) {
    EmulatedBus bus;
    bus.Plug(std::make_shared<BoardFirmware>(BoardOptions{.accessDenied = true}));

    link::OpenFailure failure;
    EXPECT_EQ(bus.Open(0, failure), nullptr);
    EXPECT_EQ(failure.reason, link::OpenFailure::Reason::AccessDenied);
    EXPECT_EQ(failure.vendorId, 0x0908);
    EXPECT_EQ(failure.productId, 0x7215);

    // Index 1 is one past the single device. The failure object is reused, so the second Open must
    // overwrite the ids left by the first as well as the reason.
    EXPECT_EQ(bus.Open(1, failure), nullptr);
    EXPECT_EQ(failure.reason, link::OpenFailure::Reason::Gone);
    EXPECT_EQ(failure.vendorId, 0);
}

TEST(EmulatedBus, PluggingTheSameModelTwiceIsRefused) {
    EmulatedBus bus;
    const auto board = std::make_shared<BoardFirmware>();
    bus.Plug(board);
    EXPECT_THROW(bus.Plug(board), std::logic_error);
    EXPECT_EQ(bus.DeviceCount(), 1);
}

TEST(EmulatedBus, EveryPlugAndUnplugNotifiesAndTheCallbackMayCount) {
    EmulatedBus bus;
    std::vector<int> countsSeen;
    // The callback calls back into the bus, so the bus must have updated its list by then and must
    // not hold a lock that DeviceCount needs.
    bus.SetDeviceChangeCallback([&] { countsSeen.push_back(bus.DeviceCount()); });

    const DeviceId id = bus.Plug(std::make_shared<BoardFirmware>());
    bus.Plug(std::make_shared<BoardFirmware>());
    bus.Unplug(id);
    EXPECT_EQ(countsSeen, (std::vector<int>{1, 2, 1}));

    bus.SetDeviceChangeCallback(nullptr);
    bus.Plug(std::make_shared<BoardFirmware>());
    EXPECT_EQ(countsSeen.size(), 3u);
}

TEST(EmulatedBus, ReplugGivesAFreshDeviceThatOldHandlesNeverReach) {
    EmulatedBus bus;
    auto board = std::make_shared<BoardFirmware>();
    const DeviceId first = bus.Plug(board);
    // The second board makes the move visible: the list goes from {first, old board} to {old
    // board, second}.
    bus.Plug(std::make_shared<BoardFirmware>(BoardOptions{.firmware = Firmware::Old}));
    const auto stale = OpenOrFail(bus, 0);
    int notifications = 0;
    bus.SetDeviceChangeCallback([&] { ++notifications; });

    const DeviceId second = bus.Replug(first);
    EXPECT_NE(second, first);
    EXPECT_EQ(notifications, 2) << "one for the unplug, one for the plug";
    EXPECT_EQ(bus.Devices().back(), second) << "it comes back last";
    EXPECT_EQ(bus.Replug(first), 0u);

    EXPECT_EQ(Send(*stale, kCommandEndpoint, {0x04, 0x90, 0x01, 0x55}).status,
              link::TransferStatus::NoDevice);
    // Both plugs share this board object, so a write leaking through the stale handle would show
    // here as 0x55.
    EXPECT_EQ(board->DacRegisterContents()[1], 0);
    // What the host learnt at enumeration stays readable; the name needs the device.
    EXPECT_EQ(ProductIdOf(*stale), 0x7215);
    EXPECT_EQ(stale->ProductName(), "");

    const auto fresh = OpenOrFail(bus, 1);
    // The same four bytes now land: the third selects register 1 and the fourth is the value
    // stored there.
    EXPECT_EQ(Send(*fresh, kCommandEndpoint, {0x04, 0x90, 0x01, 0x55}).status,
              link::TransferStatus::Completed);
    EXPECT_EQ(board->DacRegisterContents()[1], 0x55);
}

TEST(EmulatedBus, HandlesOutliveTheBus) {
    // Declared outside the inner scope so that the bus is destroyed first and the handle is used
    // without it.
    std::unique_ptr<link::UsbDeviceHandle> handle;
    {
        EmulatedBus bus;
        bus.Plug(std::make_shared<BoardFirmware>());
        handle = OpenOrFail(bus, 0);
    }
    EXPECT_EQ(Read(*handle, kReplyEndpoint, 8).status, link::TransferStatus::NoDevice);
}

TEST(EmulatedBus, HostRulesRefuseBadRequestsAtOnce) {
    EmulatedBus bus;
    bus.Plug(
        std::make_shared<BoardFirmware>(BoardOptions{.firmware = Firmware::CurrentWithoutStream}));
    const auto handle = OpenOrFail(bus, 0);

    EXPECT_EQ(Send(*handle, kStreamEndpoint, Bytes(512)).status, link::TransferStatus::Error)
        << "no such endpoint";
    EXPECT_EQ(Send(*handle, 0x00, Bytes(2)).status, link::TransferStatus::Error)
        << "endpoint 0 only takes control transfers";

    Bytes big(4097);
    auto tooBig = handle->SubmitControl({0x40, 0xA9, 0, 0, 4097}, big);
    EXPECT_EQ(tooBig->Status(), link::TransferStatus::Error) << "Linux refuses over 4096 bytes";
    Bytes two(2);
    // Well under the limit, but wLength asks for 4 bytes and the buffer holds 2. Both statuses are
    // read without a Wait, since a refused request is finished once submitted.
    auto mismatch = handle->SubmitControl({0xC0, 0xA9, 0, 0, 4}, two);
    EXPECT_EQ(mismatch->Status(), link::TransferStatus::Error) << "wLength must be the size";
}

// --- transfers held in flight -----------------------------------------------------------------

class HeldTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        id_ = bus_.Plug(board_);
        handle_ = OpenOrFail(bus_, 0);
    }

    EmulatedBus bus_;
    std::shared_ptr<BoardFirmware> board_ = std::make_shared<BoardFirmware>();
    DeviceId id_ = 0;
    std::unique_ptr<link::UsbDeviceHandle> handle_;
};

TEST_F(HeldTransferTest, UnplugEndsATransferThatAnotherThreadWaitsFor) {
    Send(*handle_, kCommandEndpoint, {0x04, 0x90, 0x01, 0x11});
    ASSERT_TRUE(bus_.HoldEndpoint(id_, kReplyEndpoint));

    // Start values that the reader must replace: 99 cannot be mistaken for the expected length of
    // 0.
    std::atomic<link::TransferStatus> seen{link::TransferStatus::Pending};
    std::atomic<std::size_t> length{99};
    std::thread reader([&] {
        std::array<std::uint8_t, 4> buffer{};
        auto transfer = handle_->Submit(kReplyEndpoint, buffer);
        // Wait returns false on a timeout, so this loops until the transfer has ended, whatever
        // its status.
        while (!transfer->Wait(kPatience)) {
        }
        seen = transfer->Status();
        length = transfer->ActualLength();
    });
    // Without this the unplug could overtake Submit, and the test would see a refused transfer
    // instead of one ended in flight.
    ASSERT_TRUE(bus_.WaitUntilHeld(id_, kReplyEndpoint, kPatience));
    EXPECT_EQ(seen.load(), link::TransferStatus::Pending);
    bus_.Unplug(id_);
    reader.join();

    EXPECT_EQ(seen.load(), link::TransferStatus::NoDevice);
    EXPECT_EQ(length.load(), 0u);
    EXPECT_EQ(Send(*handle_, kCommandEndpoint, {0x04, 0x90, 0x01, 0x22}).status,
              link::TransferStatus::NoDevice)
        << "and so does every later transfer on the handle";
    EXPECT_FALSE(bus_.WaitUntilHeld(id_, kReplyEndpoint, kPatience)) << "no such device now";
}

TEST_F(HeldTransferTest, ReleasedTransfersReachTheDeviceInOrder) {
    ASSERT_TRUE(bus_.HoldEndpoint(id_, kCommandEndpoint));
    Bytes first{0x04, 0x90, 0x01, 0x11};
    Bytes second{0x04, 0x90, 0x01, 0x22};
    // Both write register 1, so the final value tells the order: 0x22 if a went first, 0x11 if
    // they were swapped.
    auto a = handle_->Submit(kCommandEndpoint, first);
    auto b = handle_->Submit(kCommandEndpoint, second);
    EXPECT_FALSE(a->Wait(std::chrono::milliseconds(0)));
    EXPECT_EQ(a->Status(), link::TransferStatus::Pending);
    EXPECT_EQ(board_->DacRegisterContents()[1], 0) << "nothing reached the board yet";

    ASSERT_TRUE(bus_.ReleaseEndpoint(id_, kCommandEndpoint));
    ASSERT_TRUE(a->Wait(kPatience));
    ASSERT_TRUE(b->Wait(kPatience));
    EXPECT_EQ(b->Status(), link::TransferStatus::Completed);
    EXPECT_EQ(board_->DacRegisterContents()[1], 0x22);

    // Released means released: the next transfer goes straight through.
    EXPECT_EQ(Send(*handle_, kCommandEndpoint, {0x04, 0x90, 0x01, 0x33}).status,
              link::TransferStatus::Completed);
}

TEST_F(HeldTransferTest, CancelFromAnotherThreadEndsTheWaitAndTheDeviceNeverSeesIt) {
    ASSERT_TRUE(bus_.HoldEndpoint(id_, kCommandEndpoint));
    Bytes command{0x04, 0x90, 0x03, 0x44};
    auto transfer = handle_->Submit(kCommandEndpoint, command);

    // Cancels once the transfer is held, so that there is a pending one to end.
    std::thread canceller([&] {
        ASSERT_TRUE(bus_.WaitUntilHeld(id_, kCommandEndpoint, kPatience));
        transfer->Cancel();
    });
    EXPECT_TRUE(transfer->Wait(kPatience));
    canceller.join();
    EXPECT_EQ(transfer->Status(), link::TransferStatus::Cancelled);
    EXPECT_EQ(transfer->ActualLength(), 0u);

    // Releasing gives a wrongly kept transfer its chance: register 3 would turn to 0x44.
    bus_.ReleaseEndpoint(id_, kCommandEndpoint);
    EXPECT_EQ(board_->DacRegisterContents()[3], 0);
}

TEST_F(HeldTransferTest, DroppingAPendingTransferCancelsIt) {
    ASSERT_TRUE(bus_.HoldEndpoint(id_, 0x00));
    Bytes buffer(18);
    // Resetting the returned pointer destroys the transfer while endpoint 0 still holds it. It can
    // no longer be asked for a status, so the trace has to tell how it ended.
    handle_->SubmitControl({0x80, 6, 0x0100, 0, 18}, buffer).reset();
    const std::vector<TraceEntry> trace = bus_.Trace().Entries();
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0].status, link::TransferStatus::Cancelled);
}

// A stream thread and a command thread at full speed while the board is unplugged and
// replugged under them: every transfer ends, none is lost in between, nothing crashes.
TEST(EmulatedBusThreads, TransfersRaceWithReplugs) {
    EmulatedBus bus;
    // At least 200 x 20 = 4000 transfers follow, too many to be worth keeping.
    bus.Trace().SetKeepInMemory(false);
    const auto board = std::make_shared<BoardFirmware>();
    std::atomic<DeviceId> id{bus.Plug(board)};
    std::atomic<bool> stop{false};
    std::atomic<int> ended{0};
    std::atomic<int> stuck{0};

    // Endpoint and size are copied because they go out of scope when worker returns; the rest is
    // captured by reference and outlives the joins below.
    const auto worker = [&](std::uint8_t endpoint, std::size_t size) {
        return std::thread([&, endpoint, size] {
            Bytes buffer(size, 0x80);
            while (!stop) {
                link::OpenFailure failure;
                // A replug leaves a gap in which the bus may have no device; Open then yields no
                // handle and the loop tries again.
                const auto handle = bus.Open(0, failure);
                if (!handle)
                    continue;
                // A batch stays on its handle even when the device is pulled midway, so the rest
                // of the batch runs against a device that has gone.
                for (int i = 0; i < 50; ++i) {
                    auto transfer = handle->Submit(endpoint, buffer);
                    // The conditional picks the counter to increment. A transfer counts as ended
                    // with any status, NoDevice included; stuck means that the wait timed out.
                    ++(transfer->Wait(kPatience) ? ended : stuck);
                }
            }
        });
    };
    std::thread stream = worker(kStreamEndpoint, 24576);
    std::thread commands = worker(kCommandEndpoint, 34);
    for (int i = 0; i < 200; ++i) {
        // Let both threads get some transfers in against this plug before pulling it.
        const int before = ended + stuck;
        // Stuck transfers count too, so a hang slows this loop but does not block it.
        while (ended + stuck < before + 20)
            std::this_thread::yield();
        id = bus.Replug(id);
    }
    stop = true;
    stream.join();
    commands.join();
    EXPECT_EQ(stuck.load(), 0);
    EXPECT_GT(ended.load(), 0);
}

}  // namespace
}  // namespace velmor8::sim
