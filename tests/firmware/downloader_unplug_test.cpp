// Bridges taken away at each step of their programming, by a pulled cable or a power cycle
// (the steps in downloader_steps.h), anywhere inside a piece of the EEPROM write, and power
// lost inside a write cycle of the EEPROM's first page.
#include "firmware/downloader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>

#include "firmware/loader_image.h"
#include "tests/firmware/downloader_steps.h"
#include "tests/firmware/downloader_world.h"

namespace velmor8::firmware {
namespace {

using testing::Bytes;
using testing::CurrentFirmwareImage;
using testing::DownloaderWorld;
using testing::kBlankStatus;
using testing::kFileLength;
using testing::kOldStatus;
using testing::kRunningStatus;
using testing::OldBoard;
using testing::OldFirmwareImage;
using testing::Removal;
using testing::RemovalDuringNextControlTransfer;
using testing::SameReport;
using testing::StartsWith;
using testing::Step;
using testing::Steps;
using testing::StepTestName;

// Each step, with each way of taking the bridge away, is a test of its own.
class UnplugAtStep : public ::testing::TestWithParam<std::tuple<Step, Removal>> {};

TEST_P(UnplugAtStep, EndsTruthfullyAndTheBridgeTakesTheFileNextTime) {
    DownloaderWorld world;
    testing::ExpectTheStepEndsTruthfully(world, std::get<0>(GetParam()), std::get<1>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(EveryStep, UnplugAtStep,
                         ::testing::Combine(::testing::ValuesIn(Steps()),
                                            ::testing::Values(Removal::Unplug,
                                                              Removal::PowerCycle)),
                         StepTestName);

// Wherever the cable comes out during the writes, at the start, a page boundary, the middle
// or the end of a piece, the EEPROM never starts with the marker over an unfinished body: the
// bridge comes up blank and takes the file at the next plug-in. One test per piece.
class CutInPiece : public ::testing::TestWithParam<std::size_t> {};

TEST_P(CutInPiece, LeavesABridgeThatBootsBlank) {
    const std::size_t piece = GetParam();
    const Bytes file = CurrentFirmwareImage(kFileLength);
    for (const std::size_t into : {1, 64, 65, 2048, 4096}) {
        const std::size_t landed = piece * kLongestControlTransfer + into;
        SCOPED_TRACE(landed);
        DownloaderWorld world;
        sim::BridgeOptions old = OldBoard();
        old.cablePulledAfterEepromBytes = landed;
        const auto bridge = world.PlugBridge(old);
        const auto downloader = world.MakeDownloader(file);
        ASSERT_TRUE(downloader->Start());
        world.pump.RunToEnd(*downloader);
        EXPECT_EQ(downloader->Rows()[0].state, RowState::VerificationFailed);
        const Bytes cells = bridge->EepromContent();
        EXPECT_EQ(cells[0], 0xFF);
        EXPECT_TRUE(std::equal(file.begin() + 1, file.begin() + static_cast<long>(landed),
                               cells.begin() + 1));

        world.Remove(0, Removal::PowerCycle);
        downloader->OnDeviceChange();
        EXPECT_EQ(downloader->Rows()[0].status, kBlankStatus);
        ASSERT_TRUE(downloader->Start());
        world.pump.RunToEnd(*downloader);
        EXPECT_EQ(downloader->Rows()[0].state, RowState::Finished);
        world.Remove(0, Removal::PowerCycle);
        downloader->OnDeviceChange();
        EXPECT_EQ(downloader->Rows()[0].status, kRunningStatus);
        EXPECT_NE(bridge->Board(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPiece, CutInPiece,
                         ::testing::Range<std::size_t>(0, kFileLength / kLongestControlTransfer));

// Power lost inside a write cycle of the EEPROM's first page, the one that holds the boot
// marker and the header after it: the part programs a page's cells together, and a cut cycle
// may leave each of them old or new. Whatever it left, the bridge comes up as its old image,
// whole, or blank, never under the old marker with a torn header, and takes the file at the
// next plug-in. The run's first two write cycles are the ones in that page: the marker's 0xFF
// alone, then the rest of the page.
TEST(PowerCutInTheFirstPage, LeavesTheOldImageWholeOrABridgeThatBootsBlank) {
    const Bytes file = CurrentFirmwareImage(kFileLength);
    struct Tear {
        const char* what;
        std::uint64_t written;  // bit k: byte k of the cycle took its new value
    };
    const Tear tears[] = {
        {"nothing written", 0},
        {"everything written", ~std::uint64_t{0}},
        {"only the first byte", 1},
        {"all but the first byte", ~std::uint64_t{1}},
        {"every other byte", 0x5555'5555'5555'5555},
        {"the other bytes", 0xAAAA'AAAA'AAAA'AAAA},
    };
    for (const int cycle : {1, 2}) {
        for (const Tear& tear : tears) {
            SCOPED_TRACE(std::string("cycle ") + std::to_string(cycle) + ", " + tear.what);
            DownloaderWorld world;
            sim::BridgeOptions old = OldBoard();
            old.powerCutInWriteCycle = sim::BridgeOptions::PowerCut{cycle, tear.written};
            const auto bridge = world.PlugBridge(old);
            const auto downloader = world.MakeDownloader(file);
            ASSERT_TRUE(downloader->Start());
            world.pump.RunToEnd(*downloader);
            EXPECT_EQ(downloader->Rows()[0].state, RowState::VerificationFailed);
            const Bytes cells = bridge->EepromContent();
            const bool oldWhole = StartsWith(cells, OldFirmwareImage());
            EXPECT_TRUE(oldWhole || (cells[0] != 0xC2 && cells[0] != 0xC0))
                << "the EEPROM starts with "
                << ::testing::PrintToString(Bytes(cells.begin(), cells.begin() + 8));

            world.Remove(0, Removal::PowerCycle);
            downloader->OnDeviceChange();
            EXPECT_EQ(downloader->Rows()[0].status, oldWhole ? kOldStatus : kBlankStatus);
            ASSERT_TRUE(downloader->Start());
            world.pump.RunToEnd(*downloader);
            EXPECT_EQ(downloader->Rows()[0].state, RowState::Finished);
            world.Remove(0, Removal::PowerCycle);
            downloader->OnDeviceChange();
            EXPECT_EQ(downloader->Rows()[0].status, kRunningStatus);
        }
    }
}

// A bridge taken away during the run ends the run before the next bridge, even while its
// notification is still on its way: the bridges behind it have moved down an index, and going
// on would program one of them and report it on its neighbour's row. The bridge under way is
// cut during its read-back; a later one goes between two transfers.
TEST(UnplugWhileProgramming, ABridgeTakenAwayEndsTheRunBeforeItsNotification) {
    struct Case {
        std::size_t removed;
        Removal removal;
    };
    const Case cases[] = {{0, Removal::Unplug}, {0, Removal::PowerCycle}, {1, Removal::Unplug}};
    const Bytes file = CurrentFirmwareImage();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.removed) + " " + ::testing::PrintToString(c.removal));
        DownloaderWorld world;
        for (int i = 0; i < 3; ++i)
            world.PlugBridge({});
        const auto downloader = world.MakeDownloader(file);
        ASSERT_TRUE(downloader->Start());
        std::optional<RemovalDuringNextControlTransfer> during;
        bool removed = false;
        world.pump.RunToEnd(*downloader, [&](const DownloadReport& report) {
            if (!SameReport(report, {ReportKind::Progress, 0, kProgressWritten}))
                return;
            if (c.removed == 0)
                during.emplace(world, 0, c.removal);
            else
                world.Remove(c.removed, c.removal);
            removed = true;
        });
        ASSERT_TRUE(removed);
        if (during) {
            ASSERT_TRUE(during->Finish());
        }
        const auto& rows = downloader->Rows();
        EXPECT_EQ(rows[0].state,
                  c.removed == 0 ? RowState::VerificationFailed : RowState::Finished);
        for (std::size_t i = 1; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rows[i].state, RowState::Idle);
            const Bytes cells = world.bridges[i]->EepromContent();
            EXPECT_TRUE(std::ranges::all_of(cells, [](std::uint8_t cell) { return cell == 0xFF; }));
        }

        downloader->OnDeviceChange();
        world.PlugAgain(c.removed);
        downloader->OnDeviceChange();
        ASSERT_EQ(downloader->Count(), 3);
        ASSERT_TRUE(downloader->Start());
        world.pump.RunToEnd(*downloader);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(rows[i].state, RowState::Finished) << i;
            EXPECT_TRUE(StartsWith(world.bridges[i]->EepromContent(), file)) << i;
        }
    }
}

// The list reads a running board's name and version over endpoint 0. A board taken away
// meanwhile is listed with what could be read, and with all of it at the next plug-in.
TEST(UnplugWhileListing, ABoardTakenAwayWhileItsRowIsReadIsListedWholeNextTime) {
    for (const Removal removal : {Removal::Unplug, Removal::PowerCycle}) {
        SCOPED_TRACE(::testing::PrintToString(removal));
        DownloaderWorld world;
        sim::BridgeOptions running = DownloaderWorld::Booting(0x0908, 0x7215);
        running.board.productName = "Velmor8 board";
        running.board.versionText = "2.07";
        world.PlugBridge(running);
        RemovalDuringNextControlTransfer during(world, 0, removal);
        const auto downloader = world.MakeDownloader(CurrentFirmwareImage());
        ASSERT_TRUE(during.Finish());
        const auto& rows = downloader->Rows();
        ASSERT_EQ(downloader->Count(), 1);
        EXPECT_EQ(rows[0].status, kRunningStatus);
        EXPECT_EQ(rows[0].version, "Unknown");

        downloader->OnDeviceChange();
        EXPECT_EQ(downloader->Count(), removal == Removal::Unplug ? 0 : 1);
        world.PlugAgain(0);
        downloader->OnDeviceChange();
        ASSERT_EQ(downloader->Count(), 1);
        EXPECT_EQ(rows[0].name, "Velmor8 board");
        EXPECT_EQ(rows[0].version, "2.07");
        ASSERT_TRUE(downloader->Start());
        world.pump.RunToEnd(*downloader);
        EXPECT_EQ(rows[0].state, RowState::Finished);
    }
}

// The run opens each listed bridge when its turn comes. One that has gone since the list was
// read ends the run with its row untouched; one that has been power-cycled meanwhile is
// programmed as it now is.
TEST(UnplugWhileListing, ABridgeGoneBetweenTheListAndItsTurn) {
    const Bytes file = CurrentFirmwareImage();
    for (const Removal removal : {Removal::Unplug, Removal::PowerCycle}) {
        SCOPED_TRACE(::testing::PrintToString(removal));
        DownloaderWorld world;
        world.PlugBridge({});
        world.PlugBridge(OldBoard());
        const auto downloader = world.MakeDownloader(file);
        ASSERT_TRUE(downloader->Start());
        world.pump.RunToEnd(*downloader, [&](const DownloadReport& report) {
            if (SameReport(report, {ReportKind::Finished, 0, 0}))
                world.Remove(1, removal);
        });
        const auto& rows = downloader->Rows();
        EXPECT_EQ(rows[0].state, RowState::Finished);
        if (removal == Removal::Unplug) {
            EXPECT_EQ(rows[1].state, RowState::Idle);
            EXPECT_TRUE(StartsWith(world.bridges[1]->EepromContent(), OldFirmwareImage()));
        } else {
            EXPECT_EQ(rows[1].state, RowState::Finished);
            EXPECT_TRUE(StartsWith(world.bridges[1]->EepromContent(), file));
        }

        downloader->OnDeviceChange();
        world.PlugAgain(1);
        downloader->OnDeviceChange();
        ASSERT_EQ(downloader->Count(), 2);
        EXPECT_EQ(rows[1].status, kOldStatus);
        ASSERT_TRUE(downloader->Start());
        world.pump.RunToEnd(*downloader);
        EXPECT_EQ(rows[1].state, RowState::Finished);
        EXPECT_TRUE(StartsWith(world.bridges[1]->EepromContent(), file));
    }
}

}  // namespace
}  // namespace velmor8::firmware
