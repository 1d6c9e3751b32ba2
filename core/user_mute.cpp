#include "core/user_mute.h"

#include "core/control_values.h"

namespace velmor8::core {

void SetUserMute(ControlState& state, bool muted) {
    KeepUserMute(state.RegisterImage, muted);
    if (!muted)
        ComputeVolumeRegisters(state);
}

}  // namespace velmor8::core
