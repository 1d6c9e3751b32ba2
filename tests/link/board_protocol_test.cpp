#include "link/board_protocol.h"

#include <gtest/gtest.h>

#include "tests/link/board_world.h"
#include "tests/support/documented_clock_packets.h"

namespace velmor8::link {
namespace {

using testing::Bytes;
using testing::LinkedBoard;

TEST(BoardProtocol, RegisterBlockCarriesSixteenOrSeventeenRegisters) {
    struct Case {
        int chip;
        sim::DacKind dac;
        int count;
    };
    // An undetected chip gets the same 16 registers as a VMD-A; only a detected VMD-B gets
    // register 16 as well.
    for (const Case c : {Case{core::kChipUnknown, sim::DacKind::VmdA, 16},
                         Case{core::kChipVmdA, sim::DacKind::VmdA, 16},
                         Case{core::kChipVmdB, sim::DacKind::VmdB, 17}}) {
        SCOPED_TRACE(c.chip);
        LinkedBoard linked({.dac = c.dac});
        auto& state = linked.world.state;
        state.ChipType = c.chip;
        for (int i = 0; i < core::kRegisterCount; ++i) {
            state.RegisterImage[i] = 0x100 + 7 * i;  // only the low byte travels
        }

        linked.protocol.SendRegisterBlock();

        // The echo is read once the board has had 25 ms for the block.
        EXPECT_EQ(linked.world.Timeline(),
                  (std::vector<std::string>{
                      testing::Hex(testing::RegisterBlock(state.RegisterImage, c.count)), "wait 25",
                      "reply"}));
        EXPECT_TRUE(linked.world.messages.Texts().empty());
        const auto registers = linked.board->DacRegisterContents();
        EXPECT_EQ(registers[15], 7 * 15);
        EXPECT_EQ(registers[16], c.count == 17 ? 7 * 16 : 0);
    }
}

// The echo is compared from offset 18 (the index of register 8) to the last byte received,
// 33 on a VMD-A and 35 on a VMD-B. A fault on either side of each end of that range, in a
// register's read-back or in the reply's bytes themselves, shows where the range lies.
TEST(BoardProtocol, EchoIsComparedFromOffset18ToTheLastByte) {
    struct Case {
        const char* name;
        sim::DacKind dac;
        // The first fault is in what the DAC reads back for a register, the second in one byte of
        // the reply at that offset.
        std::optional<std::uint8_t> faultyRegister;
        std::optional<std::size_t> faultyReplyByte;
        bool message;
    };
    // Register n has its index at offset 2 + 2n and its value at 3 + 2n: register 7 ends at 17,
    // just outside the range, and register 8 spans 18 and 19.
    const Case cases[] = {
        {"no fault", sim::DacKind::VmdA, std::nullopt, std::nullopt, false},
        {"register 0", sim::DacKind::VmdA, 0, std::nullopt, false},
        {"register 7, offset 17", sim::DacKind::VmdA, 7, std::nullopt, false},
        {"reply offset 17", sim::DacKind::VmdA, std::nullopt, 17, false},
        {"reply offset 18, the index of register 8", sim::DacKind::VmdA, std::nullopt, 18, true},
        {"register 8, offset 19", sim::DacKind::VmdA, 8, std::nullopt, true},
        {"register 15, the last of 34 bytes", sim::DacKind::VmdA, 15, std::nullopt, true},
        {"reply offset 33, the last of 34", sim::DacKind::VmdA, std::nullopt, 33, true},
        {"reply offset 35, the last of 36", sim::DacKind::VmdB, std::nullopt, 35, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkedBoard linked({.dac = c.dac,
                            .echoFaultRegister = c.faultyRegister,
                            .replyByteFault = c.faultyReplyByte});
        // ChipType must match the DAC, since it sets the block's length and with it whether offset
        // 35 is reached.
        linked.world.state.ChipType =
            c.dac == sim::DacKind::VmdB ? core::kChipVmdB : core::kChipVmdA;
        linked.protocol.SendRegisterBlock();
        const std::vector<std::string> expected =
            c.message ? std::vector<std::string>{kI2cTransmitError} : std::vector<std::string>{};
        EXPECT_EQ(linked.world.messages.Texts(), expected);
    }
}

TEST(BoardProtocol, ShortOrMissingReplyRaisesNoMessage) {
    // Even 18 bytes end at offset 17, one short of the first compared byte, so nothing is left to
    // differ.
    for (std::size_t limit : {0u, 2u, 18u}) {
        LinkedBoard linked({.dac = sim::DacKind::None, .replyLengthLimit = limit});
        linked.world.state.RegisterImage.fill(0x55);
        linked.protocol.SendRegisterBlock();
        EXPECT_TRUE(linked.world.messages.Texts().empty()) << limit;
    }
}

// SetEndpoints was not called, so the protocol has nowhere to send; it must also skip the 25 ms
// wait for a block that never left.
TEST(BoardProtocol, NothingIsSentWithoutABoard) {
    testing::BoardWorld world;
    BoardProtocol protocol(world.state, world.time, world.messages);
    protocol.SendRegisterBlock();
    EXPECT_TRUE(world.bus.Trace().Entries().empty());
    EXPECT_TRUE(world.time.Sleeps().empty());
}

TEST(BoardProtocol, DirectAccessSendsLowBytesAndShowsTheAnswer) {
    LinkedBoard linked({.dac = sim::DacKind::VmdB});
    // 300 is 0x12C and travels as 0x2C; 0x1A5 travels as 0xA5.
    const RegisterAccess written = linked.protocol.WriteRegister(300, 0x1A5);
    EXPECT_EQ(linked.world.CommandsSent().back(), (Bytes{0x04, 0x90, 0x2C, 0xA5}));
    // The chip has no register 0x2C: the answer names it and reads 0.
    EXPECT_EQ(written.address, 0x2C);
    EXPECT_EQ(written.data, 0);

    linked.protocol.WriteRegister(12, 0x42);
    // The 7 only fills the packet's value byte. The answer carries the register's content, 0x42
    // from the write before.
    const RegisterAccess read = linked.protocol.ReadRegister(12, 7);
    EXPECT_EQ(linked.world.CommandsSent().back(), (Bytes{0x04, 0x91, 0x0C, 0x07}));
    EXPECT_EQ(read.address, 12);
    EXPECT_EQ(read.data, 0x42);
    EXPECT_TRUE(linked.world.time.Sleeps().empty());
}

// With no reply the result holds zeros rather than echoing the 9 and 9 that were passed in.
TEST(BoardProtocol, DirectAccessWithoutReplyShowsZeros) {
    LinkedBoard linked({.replyLengthLimit = 0});
    const RegisterAccess answer = linked.protocol.ReadRegister(9, 9);
    EXPECT_EQ(answer.address, 0);
    EXPECT_EQ(answer.data, 0);
}

// One packet writes 0xAA to register 9 and 0x55 to register 16. Only the VMD-B of the two has
// register 16, so a single answer tells both kinds and silence apart.
TEST(BoardProtocol, ChipProbe) {
    struct Case {
        sim::DacKind dac;
        int chip;
    };
    for (const Case c :
         {Case{sim::DacKind::VmdA, core::kChipVmdA}, Case{sim::DacKind::VmdB, core::kChipVmdB},
          Case{sim::DacKind::None, core::kChipUnknown}}) {
        LinkedBoard linked({.dac = c.dac});
        EXPECT_EQ(linked.protocol.IdentifyChip(), c.chip);
        EXPECT_EQ(linked.world.CommandsSent(),
                  (std::vector<Bytes>{{0x06, 0x90, 0x09, 0xAA, 0x10, 0x55}}));
    }
}

// Each IdentifyChip call sends one probe and does not retry, so the caller must ask again until
// the chip answers.
TEST(BoardProtocol, LateChipAnswersFromItsNthProbe) {
    LinkedBoard linked({.answerFromProbe = 3});
    EXPECT_EQ(linked.protocol.IdentifyChip(), core::kChipUnknown);
    EXPECT_EQ(linked.protocol.IdentifyChip(), core::kChipUnknown);
    EXPECT_EQ(linked.protocol.IdentifyChip(), core::kChipVmdA);
}

TEST(BoardProtocol, RegistersAreReadAndWrittenSeveralInOnePacket) {
    LinkedBoard linked({.dac = sim::DacKind::VmdB});
    const std::vector<RegisterValue> written{{10, 0x1E}, {16, 0xF8}, {3, 40}};
    EXPECT_EQ(linked.protocol.WriteRegisters(written), written);
    const std::vector<int> asked{16, 3, 9};
    // Answers come in the order asked, not by index. Register 9 was not written and reads 0.
    EXPECT_EQ(linked.protocol.ReadRegisters(asked),
              (std::vector<RegisterValue>{{16, 0xF8}, {3, 40}, {9, 0}}));
    EXPECT_EQ(linked.world.CommandsSent(),
              (std::vector<Bytes>{{0x08, 0x90, 10, 0x1E, 16, 0xF8, 3, 40},
                                  {0x08, 0x91, 16, 0x00, 3, 0x00, 9, 0x00}}));
    const sim::DacRegisters dac = linked.board->DacRegisterContents();
    EXPECT_EQ(dac[10], 0x1E);
    EXPECT_EQ(dac[16], 0xF8);
    EXPECT_EQ(dac[3], 40);
    // Each packet waits for the firmware's transactions as a register block does.
    EXPECT_EQ(linked.world.time.Sleeps(), (std::vector<int>{25, 25}));
}

TEST(BoardProtocol, ARegisterPacketWithoutAFullAnswerGivesNothing) {
    const std::vector<RegisterValue> written{{10, 1}, {11, 2}};
    // No reply at all, a reply cut short, no board.
    LinkedBoard silent({.replyLengthLimit = 0});
    EXPECT_FALSE(silent.protocol.WriteRegisters(written));
    // Two pairs need a 2 + 4 = 6 byte answer. With 5 the last value is missing, and the whole
    // result is dropped, including the complete first pair.
    LinkedBoard cut({.replyLengthLimit = 5});
    EXPECT_FALSE(cut.protocol.WriteRegisters(written));
    LinkedBoard unopened;
    unopened.protocol.SetEndpoints({});
    EXPECT_FALSE(unopened.protocol.WriteRegisters(written));
    EXPECT_TRUE(unopened.world.CommandsSent().empty());
}

// IdentifyChipKeepingRegisters reads registers 9 and 16, probes, then writes back the values read.
// The read must come first because the probe overwrites both.
TEST(BoardProtocol, TheKeepingProbeLeavesRegistersNineAndSixteenAsTheyWere) {
    struct Case {
        sim::DacKind dac;
        int chip;
        std::vector<Bytes> restore;
    };
    const Case cases[] = {
        {sim::DacKind::VmdA, core::kChipVmdA, {{0x04, 0x90, 9, 0x37}}},
        {sim::DacKind::VmdB, core::kChipVmdB, {{0x06, 0x90, 9, 0x37, 16, 0xF8}}},
        // A silent chip took none of the probe's writes: nothing to write back.
        {sim::DacKind::None, core::kChipUnknown, {}},
    };
    for (const Case& c : cases) {
        LinkedBoard linked({.dac = c.dac});
        // The VMD-A has no register 16, so 0xF8 is lost there and its restore packet names
        // register 9 alone.
        linked.protocol.WriteRegisters(std::vector<RegisterValue>{{9, 0x37}, {16, 0xF8}});
        const sim::DacRegisters before = linked.board->DacRegisterContents();
        linked.world.bus.Trace().Clear();

        EXPECT_EQ(linked.protocol.IdentifyChipKeepingRegisters(), c.chip);
        EXPECT_EQ(linked.board->DacRegisterContents(), before);
        std::vector<Bytes> expected{{0x06, 0x91, 9, 0, 16, 0}, {0x06, 0x90, 9, 0xAA, 16, 0x55}};
        expected.insert(expected.end(), c.restore.begin(), c.restore.end());
        EXPECT_EQ(linked.world.CommandsSent(), expected);
    }
}

// A write-back whose answer did not come may not have taken: the chip may hold the probe's
// values. The next probe reads nothing first, which could read those, and puts back what the
// registers held before the first; a write-back that is answered clears the worry.
TEST(BoardProtocol, AfterAWriteBackWithoutAnswerTheNextProbePutsBackTheFirstValues) {
    // Read 1 answers the set-up's write, 2 the registers' read, 3 the probe; the write-back's
    // answer (read 4) and every later one stall.
    LinkedBoard linked({.dac = sim::DacKind::VmdB, .replyHaltsAtRead = 4});
    linked.protocol.WriteRegisters(std::vector<RegisterValue>{{9, 0x37}, {16, 0xF8}});
    linked.world.bus.Trace().Clear();

    EXPECT_EQ(linked.protocol.IdentifyChipKeepingRegisters(), core::kChipVmdB);
    EXPECT_TRUE(linked.protocol.ProbeLeftItsValues());
    linked.world.bus.Trace().Clear();
    // The probe's answer stalls now: it may have reached the chip, so both go back again.
    EXPECT_EQ(linked.protocol.IdentifyChipKeepingRegisters(), core::kChipUnknown);
    EXPECT_TRUE(linked.protocol.ProbeLeftItsValues());
    EXPECT_EQ(linked.world.CommandsSent(), (std::vector<Bytes>{{0x06, 0x90, 9, 0xAA, 16, 0x55},
                                                               {0x06, 0x90, 9, 0x37, 16, 0xF8}}));
    EXPECT_EQ(linked.board->DacRegisterContents()[9], 0x37);
    EXPECT_EQ(linked.board->DacRegisterContents()[16], 0xF8);
}

TEST(BoardProtocol, ChannelOffsetsAreSignExtendedWithFollowUp) {
    // Each offset travels as one byte: -3 is 0xFD and -128 is 0x80, and both must come back
    // negative. The nonzero first offset triggers the 03 01 packet.
    LinkedBoard linked({.offsets = {3, -3, 127, -128, 0, 1, -1, 64}});
    linked.protocol.ReadChannelOffsets();
    EXPECT_EQ(linked.world.state.ChannelOffset,
              (std::array<int, 8>{3, -3, 127, -128, 0, 1, -1, 64}));
    Bytes request(18, 0);
    request[0] = 0x05;
    request[1] = 0x90;
    EXPECT_EQ(linked.world.CommandsSent(), (std::vector<Bytes>{request, {0x03, 0x01}}));
}

TEST(BoardProtocol, NoFollowUpWhenTheFirstOffsetIsZero) {
    // Only the first offset decides on the follow-up; the others are still stored.
    LinkedBoard linked({.offsets = {0, 5, 5, 5, 5, 5, 5, 5}});
    linked.protocol.ReadChannelOffsets();
    EXPECT_EQ(linked.world.CommandsSent().size(), 1u);
    EXPECT_EQ(linked.world.state.ChannelOffset[1], 5);
}

TEST(BoardProtocol, OffsetsAShortReplyDoesNotCoverAreZero) {
    // Ten bytes reach offset 9, the value of channel 4 (3 + 2k for k = 3).
    LinkedBoard linked({.offsets = {1, 2, 3, 4, 5, 6, 7, 8}, .replyLengthLimit = 10});
    // 99 in advance proves the uncovered channels are set to zero rather than left alone.
    linked.world.state.ChannelOffset.fill(99);
    linked.protocol.ReadChannelOffsets();
    EXPECT_EQ(linked.world.state.ChannelOffset, (std::array<int, 8>{1, 2, 3, 4, 0, 0, 0, 0}));
}

TEST(BoardProtocol, ClockSequenceForListedAndUnlistedRates) {
    for (const testing::DocumentedClockPacket& documented : testing::kDocumentedClockPackets) {
        // A table entry with rate 0 describes the packet for unlisted rates; 32000 is used as one
        // of them, and the board then reports rate 0.
        const int rate = documented.rateHz == 0 ? 32000 : documented.rateHz;
        SCOPED_TRACE(rate);
        LinkedBoard linked;
        // Bit 0 of this register mutes: 0x1E is unmuted, 0x1F muted.
        linked.world.state.RegisterImage[core::kModeControl1] = 0x1E;

        linked.protocol.SetBoardSampleRate(rate);

        // The DACs are muted half a second before the clock changes and unmuted half a second
        // after it.
        const std::vector<std::string> expected{
            "04 90 0a 1f", "wait 500",
            "03 ff ff",    testing::Hex(Bytes(documented.bytes.begin(), documented.bytes.end())),
            "02 ff",       "wait 500",
            "04 90 0a 1e"};
        EXPECT_EQ(linked.world.Timeline(), expected);
        EXPECT_EQ(linked.world.state.RegisterImage[core::kModeControl1], 0x1E);
        EXPECT_EQ(linked.board->ClockRate(), documented.rateHz);
    }
}

TEST(BoardProtocol, ClockChangeKeepsTheUsersMute) {
    LinkedBoard linked;
    linked.world.state.RegisterImage[core::kModeControl1] = 0x1F;  // "Mute DAC's" checked
    linked.protocol.SetBoardSampleRate(96000);
    // Unmuting means restoring the earlier value. Clearing bit 0 regardless would send 0x1E here
    // and undo the user's choice.
    EXPECT_EQ(linked.world.state.RegisterImage[core::kModeControl1], 0x1F);
    EXPECT_EQ(linked.world.CommandsSent().back(), (Bytes{0x04, 0x90, 0x0A, 0x1F}));
    EXPECT_EQ(linked.board->DacRegisterContents()[core::kModeControl1] & 1, 1);
}

}  // namespace
}  // namespace velmor8::link
