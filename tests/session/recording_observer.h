// A board session's observer for tests: every call in order, the board changes apart, and how
// many register writes went out.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "session/session_observer.h"

namespace velmor8::testing {

class RecordingObserver final : public session::SessionObserver {
public:
    void StopStreams() override { calls.push_back("StopStreams"); }
    void ChipProbeWanted(bool wanted) override {
        calls.push_back(wanted ? "ProbeWanted" : "ProbeNotWanted");
        probing = wanted;
    }
    void BoardRead() override { calls.push_back("BoardRead"); }
    void ConnectionChanged() override { calls.push_back("ConnectionChanged"); }
    void OldFirmwareFound() override { calls.push_back("OldFirmwareFound"); }
    void BoardChanged(session::BoardChange change, const link::BoardName& name) override {
        static constexpr const char* kNames[] = {"arrived ", "left ", "renumerated "};
        changes.push_back(kNames[static_cast<int>(change)] + name.Text());
    }
    void RegistersWritten() override { ++writes; }

    int Count(const std::string& call) const {
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }

    std::vector<std::string> calls;
    std::vector<std::string> changes;
    int writes = 0;
    bool probing = false;
};

}  // namespace velmor8::testing
