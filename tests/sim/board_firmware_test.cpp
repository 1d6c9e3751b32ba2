#include "sim/board_firmware.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sim/emulated_bus.h"
#include "sim/usb_descriptors.h"
#include "tests/sim/transfer_helpers.h"
#include "tests/support/documented_clock_packets.h"

namespace velmor8::sim {
namespace {

using testing::Bytes;
using testing::Control;
using testing::Read;
using testing::Send;

const Bytes kProbe{0x06, 0x90, 0x09, 0xAA, 0x10, 0x55};

// One board on a bus, opened, as the program finds it after connecting.
class BoardTest : public ::testing::Test {
protected:
    void Start(BoardOptions options = {}) {
        if (id_ != 0)
            bus_.Unplug(id_);
        board_ = std::make_shared<BoardFirmware>(std::move(options));
        id_ = bus_.Plug(board_);
        link::OpenFailure failure;
        handle_ = bus_.Open(0, failure);
        ASSERT_NE(handle_, nullptr);
    }

    // Sends a command and reads the reply with the length sent, as the program does.
    Bytes Exchange(const Bytes& command) {
        EXPECT_EQ(Send(*handle_, kCommandEndpoint, command).status,
                  link::TransferStatus::Completed);
        return Read(*handle_, kReplyEndpoint, command.size()).bytes;
    }

    // The program's register block: length, 0x90, then (i, value i) for registers 0 to n-1.
    static Bytes Block(const DacRegisters& values, int registers) {
        Bytes block{static_cast<std::uint8_t>(2 + 2 * registers), 0x90};
        for (int i = 0; i < registers; ++i) {
            block.push_back(static_cast<std::uint8_t>(i));
            block.push_back(values[i]);
        }
        return block;
    }

    static DacRegisters Pattern() {
        DacRegisters values{};
        for (int i = 0; i < kDacRegisterCount; ++i)
            values[i] = static_cast<std::uint8_t>(0x31 * i + 7);
        return values;
    }

    EmulatedBus bus_;
    std::shared_ptr<BoardFirmware> board_;
    DeviceId id_ = 0;
    std::unique_ptr<link::UsbDeviceHandle> handle_;
};

// --- identity -------------------------------------------------------------------------

struct VariantCase {
    const char* name;
    BoardOptions options;
    std::uint16_t productId;
    std::vector<link::EndpointDescriptor> endpoints;
};

bool SameEndpoints(const std::vector<link::EndpointDescriptor>& a,
                   const std::vector<link::EndpointDescriptor>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.address == y.address && x.type == y.type && x.maxPacketSize == y.maxPacketSize;
    });
}

TEST_F(BoardTest, EachVariantShowsItsIdentifiersAndEndpoints) {
    using link::EndpointType;
    const link::EndpointDescriptor command{0x01, EndpointType::Interrupt, 64};
    const link::EndpointDescriptor reply{0x81, EndpointType::Interrupt, 64};
    const VariantCase cases[] = {
        {"current, high speed", {}, 0x7215, {command, reply, {0x02, EndpointType::Bulk, 512}}},
        {"current, full speed",
         {.port = PortSpeed::Full},
         0x7215,
         {command, reply, {0x02, EndpointType::Bulk, 64}}},
        {"without stream", {.firmware = Firmware::CurrentWithoutStream}, 0x7215, {command, reply}},
        {"old firmware",
         {.firmware = Firmware::Old},
         0x7211,
         {command, reply, {0x02, EndpointType::Bulk, 512}}},
    };
    for (const VariantCase& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedBus bus;
        bus.Plug(std::make_shared<BoardFirmware>(c.options));
        link::OpenFailure failure;
        const auto handle = bus.Open(0, failure);
        ASSERT_NE(handle, nullptr);
        const link::DeviceDescriptorBytes d = handle->DeviceDescriptor();
        EXPECT_EQ(d[8] | d[9] << 8, 0x0908);
        EXPECT_EQ(d[10] | d[11] << 8, c.productId);
        EXPECT_TRUE(SameEndpoints(handle->Endpoints(), c.endpoints));
    }
}

