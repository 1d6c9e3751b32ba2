/*
 * Runs CheckStreamingPossible against systems and boards that fail none, one or several of its
 * conditions, and expects the message of the first failure alone. Each case builds its own world,
 * so no board or message carries over to the next.
 */
#include "stream/streaming_check.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/link/board_world.h"

namespace velmor8::stream {
namespace {

using testing::BoardWorld;

struct Case {
    const char* what;
    bool systemSupportsStreaming;
    std::optional<sim::BoardOptions> board;  // nothing: no board at all
    bool boardOpen;                          // the board's endpoints handed to the protocol
    const char* refusal;                     // nullptr: the stream may start
};

TEST(StreamingCheck, FirstFailingCheckWinsWithItsMessage) {
    // The rows that fail twice fix the order: the system's text wins over a missing board, and
    // firmware without the stream endpoint goes unmentioned while no board is open.
    const Case cases[] = {
        {"old system, no board", false, std::nullopt, false, kSystemTooOldText},
        {"old system, good board", false, sim::BoardOptions{}, true, kSystemTooOldText},
        {"no board", true, std::nullopt, false, kNoConnectionText},
        {"firmware too old but no board open", true,
         sim::BoardOptions{.firmware = sim::Firmware::CurrentWithoutStream}, false,
         kNoConnectionText},
        {"firmware without stream endpoint", true,
         sim::BoardOptions{.firmware = sim::Firmware::CurrentWithoutStream}, true,
         kFirmwareTooOldText},
        {"full-speed port", true, sim::BoardOptions{.port = sim::PortSpeed::Full}, true,
         kNeedHighSpeedText},
        {"high-speed board", true, sim::BoardOptions{}, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoardWorld world;
        if (c.board)
            world.PlugBoard(*c.board);
        link::CUsbDevice device(world.bus);
        link::BoardEndpoints endpoints;
        // A board can be plugged in and still not be open; the endpoints then stay as
        // default-constructed.
        if (c.boardOpen) {
            // With three entries or fewer the stream endpoint is passed as null, where at(3) would
            // throw.
            const auto& list = device.Endpoints();
            endpoints = {list.at(1), device.InterruptInEndpoint(),
                         list.size() > 3 ? list[3] : nullptr};
        }

        const bool possible =
            CheckStreamingPossible(world.messages, endpoints, device, c.systemSupportsStreaming);

        EXPECT_EQ(possible, c.refusal == nullptr);
        // Comparing the whole list also catches a second message, or one shown although streaming
        // is possible.
        const std::vector<std::string> expected =
            c.refusal ? std::vector<std::string>{c.refusal} : std::vector<std::string>{};
        EXPECT_EQ(world.messages.Texts(), expected);
    }
}

}  // namespace
}  // namespace velmor8::stream
