#include "firmware/downloader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/firmware/downloader_world.h"

namespace velmor8::firmware {
namespace {

using testing::Bytes;
using testing::CurrentFirmwareImage;
using testing::DownloaderWorld;

TEST(DeviceClassTest, IdentifiersDecideClassAndStatus) {
    struct Case {
        std::uint16_t vendorId, productId;
        const char* status;
        bool withoutOverwrite;
    };
    const Case cases[] = {
        {0x04B4, 0x8613, "Blank", true},           {0x04B4, 0x1004, "Need power cycle", true},
        {0x0908, 0x7215, "Running velmor8", true}, {0x0908, 0x7211, "Old velmor8", true},
        {0x04B4, 0x1234, "Other product", false},  {0x0908, 0x8613, "Other product", false}};
    for (const Case& c : cases) {
        const DeviceClass deviceClass = ClassifyDevice(c.vendorId, c.productId);
        EXPECT_STREQ(StatusText(deviceClass), c.status);
        EXPECT_EQ(ProgrammedWithoutOverwrite(deviceClass), c.withoutOverwrite);
    }
}

TEST(DeviceClassTest, VersionDecodesOnlyWhatArrived) {
    struct Case {
        Bytes received;
        const char* text;
    };
    const Case cases[] = {
        {{}, "Unknown"},
        {{2}, "Unknown"},
        {{2, 3}, "Unknown"},
        {{8, 3, '1', 0, '.', 0, '2', 0}, "1.2"},
        // The length byte promises more than came: only what came is read.
        {{200, 3, '3', 0, '.'}, "3"},
        // Bytes past the length byte are not part of it.
        {{4, 3, 'A', 0, 'B', 0}, "A"},
        {{6, 3, 0xE9, 0x00, 0xAC, 0x20}, "\xC3\xA9\xE2\x82\xAC"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeVersionDescriptor(c.received), c.text);
}

TEST(DownloaderListTest, ListsNameIdentifiersStatusAndVersion) {
    DownloaderWorld world;
    sim::BridgeOptions running = DownloaderWorld::Booting(0x0908, 0x7215);
    running.board.productName = "Velmor8 evaluation board";
    running.board.versionText = "2.07";
    world.PlugBridge(running);
    sim::BridgeOptions silent = DownloaderWorld::Booting(0x0908, 0x7215);
    silent.board.versionText = "";
    world.PlugBridge(silent);
    world.PlugBridge({.eeprom = std::nullopt});
    world.PlugBridge(DownloaderWorld::Booting(0x04B4, 0x4321));
    const auto downloader = world.MakeDownloader(CurrentFirmwareImage());

    ASSERT_EQ(downloader->Count(), 4);
    const auto& rows = downloader->Rows();
    EXPECT_EQ(rows[0].name, "Velmor8 evaluati");
    EXPECT_EQ(rows[0].vendorId, "0908");
    EXPECT_EQ(rows[0].productId, "7215");
    EXPECT_EQ(rows[0].version, "2.07");
    EXPECT_EQ(rows[1].version, "Unknown");
    EXPECT_EQ(rows[2].status, "Blank");
    EXPECT_EQ(rows[2].version, "N/A");
    EXPECT_EQ(rows[3].status, "Other product");
    EXPECT_TRUE(downloader->RowGreyed(3));
    downloader->SetOverwrite(true);
    EXPECT_FALSE(downloader->RowGreyed(3));
}

// One run over every kind of bridge at once, each row ending as its bridge allows.
TEST(ProgrammingRunTest, EachBridgeEndsAsItsWorldAllows) {
    DownloaderWorld world;
    world.PlugBridge({});                                        // blank
    world.PlugBridge(DownloaderWorld::Booting(0x04B4, 0x1004));  // need power cycle
    world.PlugBridge(DownloaderWorld::Booting(0x0908, 0x7215));  // running board
    world.PlugBridge(DownloaderWorld::Booting(0x0908, 0x7211));  // old board
    world.PlugBridge(DownloaderWorld::Booting(0x04B4, 0x4321));  // other product
    world.PlugBridge({.eeprom = std::nullopt});                  // no EEPROM
    sim::BridgeOptions corrupt;
    corrupt.corruptEepromAddress = 1234;
    world.PlugBridge(corrupt);
    const Bytes file = CurrentFirmwareImage(16384);
    const auto downloader = world.MakeDownloader(file);

    ASSERT_TRUE(downloader->Start());
    world.pump.RunToEnd(*downloader);

    const char* const finished = "Finished, need power cycle";
    const std::vector<std::pair<const char*, RowState>> expected{
        {finished, RowState::Finished},
        {finished, RowState::Finished},
        {finished, RowState::Finished},
        {finished, RowState::Finished},
        {"Other product", RowState::Idle},
        {"Failed: EEPROM not found", RowState::EepromNotFound},
        {"Failed: error in firmware verification", RowState::VerificationFailed}};
    for (std::size_t row = 0; row < expected.size(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(downloader->Rows()[row].status, expected[row].first);
        EXPECT_EQ(downloader->Rows()[row].state, expected[row].second);
    }
    for (std::size_t bridge = 0; bridge < 4; ++bridge)
        EXPECT_EQ(world.bridges[bridge]->EepromContent(), file);
    EXPECT_EQ(world.bridges[4]->EepromContent()[0], 0xC2);
    EXPECT_EQ(world.bridges[4]->EepromContent()[4], 0x43);  // its own header, untouched
    EXPECT_FALSE(downloader->Busy());

    // Progress for one bridge follows the loader's records, then the four fixed steps.
    std::vector<int> progress;
    for (const DownloadReport& report : world.pump.reports) {
        if (report.row == 0 && report.kind == ReportKind::Progress)
            progress.push_back(report.progress);
    }
    std::vector<int> wanted;
    for (std::size_t k = 0; k < LoaderImage().size(); ++k)
        wanted.push_back(static_cast<int>(k));
    wanted.insert(wanted.end(), {43, 45, 47, 49});
    EXPECT_EQ(progress, wanted);
}

TEST(ProgrammingRunTest, OtherProductsAreProgrammedWithTheOverwriteBox) {
    DownloaderWorld world;
    world.PlugBridge(DownloaderWorld::Booting(0x04B4, 0x4321));
    const Bytes file = CurrentFirmwareImage();
    const auto downloader = world.MakeDownloader(file);
    downloader->SetOverwrite(true);
    ASSERT_TRUE(downloader->Start());
    world.pump.RunToEnd(*downloader);
    EXPECT_EQ(downloader->Rows()[0].state, RowState::Finished);
    EXPECT_TRUE(std::equal(file.begin(), file.end(), world.bridges[0]->EepromContent().begin()));
}

// The first byte goes in last, once everything after it has read back as written, so until
// the very end the EEPROM reads as blank at boot; the file moves in pieces Linux accepts,
// each from where the last one ended, and the first byte is read back on its own.
TEST(ProgrammingRunTest, WritesTheMarkerLastInPiecesLinuxAccepts) {
    DownloaderWorld world;
    world.PlugBridge({});
    const Bytes file = CurrentFirmwareImage(16384);
    const auto downloader = world.MakeDownloader(file);
    ASSERT_TRUE(downloader->Start());
    world.pump.RunToEnd(*downloader);

    struct Request {
        bool in;
        std::uint16_t address;
        std::uint16_t length;
        bool operator==(const Request&) const = default;
    };
    std::vector<Request> requests;
    for (const sim::TraceEntry& entry : world.bus.Trace().Entries()) {
        if (entry.endpoint == 0 && entry.setup && entry.setup->bRequest == 0xA9)
            requests.push_back({entry.in, entry.setup->wValue, entry.setup->wLength});
    }
    // The probe; 0xFF alone at address 0; the rest from address 1; the read-back; the marker.
    const std::vector<Request> expected{
        {true, 0, 2},        {false, 0, 1},        {false, 1, 4096}, {false, 4097, 4096},
        {false, 8193, 4096}, {false, 12289, 4095}, {true, 0, 4096},  {true, 4096, 4096},
        {true, 8192, 4096},  {true, 12288, 4096},  {false, 0, 1},    {true, 0, 1}};
    EXPECT_EQ(requests, expected);
    const auto writes = world.EepromRequests(false);
    ASSERT_EQ(writes.size(), 6u);
    EXPECT_EQ(writes[0].bytes, Bytes{0xFF});
    EXPECT_TRUE(std::equal(writes[1].bytes.begin(), writes[1].bytes.end(), file.begin() + 1));
    EXPECT_EQ(writes[5].bytes, Bytes{0xC2});
    EXPECT_EQ(world.bridges[0]->EepromContent(), file);
    EXPECT_EQ(downloader->Rows()[0].state, RowState::Finished);
}

// An image that does not read back as written never gets its first byte: a bridge that
// booted its old firmware before comes up blank, ready for another try, instead of running
// a damaged image.
TEST(ProgrammingRunTest, AnImageThatFailsVerificationIsNeverMarkedBootable) {
    DownloaderWorld world;
    sim::BridgeOptions damaged = DownloaderWorld::Booting(0x0908, 0x7211);
    damaged.corruptEepromAddress = 1234;
    world.PlugBridge(damaged);
    const auto downloader = world.MakeDownloader(CurrentFirmwareImage());
    ASSERT_TRUE(downloader->Start());
    world.pump.RunToEnd(*downloader);
    EXPECT_EQ(downloader->Rows()[0].state, RowState::VerificationFailed);
    EXPECT_EQ(world.bridges[0]->EepromContent()[0], 0xFF);
    for (const sim::TraceEntry& write : world.EepromRequests(false))
        EXPECT_NE(write.bytes, Bytes{0xC2});

    world.ids[0] = world.bus.Replug(world.ids[0]);
    downloader->OnDeviceChange();
    EXPECT_EQ(downloader->Rows()[0].status, "Blank");
    EXPECT_EQ(world.bridges[0]->Board(), nullptr);
}

TEST(ProgrammingRunTest, AOneByteFileIsWrittenAndVerifiedAsOneByte) {
    DownloaderWorld world;
    world.PlugBridge({});
    const auto downloader = world.MakeDownloader({0xC2});
    ASSERT_TRUE(downloader->Start());
    world.pump.RunToEnd(*downloader);
    const auto writes = world.EepromRequests(false);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].bytes, Bytes{0xFF});
    EXPECT_EQ(writes[1].bytes, Bytes{0xC2});
    EXPECT_EQ(world.EepromRequests(true).back().lengthRequested, 1u);
    EXPECT_EQ(world.bridges[0]->EepromContent()[0], 0xC2);
    EXPECT_EQ(world.bridges[0]->EepromContent()[1], 0xFF);
    EXPECT_EQ(downloader->Rows()[0].state, RowState::Finished);
}

TEST(ProgrammingRunTest, NineBridgesListEightAndProgramThem) {
    DownloaderWorld world;
    for (int i = 0; i < 9; ++i)
        world.PlugBridge({});
    const Bytes file = CurrentFirmwareImage();
    const auto downloader = world.MakeDownloader(file);
    EXPECT_EQ(downloader->Count(), 8);
    ASSERT_TRUE(downloader->Start());
    world.pump.RunToEnd(*downloader);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(downloader->Rows()[i].state, RowState::Finished) << i;
    EXPECT_EQ(world.bridges[8]->EepromContent()[0], 0xFF);
}

// A device change stops the run before the next device; the device under way is finished
// and the list is filled again once the run has ended.
TEST(ProgrammingRunTest, ADeviceChangeStopsTheRunBeforeTheNextDevice) {
    DownloaderWorld world;
    world.PlugBridge({});
    world.PlugBridge({});
    const auto downloader = world.MakeDownloader(CurrentFirmwareImage());
    ASSERT_TRUE(downloader->Start());
    bool changed = false;
    world.pump.RunToEnd(*downloader, [&](const DownloadReport& report) {
        if (!changed && report.kind == ReportKind::Progress) {
            changed = true;
            world.PlugBridge({});
            downloader->OnDeviceChange();
            EXPECT_EQ(downloader->Count(), 2);  // not refilled during the run
            EXPECT_FALSE(downloader->Start());
        }
    });
    EXPECT_EQ(world.bridges[0]->EepromContent()[0], 0xC2);
    EXPECT_EQ(world.bridges[1]->EepromContent()[0], 0xFF);
    EXPECT_EQ(downloader->Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(downloader->Rows()[i].state, RowState::Idle);
    // While idle a change refills the list at once.
    world.PlugBridge({});
    downloader->OnDeviceChange();
    EXPECT_EQ(downloader->Count(), 4);
}

TEST(ProgrammingRunTest, AStopRequestEndsTheRunAfterTheDeviceUnderWay) {
    DownloaderWorld world;
    world.PlugBridge({});
    world.PlugBridge({});
    const auto downloader = world.MakeDownloader(CurrentFirmwareImage());
    ASSERT_TRUE(downloader->Start());
    world.pump.RunToEnd(*downloader, [&](const DownloadReport&) { downloader->RequestStop(); });
    EXPECT_EQ(downloader->Rows()[0].state, RowState::Finished);
    EXPECT_EQ(downloader->Rows()[1].state, RowState::Idle);
}

// The read-back array is kept between devices; a bridge whose read-back never arrives must
// not pass on what the previous bridge left there.
TEST(ProgrammingRunTest, AShortReadBackIsAVerificationFailure) {
    DownloaderWorld world;
    const Bytes file = CurrentFirmwareImage();
    world.PlugBridge({});
    sim::BridgeOptions pulled;
    pulled.cablePulledAfterEepromBytes = file.size() + 1;  // every byte lands, then it is gone
    world.PlugBridge(pulled);
    const auto downloader = world.MakeDownloader(file);
    ASSERT_TRUE(downloader->Start());
    world.pump.RunToEnd(*downloader);
    EXPECT_EQ(downloader->Rows()[0].state, RowState::Finished);
    EXPECT_EQ(world.bridges[1]->EepromContent()[0], 0xC2);
    EXPECT_EQ(downloader->Rows()[1].state, RowState::VerificationFailed);
}

// A cable pulled half-way through the write leaves a bridge that boots blank, and that can be
// programmed again.
TEST(ProgrammingRunTest, AnInterruptedWriteLeavesABridgeThatBootsBlank) {
    DownloaderWorld world;
    sim::BridgeOptions old = DownloaderWorld::Booting(0x0908, 0x7211);
    old.cablePulledAfterEepromBytes = 5000;
    auto bridge = world.PlugBridge(old);
    const Bytes file = CurrentFirmwareImage(9000);
    auto downloader = world.MakeDownloader(file);
    ASSERT_TRUE(downloader->Start());
    world.pump.RunToEnd(*downloader);
    EXPECT_EQ(downloader->Rows()[0].state, RowState::VerificationFailed);

    world.bus.Unplug(world.ids[0]);
    world.bus.Plug(bridge);
    downloader->OnDeviceChange();
    EXPECT_EQ(downloader->Rows()[0].status, "Blank");
    ASSERT_TRUE(downloader->Start());
    world.pump.RunToEnd(*downloader);
    EXPECT_EQ(downloader->Rows()[0].state, RowState::Finished);
}

// A bridge that takes a request and never answers it costs the run one give-up, not one for
// each request left (minutes for one device): its row fails, its EEPROM holds nothing it
// would boot that it did not boot before, and the bridge after it is programmed.
TEST(ProgrammingRunTest, ABridgeThatStopsAnsweringCostsOneGiveUpAndTheRunGoesOn) {
    const Bytes file = CurrentFirmwareImage();
    for (const int silentFrom : {0, kProgressLoaderStarted, kProgressWritten}) {
        SCOPED_TRACE(silentFrom);
        DownloaderWorld world;
        world.PlugBridge(DownloaderWorld::Booting(0x0908, 0x7211));
        world.PlugBridge({});
        const Bytes before = world.bridges[0]->EepromContent();
        const auto downloader = world.MakeDownloader(file);
        ASSERT_TRUE(downloader->Start());
        world.pump.RunToEnd(*downloader, [&](const DownloadReport& report) {
            if (report.kind == ReportKind::Progress && report.row == 0 &&
                report.progress == silentFrom)
                world.bus.FreezeEndpoint(world.ids[0], 0x00);
        });

        EXPECT_EQ(world.bus.FrozenWaits(world.ids[0]),
                  std::vector<std::chrono::milliseconds>{std::chrono::seconds(10)});
        EXPECT_EQ(downloader->Rows()[0].state, RowState::VerificationFailed);
        const Bytes cells = world.bridges[0]->EepromContent();
        if (silentFrom == kProgressWritten) {
            EXPECT_EQ(cells[0], 0xFF);
        } else {
            EXPECT_EQ(cells, before);
        }
        EXPECT_EQ(downloader->Rows()[1].state, RowState::Finished);
        EXPECT_TRUE(
            std::equal(file.begin(), file.end(), world.bridges[1]->EepromContent().begin()));
    }
}

// A loader that arrives with one byte flipped ends in a failure the row shows, never in
// "Finished": its entry jump, and the request number it answers.
TEST(ProgrammingRunTest, ALoaderWithAFlippedByteNeverFinishes) {
    std::uint16_t requestNumberAt = 0;
    for (const LoaderRecord& record : LoaderImage()) {
        const auto at = std::ranges::find(record.bytes, kEepromRequest);
        if (at != record.bytes.end())
            requestNumberAt =
                static_cast<std::uint16_t>(record.address + (at - record.bytes.begin()));
    }
    ASSERT_NE(requestNumberAt, 0);
    for (const std::uint16_t flipped : {std::uint16_t{0x0001}, requestNumberAt}) {
        SCOPED_TRACE(flipped);
        DownloaderWorld world;
        sim::BridgeOptions options = DownloaderWorld::Booting(0x0908, 0x7215);
        options.flippedRamAddress = flipped;
        world.PlugBridge(options);
        const auto downloader = world.MakeDownloader(CurrentFirmwareImage());
        ASSERT_TRUE(downloader->Start());
        world.pump.RunToEnd(*downloader);
        EXPECT_NE(downloader->Rows()[0].state, RowState::Finished);
        EXPECT_NE(downloader->Rows()[0].state, RowState::Idle);
        EXPECT_EQ(downloader->Rows()[0].status.find("Finished"), std::string::npos);
    }
}

}  // namespace
}  // namespace velmor8::firmware
