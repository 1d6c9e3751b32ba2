// What the controller reads and sets on the main window, in the vocabulary of control ids.
// The Qt window implements it; tests use a recording fake.
#pragma once

#include <optional>
#include <string_view>

#include "core/slider_colours.h"

namespace velmor8::control {

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

class MainView {
public:
    virtual ~MainView() = default;

    // Sliders, by the owner protocol: the colour first, then the position, repainted at once
    // (the lock-trims animation relies on every frame showing).
    virtual void SetSliderColour(int id, core::Colour colour) = 0;
    virtual void SetSliderPosition(int id, int position) = 0;
    virtual int SliderPosition(int id) const = 0;
    virtual void SetSliderRange(int id, int minimum, int maximum) = 0;
    // Enabling colours the slider for its remembered position and moves it there;
    // disabling greys it.
    virtual void EnableSlider(int id, bool enable) = 0;

    virtual void SetChecked(int id, bool checked) = 0;
    virtual bool IsChecked(int id) const = 0;
    virtual void SetEnabled(int id, bool enabled) = 0;
    virtual bool IsEnabled(int id) const = 0;
    virtual void SetVisible(int id, bool visible) = 0;
    virtual void SetText(int id, std::string_view text) = 0;

    // Top-left corner of a control relative to the window, and a move that keeps its size.
    virtual Point ControlPosition(int id) const = 0;
    virtual void MoveControl(int id, Point topLeft) = 0;

    // The direct-access boxes: their value as a decimal integer, or nothing when the box
    // holds anything else (a number too large for 32 bits included).
    virtual std::optional<int> ReadInteger(int id) = 0;
    virtual void WriteInteger(int id, int value) = 0;

    // The skin of the current view and the flag that keeps a half-switched view unpainted.
    virtual void LoadSkin(int pictureId) = 0;
    virtual void SetSkinSwitching(bool enabled) = 0;
    // Asks for a repaint of the whole window, or repaints it now, background included.
    virtual void Repaint() = 0;
    virtual void RedrawNow() = 0;

    virtual void StartDetectTimer(int milliseconds) = 0;
    virtual void StopDetectTimer() = 0;
    // Queues the old-firmware question, to be asked once the current handler is done.
    virtual void PostOldFirmware() = 0;

    // The input settings dialog, modal, opened at page 1 to 7.
    virtual void RunInputSettings(int page) = 0;
    // The register list window: created and shown, given the focus, or repainted.
    virtual void OpenRegisterList() = 0;
    virtual void FocusRegisterList() = 0;
    virtual void RepaintRegisterList() = 0;

    // The connected board's name in the window's title, or none ("").
    virtual void ShowBoardName(std::string_view name) = 0;

    // The last step of shutdown: the window goes away.
    virtual void CloseWindow() = 0;
};

}  // namespace velmor8::control