TEST_F(BoardTest, DeviceDescriptorOnEndpointZeroMatchesTheListedOne) {
    Start();
    const link::DeviceDescriptorBytes expected{0x12, 0x01, 0x00, 0x02, 0xFF, 0xFF,
                                               0xFF, 0x40, 0x08, 0x09, 0x15, 0x72,
                                               0x00, 0x00, 0x00, 0x02, 0x00, 0x01};
    EXPECT_EQ(handle_->DeviceDescriptor(), expected);

    const link::SetupPacket getDevice{0x80, 6, 0x0100, 0, 18};
    const auto answer = Control(*handle_, getDevice);
    EXPECT_EQ(answer.status, link::TransferStatus::Completed);
    EXPECT_EQ(answer.bytes, Bytes(expected.begin(), expected.end()));

    // A host that asks for the first 8 bytes only gets those.
    const auto head = Control(*handle_, {0x80, 6, 0x0100, 0, 8});
    EXPECT_EQ(head.bytes, Bytes(expected.begin(), expected.begin() + 8));
}

TEST_F(BoardTest, StringDescriptorsCarryLanguagesNameAndVersion) {
    Start({.productName = "Velmor8 Board", .versionText = "2.31"});
    EXPECT_EQ(handle_->ProductName(), "Velmor8 Board");

    EXPECT_EQ(Control(*handle_, {0x80, 6, 0x0300, 0, 255}).bytes, (Bytes{4, 3, 0x09, 0x04}));

    // The version is read in two steps, first its length byte, with language 0.
    const auto head = Control(*handle_, {0x80, 6, 0x0303, 0, 2});
    ASSERT_EQ(head.bytes, (Bytes{10, 3}));
    const auto whole = Control(*handle_, {0x80, 6, 0x0303, 0, head.bytes[0]});
    EXPECT_EQ(whole.bytes, (Bytes{10, 3, '2', 0, '.', 0, '3', 0, '1', 0}));
    EXPECT_EQ(DecodeStringDescriptor(whole.bytes), "2.31");
}

TEST_F(BoardTest, EndpointZeroStallsWhatItDoesNotKnow) {
    Start();
    const link::SetupPacket requests[] = {
        {0x80, 6, 0x0304, 0, 255},  // string 4 does not exist
        {0x80, 6, 0x0200, 0, 255},  // configuration descriptor
        {0xC0, 0xA9, 0, 0, 2},      // a vendor request the firmware does not answer
        {0x00, 6, 0x0100, 0, 0},    // GET_DESCRIPTOR in the wrong direction
    };
    for (const link::SetupPacket& setup : requests) {
        SCOPED_TRACE(setup.wValue);
        const auto answer = Control(*handle_, setup);
        EXPECT_EQ(answer.status, link::TransferStatus::Stalled);
        EXPECT_EQ(answer.length, 0u);
    }
}

// --- DAC register packets ----------------------------------------------------------------

TEST_F(BoardTest, RegisterBlockIsWrittenAndEchoedOnBothChips) {
    struct Case {
        DacKind kind;
        int registers;
    };
    for (const Case c : {Case{DacKind::VmdA, 16}, Case{DacKind::VmdB, 17}}) {
        SCOPED_TRACE(c.registers);
        Start({.dac = c.kind});
        const Bytes block = Block(Pattern(), c.registers);
        EXPECT_EQ(Exchange(block), block);

        DacRegisters expected{};
        std::copy_n(Pattern().begin(), c.registers, expected.begin());
        EXPECT_EQ(board_->DacRegisterContents(), expected);
    }
}

TEST_F(BoardTest, VmdALacksRegisterSixteen) {
    Start({.dac = DacKind::VmdA});
    Bytes expected = Block(Pattern(), 17);
    expected[35] = 0x00;
    EXPECT_EQ(Exchange(Block(Pattern(), 17)), expected) << "0 to 15 echo, 16 reads 0";
    EXPECT_EQ(board_->DacRegisterContents()[16], 0);
}

