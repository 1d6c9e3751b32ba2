// The one rule between a settings file and a board, for the window and the tool alike: what a
// file's record puts into the image (the window's start, the tool's load), and the record that
// stands for what a board holds (the tool's save).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/register_image.h"
#include "persist/config_file.h"

namespace velmor8::session {

// The record's registers 8 to 16 and trims into the image, as the window takes its file at
// its start. A record saved with all trims locked brings them to their average: lockAllTrims
// does that (the window slides its sliders there), or without one they go there at once; the
// trims of locked pairs stay as stored. The file's MuteAll is the user's mute. The volume
// registers are core::ComputeVolumeRegisters' once the board's offsets are known.
void TakeSettingsRecord(core::ControlState& state, const persist::ConfigRecord& record,
                        const std::function<void()>& lockAllTrims = {});

// The whole image of a record on a board whose offsets have been read: TakeSettingsRecord,
// then the volume registers from the trims and offsets, muted or not.
void ApplySettingsImage(core::ControlState& state, const persist::ConfigRecord& record);

// A channel whose volume register no slider position gives: the record keeps the position
// whose register is nearest.
struct NearestTrim {
    int channel = 0;   // 0-based
    int volume = 0;    // what the board holds
    int position = 0;  // what the record keeps
    int keptVolume = 0;
};

struct BoardRecord {
    persist::ConfigRecord record;
    std::vector<NearestTrim> nearest;
};

// The record of what the board holds: each channel's trim is the lowest slider position that
// gives its volume register, eight equal trims are saved locked (or the window would move them
// when it reads the file), and registers 8 to 16 are the board's. What the board does not hold
// (the window's notes and advanced mode, and register 16 on a chip without it) comes from
// kept: a settings file already there, or a fresh record.
BoardRecord RecordOfBoard(const core::ControlState& state, const persist::ConfigRecord& kept);

// "channel 3 is at -10.5dB, which no slider position gives; the file keeps the nearest, -10.0dB"
std::string NearestTrimText(const NearestTrim& nearest);

}  // namespace velmor8::session
