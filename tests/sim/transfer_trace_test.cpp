/*
 * Checks how a transfer becomes a trace entry and how an entry becomes a line of JSON. The first
 * tests fill entries by hand and compare the text. The others push transfers through a handle
 * opened on an emulated bus and then look at the trace that the bus keeps. The helpers wait for a
 * transfer to finish before they return, so entries can be matched to calls by position.
 */
#include "sim/transfer_trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "sim/board_firmware.h"
#include "sim/emulated_bus.h"
#include "tests/sim/transfer_helpers.h"

namespace velmor8::sim {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::Control;
using testing::Read;
using testing::Send;

// Fields not set here keep their defaults, which the expected text relies on: a fresh entry is an
// OUT transfer that completed at time 0. Without a setup packet the "setup" key is left out
// altogether, while "bytes" stays as an empty string when nothing arrived.
TEST(TraceJson, OneObjectPerLineWithHexBytes) {
    TraceEntry command;
    command.timeUs = 120;
    command.device = 1;
    command.endpoint = 0x01;
    command.lengthRequested = 6;
    command.lengthMoved = 6;
    command.bytes = {0x06, 0x90, 0x09, 0xAA, 0x10, 0x55};
    EXPECT_EQ(ToJsonLine(command),
              R"({"time_us":120,"device":1,"endpoint":"0x01","direction":"out","requested":6,)"
              R"("moved":6,"status":"completed","bytes":"069009aa1055"})");

    TraceEntry emptyRead;
    emptyRead.timeUs = 5000000;
    emptyRead.device = 12;
    emptyRead.endpoint = 0x81;
    emptyRead.in = true;
    emptyRead.lengthRequested = 8;
    emptyRead.status = link::TransferStatus::Error;
    EXPECT_EQ(ToJsonLine(emptyRead),
              R"({"time_us":5000000,"device":12,"endpoint":"0x81","direction":"in",)"
              R"("requested":8,"moved":0,"status":"error","bytes":""})");

    TraceEntry control;
    control.device = 2;
    control.in = true;
    // The setup packet is written in wire order, with its 16-bit fields low byte first: 0x0409
    // becomes 0904 and the length 2 becomes 0200.
    control.setup = link::SetupPacket{0x80, 0x06, 0x0303, 0x0409, 2};
    control.lengthRequested = 2;
    control.lengthMoved = 2;
    control.bytes = {0x0A, 0x03};
    EXPECT_EQ(ToJsonLine(control),
              R"({"time_us":0,"device":2,"endpoint":"0x00","direction":"in",)"
              R"("setup":"8006030309040200","requested":2,"moved":2,"status":"completed",)"
              R"("bytes":"0a03"})");
}

TEST(TraceJson, StatusNames) {
    const std::pair<link::TransferStatus, const char*> names[] = {
        {link::TransferStatus::Cancelled, "\"status\":\"cancelled\""},
        {link::TransferStatus::Stalled, "\"status\":\"stalled\""},
        {link::TransferStatus::NoDevice, "\"status\":\"no_device\""},
    };
    for (const auto& [status, text] : names) {
        TraceEntry entry;
        entry.status = status;
        EXPECT_NE(ToJsonLine(entry).find(text), std::string::npos) << text;
    }
}

class TraceOnBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        id_ = bus_.Plug(std::make_shared<BoardFirmware>(BoardOptions{.dac = DacKind::VmdB}));
        link::OpenFailure failure;
        handle_ = bus_.Open(0, failure);
        // A fatal failure here makes the test framework skip the test body, so the tests use
        // handle_ without checking it again.
        ASSERT_NE(handle_, nullptr);
        dir_ =
            fs::temp_directory_path() / ("velmor8-trace-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Opens the file afresh on each call, so it sees what has reached the file by then. The
    // newline that ends the last line adds no empty entry, and a file that can't be opened gives
    // an empty list.
    static std::vector<std::string> Lines(const fs::path& path) {
        std::ifstream file(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }

    // Members are destroyed in reverse order, so the handle goes before the bus it was opened on.
    EmulatedBus bus_;
    DeviceId id_ = 0;
    std::unique_ptr<link::UsbDeviceHandle> handle_;
    fs::path dir_;
};

TEST_F(TraceOnBusTest, RecordsEveryTransferWithItsOutcome) {
    Send(*handle_, kCommandEndpoint, {0x06, 0x90, 0x09, 0xAA, 0x10, 0x55});
    Read(*handle_, kReplyEndpoint, 6);
    // The first read has already taken the six-byte reply, so this one finds nothing and ends in
    // an error.
    Read(*handle_, kReplyEndpoint, 8);
    Control(*handle_, {0x80, 6, 0x0303, 0, 2});

    const std::vector<TraceEntry> trace = bus_.Trace().Entries();
    ASSERT_EQ(trace.size(), 4u);
    for (const TraceEntry& entry : trace)
        EXPECT_EQ(entry.device, id_);
    // Equal times are allowed, since two transfers can fall within the same microsecond.
    for (std::size_t i = 1; i < trace.size(); ++i)
        EXPECT_LE(trace[i - 1].timeUs, trace[i].timeUs);

    EXPECT_EQ(trace[0].endpoint, kCommandEndpoint);
    EXPECT_FALSE(trace[0].in);
    EXPECT_FALSE(trace[0].setup);
    EXPECT_EQ(trace[0].bytes, (Bytes{0x06, 0x90, 0x09, 0xAA, 0x10, 0x55}));
    EXPECT_EQ(trace[0].lengthMoved, 6u);

    EXPECT_EQ(trace[1].endpoint, kReplyEndpoint);
    EXPECT_TRUE(trace[1].in);
    EXPECT_EQ(trace[1].bytes, (Bytes{0x06, 0x90, 0x09, 0xAA, 0x10, 0x55}));

    EXPECT_EQ(trace[2].status, link::TransferStatus::Error);
    EXPECT_EQ(trace[2].lengthRequested, 8u);
    EXPECT_EQ(trace[2].lengthMoved, 0u);
    // A failed read keeps no bytes, although a buffer of eight was offered.
    EXPECT_TRUE(trace[2].bytes.empty());

    EXPECT_EQ(trace[3].endpoint, 0x00);
    ASSERT_TRUE(trace[3].setup);
    EXPECT_EQ(trace[3].setup->wValue, 0x0303);
    // The request asks for two bytes of string descriptor 3, so just its header arrives: total
    // length 8, then type 3.
    EXPECT_EQ(trace[3].bytes, (Bytes{0x08, 0x03}));
}

// Tests place the program's waits among the transfers by these numbers, also across a clear.
TEST_F(TraceOnBusTest, EntriesAreNumberedInOrderAndAClearDoesNotStartTheCountAgain) {
    // The starting count is read rather than assumed. If it is n, the send and the read take n and
    // n + 1, the send after the clear takes n + 2, and Recorded() then gives n + 3, the number of
    // the next entry.
    const std::uint64_t first = bus_.Trace().Recorded();
    Send(*handle_, kCommandEndpoint, {0x04, 0x90, 0x01, 0x11});
    Read(*handle_, kReplyEndpoint, 4);
    bus_.Trace().Clear();
    Send(*handle_, kCommandEndpoint, {0x04, 0x90, 0x02, 0x22});

    const std::vector<TraceEntry> trace = bus_.Trace().Entries();
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0].number, first + 2);
    EXPECT_EQ(bus_.Trace().Recorded(), first + 3);
}

