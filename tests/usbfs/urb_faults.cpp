#include "tests/usbfs/urb_faults.h"

namespace velmor8::testing::usbfs {

const char* UrbFaultName(UrbFault fault) {
    switch (fault) {
        case UrbFault::None:
            return "none";
        case UrbFault::ErrorStatus:
            return "error status";
        case UrbFault::Stall:
            return "stall";
        case UrbFault::Short:
            return "short";
        case UrbFault::NeverCompletes:
            return "never completes";
        case UrbFault::DeviceGone:
            return "device gone";
    }
    return "?";
}

void UrbFaults::Arm(int nth, UrbFault fault) {
    std::lock_guard lock(m_mutex);
    m_submitted = 0;
    m_target = nth;
    m_fault = fault;
    m_struck = false;
}

void UrbFaults::Disarm() {
    std::lock_guard lock(m_mutex);
    m_submitted = 0;
    m_target = 0;
    m_struck = false;
}

int UrbFaults::Submitted() const {
    std::lock_guard lock(m_mutex);
    return m_submitted;
}

bool UrbFaults::Struck() const {
    std::lock_guard lock(m_mutex);
    return m_struck;
}

UrbFault UrbFaults::Next() {
    std::lock_guard lock(m_mutex);
    if (++m_submitted != m_target)
        return UrbFault::None;
    m_struck = true;
    return m_fault;
}

}  // namespace velmor8::testing::usbfs
