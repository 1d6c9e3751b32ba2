#include "cli/register_changes.h"

#include "cli/board_report.h"
#include "core/register_map.h"

namespace velmor8::cli {

std::string RegisterChangeLine(int reg, int before, int after) {
    return RegisterLine(reg, before) + "  ->  " + ValueText(after);
}

Json RegisterChangeJson(int reg, int before, int after) {
    Json entry = Json::object();
    entry["address"] = reg;
    entry["name"] = std::string(core::kRegisterNames[static_cast<std::size_t>(reg)]);
    entry["before"] = before;
    entry["after"] = after;
    return entry;
}

void ReportStreamChanges(Console& console, const core::RegisterImage& before,
                         const core::ControlState& after, Outcome& outcome) {
    Json changed = Json::array();
    bool any = false;
    for (int reg = 0; reg < core::RegistersSent(after.ChipType); ++reg) {
        const int was = before[static_cast<std::size_t>(reg)] & 0xFF;
        const int now = after.RegisterImage[static_cast<std::size_t>(reg)] & 0xFF;
        if (was == now)
            continue;
        if (!any)
            console.Say("the stream left these registers changed, as the window's stream does:");
        any = true;
        console.Say("  " + RegisterChangeLine(reg, was, now));
        changed.push_back(RegisterChangeJson(reg, was, now));
    }
    outcome.fields["changed"] = std::move(changed);
}

}  // namespace velmor8::cli
