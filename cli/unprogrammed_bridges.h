// A bus without a board to drive may still hold one of our bridges that has no board firmware
// to run: a blank one, or one that runs our loader after an upgrade. The user is told which,
// with what to do, rather than that nothing is attached.
#pragma once

#include <optional>
#include <string>

#include "link/usb_device.h"

namespace velmor8::cli {

// The message for the first such bridge on the device's bus, or at busPath alone when one is
// given (the board the user named); nothing when there is none. The device must be closed; it
// is closed again afterwards.
std::optional<std::string> UnprogrammedBridgeText(link::CUsbDevice& device,
                                                  const std::string& busPath = {});

}  // namespace velmor8::cli