// For OUT transfers the bytes are what the caller offered, so 64 are kept even though lengthMoved
// is 0.
TEST_F(TraceOnBusTest, OutTransfersThatFailKeepTheBytesOffered) {
    bus_.Unplug(id_);
    Send(*handle_, kStreamEndpoint, Bytes(64, 0x80));
    const std::vector<TraceEntry> trace = bus_.Trace().Entries();
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0].status, link::TransferStatus::NoDevice);
    EXPECT_EQ(trace[0].lengthRequested, 64u);
    EXPECT_EQ(trace[0].lengthMoved, 0u);
    EXPECT_EQ(trace[0].bytes, Bytes(64, 0x80));
}

TEST_F(TraceOnBusTest, WritesTheKeptEntriesAsJsonLines) {
    Send(*handle_, kCommandEndpoint, {0x04, 0x90, 0x01, 0x02});
    Read(*handle_, kReplyEndpoint, 4);
    const fs::path path = dir_ / "trace.jsonl";
    ASSERT_TRUE(bus_.Trace().WriteJsonLines(path));

    std::vector<std::string> expected;
    for (const TraceEntry& entry : bus_.Trace().Entries())
        expected.push_back(ToJsonLine(entry));
    EXPECT_EQ(Lines(path), expected);
    // A missing parent directory is reported as false, not created.
    EXPECT_FALSE(bus_.Trace().WriteJsonLines(dir_ / "missing" / "trace.jsonl"));
}

TEST_F(TraceOnBusTest, StreamsEachEntryToTheFileAsItHappens) {
    const fs::path path = dir_ / "live.jsonl";
    ASSERT_TRUE(bus_.Trace().StreamTo(path));
    bus_.Trace().SetKeepInMemory(false);

    Send(*handle_, kCommandEndpoint, {0x04, 0x90, 0x01, 0x02});
    // Read while the trace is still streaming, so an entry left in a write buffer would fail the
    // test.
    const std::vector<std::string> afterOne = Lines(path);
    ASSERT_EQ(afterOne.size(), 1u) << "on disk before anything is closed";
    EXPECT_NE(afterOne[0].find(R"("bytes":"04900102")"), std::string::npos);

    Read(*handle_, kReplyEndpoint, 4);
    bus_.Trace().StopStreaming();
    // Sent after streaming has stopped and with memory off, so this transfer must show up in
    // neither place: the file stays at two lines.
    Send(*handle_, kCommandEndpoint, {0x04, 0x90, 0x01, 0x03});
    EXPECT_EQ(Lines(path).size(), 2u);
    EXPECT_TRUE(bus_.Trace().Entries().empty()) << "nothing kept in memory";
}

}  // namespace
}  // namespace velmor8::sim
