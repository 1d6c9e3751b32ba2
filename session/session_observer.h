// What happens to a board session, for whoever drives it or watches it: the window's
// controller, the command-line tool, and whatever else serves the board. Every call comes on
// the thread that owns the session, from inside the session call that caused it; an observer
// does nothing where it does not override.
#pragma once

#include "link/board_name.h"

namespace velmor8::session {

enum class BoardChange {
    Arrived,      // a board is connected where none, or another one, was
    Left,         // the board that was connected is not any more, and none took its place
    Renumerated,  // it left the bus and came back in the same port: a power cycle, new firmware
};

class SessionObserver {
public:
    virtual ~SessionObserver() = default;

    // The session is about to let its board go or to look for one anew: whatever streams to
    // it must stop now. Returns once it has.
    virtual void StopStreams() {}
    // Whether the owner should call ProbeChipAgain every kDetectTimerPeriodMs: true while the
    // connected board's DAC has not answered.
    virtual void ChipProbeWanted(bool /*wanted*/) {}
    // The board's offsets and DAC have been read: at a connection, where the session does not
    // count as connected yet (a register block sent from here is not sent), and once a late
    // DAC has answered (where it is).
    virtual void BoardRead() {}
    // After a reconnect, or once a late DAC has answered: the connection is what it is now.
    virtual void ConnectionChanged() {}
    // No board with current firmware could be used, and one with old firmware is attached.
    virtual void OldFirmwareFound() {}
    // A board arrived, left or came back; name is that board's.
    virtual void BoardChanged(BoardChange /*change*/, const link::BoardName& /*name*/) {}
    // A packet that writes DAC registers has gone to the board; the image holds what it sent.
    virtual void RegistersWritten() {}
};

}  // namespace velmor8::session