TEST_F(BoardTest, ProbeAnswersTellTheChipsApart) {
    struct Case {
        DacKind kind;
        Bytes reply;
    };
    const Case cases[] = {
        {DacKind::VmdA, {0x06, 0x90, 0x09, 0xAA, 0x10, 0x00}},
        {DacKind::VmdB, {0x06, 0x90, 0x09, 0xAA, 0x10, 0x55}},
        {DacKind::None, {0x06, 0x90, 0x09, 0x00, 0x10, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        Start({.dac = c.kind});
        EXPECT_EQ(Exchange(kProbe), c.reply);
    }
}

TEST_F(BoardTest, LateChipIgnoresEverythingUntilTheNthProbe) {
    Start({.dac = DacKind::VmdB, .answerFromProbe = 3});
    const Bytes silent{0x06, 0x90, 0x09, 0x00, 0x10, 0x00};
    EXPECT_EQ(Exchange(kProbe), silent);
    EXPECT_EQ(Exchange({0x04, 0x90, 0x02, 0x77}), (Bytes{0x04, 0x90, 0x02, 0x00}));
    EXPECT_EQ(Exchange(kProbe), silent);
    EXPECT_EQ(board_->DacRegisterContents(), DacRegisters{}) << "nothing reached the chip";

    EXPECT_EQ(Exchange(kProbe), kProbe);
    EXPECT_EQ(Exchange({0x04, 0x90, 0x02, 0x77}), (Bytes{0x04, 0x90, 0x02, 0x77}));
}

TEST_F(BoardTest, ReadPacketReturnsCurrentValuesWithoutWriting) {
    Start({.dac = DacKind::VmdA});
    Exchange({0x04, 0x90, 0x05, 0x3C});
    EXPECT_EQ(Exchange({0x04, 0x91, 0x05, 0x99}), (Bytes{0x04, 0x91, 0x05, 0x3C}));
    EXPECT_EQ(Exchange({0x06, 0x91, 0x05, 0x00, 0x10, 0x00}),
              (Bytes{0x06, 0x91, 0x05, 0x3C, 0x10, 0x00}));
    EXPECT_EQ(board_->DacRegisterContents()[5], 0x3C);
}

TEST_F(BoardTest, EchoFaultSpoilsOnlyTheReadBackOfItsRegister) {
    Start({.dac = DacKind::VmdB, .echoFaultRegister = 12});
    const Bytes block = Block(Pattern(), 17);
    const Bytes reply = Exchange(block);
    for (std::size_t i = 0; i < block.size(); ++i) {
        if (i == 3 + 2 * 12) {
            EXPECT_EQ(reply[i], static_cast<std::uint8_t>(~block[i]));
        } else {
            EXPECT_EQ(reply[i], block[i]) << "offset " << i;
        }
    }
    EXPECT_EQ(board_->DacRegisterContents()[12], Pattern()[12]);
    EXPECT_EQ(Exchange({0x04, 0x91, 12, 0})[3], static_cast<std::uint8_t>(~Pattern()[12]));
}

TEST_F(BoardTest, ReplyByteFaultSpoilsThatByteOfEveryReplyAndNothingElse) {
    Start({.dac = DacKind::VmdB, .replyByteFault = 18});
    const Bytes block = Block(Pattern(), 17);
    const Bytes reply = Exchange(block);
    ASSERT_EQ(reply.size(), block.size());
    for (std::size_t i = 0; i < block.size(); ++i) {
        const std::uint8_t expected = i == 18 ? static_cast<std::uint8_t>(~block[i]) : block[i];
        EXPECT_EQ(reply[i], expected) << "offset " << i;
    }
    EXPECT_EQ(board_->DacRegisterContents()[8], Pattern()[8]) << "the chip holds what it was sent";
    EXPECT_EQ(Exchange(kProbe), kProbe) << "a reply too short to reach the byte";
}

// --- offsets, clock and packets without a reply ----------------------------------------------

TEST_F(BoardTest, OffsetsRequestAnswersWithTheChannelOffsets) {
    Start({.dac = DacKind::VmdB, .offsets = {3, -3, 0, 7, -128, 127, 1, -1}});
    Bytes request{0x05, 0x90};
    request.resize(18);
    const Bytes reply = Exchange(request);
    ASSERT_EQ(reply.size(), 18u);
    const std::int8_t expected[] = {3, -3, 0, 7, -128, 127, 1, -1};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(static_cast<std::int8_t>(reply[3 + 2 * k]), expected[k]) << "channel " << k;
        EXPECT_EQ(reply[2 + 2 * k], 0);
    }
    EXPECT_EQ(board_->DacRegisterContents(), DacRegisters{}) << "no register was written";

    EXPECT_EQ(Send(*handle_, kCommandEndpoint, {0x03, 0x01}).status,
              link::TransferStatus::Completed);
    EXPECT_EQ(board_->OtherPackets(), std::vector<Bytes>{(Bytes{0x03, 0x01})});
}

// The sequence the program sends to change the rate, around the clock packet.
void ProgramClock(link::UsbDeviceHandle& handle, const std::array<std::uint8_t, 18>& packet) {
    Send(handle, kCommandEndpoint, {0x03, 0xFF, 0xFF});
    Send(handle, kCommandEndpoint, Bytes(packet.begin(), packet.end()));
    Send(handle, kCommandEndpoint, {0x02, 0xFF});
}

TEST_F(BoardTest, ClockPacketsDecodeToTheirRateAndAnUnlistedRateStopsTheClock) {
    Start();
    EXPECT_EQ(board_->ClockRate(), 0) << "stopped at power-on";
    for (const velmor8::testing::DocumentedClockPacket& documented :
         velmor8::testing::kDocumentedClockPackets) {
        ProgramClock(*handle_, documented.bytes);
        EXPECT_EQ(board_->ClockRate(), documented.rateHz);
    }

    EXPECT_FALSE(board_->PendingReply()) << "clock packets leave no reply";
    const std::vector<Bytes> others = board_->OtherPackets();
    ASSERT_EQ(others.size(), 2 * velmor8::testing::kDocumentedClockPackets.size());
    EXPECT_EQ(others[0], (Bytes{0x03, 0xFF, 0xFF}));
    EXPECT_EQ(others[1], (Bytes{0x02, 0xFF}));
}

// --- the reply endpoint ----------------------------------------------------------------------

TEST_F(BoardTest, ReplySlotHoldsOnlyTheNewestReplyAndGivesItOnce) {
    Start();
    Send(*handle_, kCommandEndpoint, {0x04, 0x90, 0x01, 0x11});
    Send(*handle_, kCommandEndpoint, {0x04, 0x90, 0x02, 0x22});
    EXPECT_EQ(Read(*handle_, kReplyEndpoint, 4).bytes, (Bytes{0x04, 0x90, 0x02, 0x22}));

    const auto again = Read(*handle_, kReplyEndpoint, 4);
    EXPECT_EQ(again.status, link::TransferStatus::Error);
    EXPECT_EQ(again.length, 0u);
}

TEST_F(BoardTest, ReadWithoutReplyFailsAtOnce) {
    Start();
    std::array<std::uint8_t, 8> buffer{};
    const auto transfer = handle_->Submit(kReplyEndpoint, buffer);
    // Already over when Submit returns: nothing to wait for.
    EXPECT_TRUE(transfer->Wait(std::chrono::milliseconds(0)));
    EXPECT_EQ(transfer->Status(), link::TransferStatus::Error);
    EXPECT_EQ(transfer->ActualLength(), 0u);
}

TEST_F(BoardTest, ShortReadTakesTheReplysFirstBytes) {
    Start({.dac = DacKind::VmdB});
    Send(*handle_, kCommandEndpoint, kProbe);
    EXPECT_EQ(Read(*handle_, kReplyEndpoint, 4).bytes, (Bytes{0x06, 0x90, 0x09, 0xAA}));
    Send(*handle_, kCommandEndpoint, kProbe);
    EXPECT_EQ(Read(*handle_, kReplyEndpoint, 64).bytes, kProbe);
}

// --- the stream endpoint and power -------------------------------------------------------------

TEST_F(BoardTest, StreamEndpointTakesWholeBlocksAtOnce) {
    Start();
    const auto outcome = Send(*handle_, kStreamEndpoint, Bytes(24576, 0x80));
    EXPECT_EQ(outcome.status, link::TransferStatus::Completed);
    EXPECT_EQ(outcome.length, 24576u);
}

TEST_F(BoardTest, ReplugStartsTheBoardFromPowerOn) {
    Start({.dac = DacKind::VmdB, .answerFromProbe = 2});
    Exchange(kProbe);
    Exchange(kProbe);
    Exchange(Block(Pattern(), 17));
    ProgramClock(*handle_, velmor8::testing::kDocumentedClockPackets[3].bytes);  // 96 kHz
    ASSERT_EQ(board_->ClockRate(), 96000);

    bus_.Replug(id_);
    link::OpenFailure failure;
    handle_ = bus_.Open(0, failure);
    ASSERT_NE(handle_, nullptr);
    EXPECT_EQ(board_->DacRegisterContents(), DacRegisters{});
    EXPECT_EQ(board_->ClockRate(), 0);
    EXPECT_TRUE(board_->OtherPackets().empty());
    EXPECT_EQ(Exchange(kProbe)[3], 0x00) << "the late chip is late again";
}

}  // namespace
}  // namespace velmor8::sim
