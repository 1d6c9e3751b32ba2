#include "ui/window_events.h"

namespace velmor8::ui {

QEvent::Type DeviceChangeEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

}  // namespace velmor8::ui
