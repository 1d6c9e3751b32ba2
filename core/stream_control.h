// What the controller needs from the streaming dialogs: whether a tone or a playlist is
// running, opening, focusing and closing them, the jumper note shown before a stream, the
// serial-format lock, the rate of the last stream, and whether the last feeder has ended.
#pragma once

#include <optional>

namespace velmor8::core {

// The jumper note's two kinds.
enum NoteMode : int { kSerialInputNote = 0, kSpdifInputNote = 1 };

class StreamControl {
public:
    virtual ~StreamControl() = default;
    virtual bool ToneRunning() const = 0;
    // Creates the tone generator (modeless) and shows it; opening it starts the tone.
    virtual void OpenToneGenerator() = 0;
    virtual void FocusToneGenerator() = 0;
    // Closes the tone generator as its Close button does; its stream has ended on return.
    virtual void CloseToneGenerator() = 0;
    virtual bool PlaylistOpen() const = 0;
    // Sets PlaylistOpen, creates the playlist dialog (modeless) and shows it.
    virtual void OpenPlaylist() = 0;
    virtual void FocusPlaylist() = 0;
    virtual void ClosePlaylist() = 0;
    virtual bool FeederFinished() const = 0;
    // Sets SerialFormatLocked: the serial format stays as streaming needs it.
    virtual void LockSerialFormat() = 0;
    virtual bool SerialFormatLocked() const = 0;
    // The rate of the current or last stream, in Hz.
    virtual int StreamSampleRate() const = 0;
    // Shows the jumper note modally. Returns the state of its do-not-show-again box when it
    // was closed with OK or its close box, nothing when it was closed with Escape.
    virtual std::optional<bool> ShowJumperNote(NoteMode mode) = 0;
};

}  // namespace velmor8::core
