// The program's window messages as Qt event types. The user messages keep their numbers,
// which are valid Qt user event types; the windows that send the others add them here.
#pragma once

#include <QEvent>

namespace velmor8::ui {

// Posted by the playlist's feeder when a track has played to its end.
inline constexpr QEvent::Type WM_APP_TRACK_ENDED = static_cast<QEvent::Type>(0x464);
// Posted by the About box: toggle the advanced controls.
inline constexpr QEvent::Type WM_APP_TOGGLE_ADVANCED = static_cast<QEvent::Type>(0x467);
// Posted by the board search when only boards with old firmware are attached.
inline constexpr QEvent::Type WM_APP_OLD_FIRMWARE = static_cast<QEvent::Type>(0x468);
// Sent by the register list window when it closes.
inline constexpr QEvent::Type WM_APP_REGLIST_CLOSED = static_cast<QEvent::Type>(0x469);

// Posted, from any thread, whenever a USB device arrives or leaves.
QEvent::Type DeviceChangeEvent();

}  // namespace velmor8::ui
