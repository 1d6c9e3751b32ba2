// What identifies the board to the user as devices come and go: the device-change event that
// counts, the chip-probe timer's period, and the texts of the connection line and of a board
// this user may not open. The board session (session/) does the finding and opening.
#pragma once

#include <string>

#include "core/register_image.h"

namespace velmor8::link {

// The system's "device nodes changed" event; every other device-change event is ignored.
inline constexpr int kDeviceNodesChanged = 7;
// A connected board whose DAC has not answered is probed again this often.
inline constexpr int kDetectTimerPeriodMs = 200;

inline constexpr const char* kNoDeviceText = "USB Device Not Found";
// A board is there, but one of its transfers went unanswered for the whole give-up time.
inline constexpr const char* kNotAnsweringText = "USB Device Not Answering";
inline constexpr const char* kConnectedPrefix = "USB Connection Established, DAC ";
// No board, but a bridge with an empty EEPROM: the main window's "Firmware" programs it.
inline constexpr const char* kBlankBridgeText = "Blank USB bridge attached: press Firmware";

// Text of the main window's connection line.
std::string ConnectionLineText(bool connected, int chipType);

// The message shown when one of our devices is attached but this user may not open it.
extern const char* const kNoPermissionText;

}  // namespace velmor8::link
