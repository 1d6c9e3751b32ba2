// Faults at the kernel interface: the mocked usbfs counts the URBs that programs submit on
// any of its nodes and fails the one a test names, in one of the ways a real bus fails one.
// A test counts a flow's URBs once without a fault, then runs the flow again with each of
// them failed in turn.
#pragma once

#include <array>
#include <mutex>

namespace velmor8::testing::usbfs {

enum class UrbFault {
    None,            // the URB passes
    ErrorStatus,     // ends at once with -EPROTO, as a transaction error does; nothing moved
    Stall,           // ends at once with -EPIPE: the endpoint halted
    Short,           // carried out by the device, but reaped with half the length it moved
    NeverCompletes,  // reaches no device and ends only when it is discarded or the device goes;
                     // the test's clock skips the program's give-up on it (but for a stream
                     // block, which the program does not give up)
    DeviceGone,      // the device leaves the bus as the URB is submitted, which ends it
};

inline constexpr std::array kEveryUrbFault{UrbFault::ErrorStatus, UrbFault::Stall, UrbFault::Short,
                                           UrbFault::NeverCompletes, UrbFault::DeviceGone};

const char* UrbFaultName(UrbFault fault);

class UrbFaults {
public:
    // The nth URB submitted from now on (1: the next) meets the fault; all others pass.
    void Arm(int nth, UrbFault fault);
    // From now on no URB meets a fault; the count goes on.
    void Disarm();
    // URBs submitted since the last Arm or Disarm.
    int Submitted() const;
    // True once the armed fault has met its URB.
    bool Struck() const;

    // The node's question for each URB submitted: the fault it meets, None for most.
    UrbFault Next();

private:
    mutable std::mutex m_mutex;
    int m_submitted = 0;
    int m_target = 0;  // 0: none armed
    UrbFault m_fault = UrbFault::None;
    bool m_struck = false;
};

}  // namespace velmor8::testing::usbfs
