// What the controller needs from the streaming dialogs: whether a tone or a playlist is
// running, closing them, and whether the last feeder has ended.
#pragma once

namespace velmor8::core {

class StreamControl {
public:
    virtual ~StreamControl() = default;
    virtual bool ToneRunning() const = 0;
    // Closes the tone generator as its Close button does; its stream has ended on return.
    virtual void CloseToneGenerator() = 0;
    virtual bool PlaylistOpen() const = 0;
    virtual void ClosePlaylist() = 0;
    virtual bool FeederFinished() const = 0;
};

}  // namespace velmor8::core
