// The main window's direct register access: whatever is typed into the "Address" and "Data"
// boxes, read as the window reads them and sent with "Write" or "Read" to an emulated board.
// The input is the address text, a line break, the data text, and one last byte: bit 0 picks
// Read over Write, bit 1 a VMD-B board over a VMD-A.
#include <string>
#include <string_view>

#include "control/decimal_integer.h"
#include "core/main_window_ids.h"
#include "fuzz/controller_rig.h"
#include "sim/board_firmware.h"

using namespace velmor8;

namespace {

// The box's text as the window reads it: the recording view reads exactly the integers that
// ParseDecimalInteger reads, and nothing from any other text.
void Type(fuzz::ControllerRig& rig, int box, std::string_view text) {
    const std::optional<int> value = control::ParseDecimalInteger(text);
    if (value) {
        fuzz::Expect(control::ParseDecimalInteger(std::to_string(*value)) == value,
                     "an integer read from a box reads the same once written back");
    }
    rig.view.SetBoxText(box, value ? std::to_string(*value) : std::string("no integer"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t choices = data[size - 1];
    const std::string_view text(reinterpret_cast<const char*>(data), size - 1);
    const std::size_t lineBreak = text.find('\n');
    const std::string_view address = text.substr(0, lineBreak);
    const std::string_view value =
        lineBreak == std::string_view::npos ? std::string_view() : text.substr(lineBreak + 1);

    fuzz::ControllerRig rig;
    const bool read = (choices & 1) != 0;
    const sim::DacKind dac = (choices & 2) != 0 ? sim::DacKind::VmdB : sim::DacKind::VmdA;
    rig.bus.Plug(std::make_shared<sim::BoardFirmware>(sim::BoardOptions{.dac = dac}));
    control::Controller& controller = rig.Start();
    fuzz::Expect(controller.BoardUsable(), "the emulated board connects");
    const core::RegisterImage image = rig.state.RegisterImage;

    Type(rig, core::IDC_ADDRESS, address);
    Type(rig, core::IDC_DATA, value);
    read ? controller.OnReadRegister() : controller.OnWriteRegister();

    fuzz::Expect(rig.view.ReadInteger(core::IDC_ADDRESS).has_value() &&
                     rig.view.ReadInteger(core::IDC_DATA).has_value(),
                 "both boxes hold integers after an access");
    fuzz::Expect(rig.state.RegisterImage == image,
                 "a direct access leaves the register image as it was");
    fuzz::Expect(controller.BoardUsable(), "the board is still usable after any access");
    controller.Shutdown();
    return 0;
}
