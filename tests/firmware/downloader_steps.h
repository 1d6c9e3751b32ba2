// The steps of a programming run at which a bridge is taken away, by a pulled cable or a
// power cycle, and what each must end with: the run ends without waiting on the bridge, no row
// claims what did not happen, the bridge comes up as what its EEPROM then really holds (never
// a half-written image marked bootable), and it takes the file at the next plug-in. On the
// emulated bus and through libusb on the mocked usbfs alike.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "firmware/downloader.h"
#include "firmware/loader_image.h"
#include "tests/firmware/downloader_world.h"

namespace velmor8::testing {

using firmware::DownloadReport;
using firmware::kProgressLoaderStarted;
using firmware::kProgressWritten;
using firmware::LoaderImage;
using firmware::ReportKind;
using firmware::RowState;

inline constexpr std::size_t kFileLength = 16384;  // four pieces on the wire
inline const char* const kBlankStatus = "Blank";
inline const char* const kOldStatus = "Old velmor8";
inline const char* const kRunningStatus = "Running velmor8";

// A transfer that the layer had to give up on ends cancelled, after its ten seconds; one to
// a bridge that has gone must end at once instead.
inline bool NoTransferWasGivenUp(DownloaderWorld& world) {
    return std::ranges::none_of(world.bus.Trace().Entries(), [](const sim::TraceEntry& entry) {
        return entry.status == link::TransferStatus::Cancelled;
    });
}

// How the bridge is taken away: during the control transfer that follows a report of the
// run, right at a report (between two transfers), or by the cable coming out once a number of
// bytes has gone into the EEPROM, which can fall anywhere inside a piece of the write.
enum class Cut { DuringNextTransfer, AtReport, AfterEepromBytes };

// What the EEPROM holds afterwards, and so what the bridge enumerates as at its next power-up.
enum class Left { OldImage, UnmarkedImage, NewImage };

struct Step {
    const char* name;
    Cut cut;
    DownloadReport report;        // DuringNextTransfer and AtReport
    std::size_t eepromBytes = 0;  // AfterEepromBytes
    RowState result;
    Left left;
};

// What a failing test's name shows of its step.
inline void PrintTo(const Step& step, std::ostream* out) {
    *out << step.name;
}

inline const char* StatusAtNextPowerUp(Left left) {
    switch (left) {
        case Left::OldImage:
            return kOldStatus;
        case Left::UnmarkedImage:
            return kBlankStatus;
        case Left::NewImage:
            break;
    }
    return kRunningStatus;
}

// The cut falls during the transfer that follows this report, and the run fails.
inline Step During(const char* name, DownloadReport report, Left left) {
    return {name, Cut::DuringNextTransfer, report, 0, RowState::VerificationFailed, left};
}

// The cable comes out once this many bytes are in the EEPROM, and the run fails.
inline Step AfterEepromBytes(const char* name, std::size_t bytes, Left left) {
    return {name, Cut::AfterEepromBytes, {}, bytes, RowState::VerificationFailed, left};
}

// The old board is the second bridge (row 1), behind a blank one that is programmed first, so
// that even the run's first transfer to it follows a report.
inline std::vector<Step> Steps() {
    const int lastRecord = static_cast<int>(LoaderImage().size()) - 1;
    return {
        During("holding the CPU for the loader", {ReportKind::Finished, 0, 0}, Left::OldImage),
        During("loading the loader's second record", {ReportKind::Progress, 1, 0}, Left::OldImage),
        During("loading a middle record", {ReportKind::Progress, 1, lastRecord / 2},
               Left::OldImage),
        During("starting the loader", {ReportKind::Progress, 1, lastRecord}, Left::OldImage),
        During("probing the EEPROM", {ReportKind::Progress, 1, kProgressLoaderStarted},
               Left::OldImage),
        AfterEepromBytes("writing the first piece", 100, Left::UnmarkedImage),
        AfterEepromBytes("writing a middle piece", 6000, Left::UnmarkedImage),
        AfterEepromBytes("writing the last piece", 14000, Left::UnmarkedImage),
        During("reading back", {ReportKind::Progress, 1, kProgressWritten}, Left::UnmarkedImage),
        // Every byte is in, but the first was never read back: not claimed as finished.
        AfterEepromBytes("writing the first byte last", kFileLength + 1, Left::NewImage),
        // The result is in, and the bridge only waits for its power cycle.
        Step{"after the result",
             Cut::AtReport,
             {ReportKind::Finished, 1, 0},
             0,
             RowState::Finished,
             Left::NewImage},
    };
}

inline bool SameReport(const DownloadReport& a, const DownloadReport& b) {
    return a.kind == b.kind && a.row == b.row && a.progress == b.progress;
}

// A blank bridge, programmed first, and the old board behind it, taken away at the step: the
// run ends without waiting on it, the rows tell what happened, the EEPROM holds what the step
// leaves, and the bridge takes the file at the next plug-in and boots it.
inline void ExpectTheStepEndsTruthfully(DownloaderWorld& world, const Step& step, Removal removal) {
    const Bytes file = CurrentFirmwareImage(kFileLength);
    world.PlugBridge({});
    sim::BridgeOptions old = OldBoard();
    if (step.cut == Cut::AfterEepromBytes)
        old.cablePulledAfterEepromBytes = step.eepromBytes;
    world.PlugBridge(old);
    const auto downloader = world.MakeDownloader(file);

    ASSERT_TRUE(downloader->Start());
    std::optional<RemovalDuringNextControlTransfer> during;
    bool removedAtReport = false;
    world.pump.RunToEnd(*downloader, [&](const DownloadReport& report) {
        if (step.cut == Cut::AfterEepromBytes || !SameReport(report, step.report))
            return;
        if (step.cut == Cut::DuringNextTransfer) {
            during.emplace(world, 1, removal);
        } else {
            world.Remove(1, removal);
            removedAtReport = true;
        }
    });
    switch (step.cut) {
        case Cut::DuringNextTransfer:
            ASSERT_TRUE(during && during->Finish());
            break;
        case Cut::AtReport:
            ASSERT_TRUE(removedAtReport);
            break;
        case Cut::AfterEepromBytes:
            // The cable is out; the bus learns it now.
            world.Remove(1, removal);
            break;
    }
    world.Settle();

    EXPECT_TRUE(NoTransferWasGivenUp(world));
    EXPECT_FALSE(downloader->Busy());
    const auto& rows = downloader->Rows();
    EXPECT_EQ(rows[0].state, RowState::Finished);
    EXPECT_TRUE(StartsWith(world.bridges[0]->EepromContent(), file));
    EXPECT_EQ(rows[1].state, step.result);
    if (step.result != RowState::Finished) {
        EXPECT_EQ(rows[1].status.rfind("Failed", 0), 0u) << rows[1].status;
    }
    const Bytes cells = world.bridges[1]->EepromContent();
    switch (step.left) {
        case Left::OldImage:
            EXPECT_TRUE(StartsWith(cells, OldFirmwareImage()));
            break;
        case Left::UnmarkedImage:
            EXPECT_EQ(cells[0], 0xFF);
            break;
        case Left::NewImage:
            EXPECT_TRUE(StartsWith(cells, file));
            break;
    }

    // The removal's notification, late; then the next plug-in.
    downloader->OnDeviceChange();
    world.PlugAgain(1);
    downloader->OnDeviceChange();
    ASSERT_EQ(downloader->Count(), 2);
    EXPECT_EQ(rows[1].status, StatusAtNextPowerUp(step.left));
    ASSERT_TRUE(downloader->Start());
    world.pump.RunToEnd(*downloader);
    EXPECT_EQ(rows[1].state, RowState::Finished);
    EXPECT_TRUE(StartsWith(world.bridges[1]->EepromContent(), file));
    world.Remove(1, Removal::PowerCycle);
    downloader->OnDeviceChange();
    EXPECT_EQ(rows[1].status, kRunningStatus);
}

// "writing a middle piece" and unplugged: WritingAMiddlePiece_Unplugged.
inline std::string StepTestName(const ::testing::TestParamInfo<std::tuple<Step, Removal>>& info) {
    std::string name;
    bool wordStart = true;
    for (const char* c = std::get<0>(info.param).name; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            name +=
                wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
            wordStart = false;
        } else {
            wordStart = *c == ' ';
        }
    }
    return name + (std::get<1>(info.param) == Removal::Unplug ? "_Unplugged" : "_PowerCycled");
}

}  // namespace velmor8::testing
