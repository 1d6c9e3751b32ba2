// A main view for controller tests: it keeps every control's state in maps, the way the
// real window's widgets would, and records the calls that have no state of their own.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "control/main_view.h"

namespace velmor8::testing {

class RecordingMainView final : public control::MainView {
public:
    struct Slider {
        int position = 0;
        int minimum = 0;
        int maximum = 100;
        core::Colour colour{0, 255, 0};
    };

    void SetSliderColour(int id, core::Colour colour) override { m_sliders[id].colour = colour; }
    // Clamps to the range in force at the time of the call: with the initial range of 0 to 100,
    // 150 is stored as 100. A move is counted even when the position stays the same.
    void SetSliderPosition(int id, int position) override {
        Slider& slider = m_sliders[id];
        slider.position = std::clamp(position, slider.minimum, slider.maximum);
        ++m_sliderMoves[id];
    }
    int SliderPosition(int id) const override { return SliderOf(id).position; }
    // The stored position is not clamped again here, so a caller that needs a position beyond 100
    // has to widen the range first.
    void SetSliderRange(int id, int minimum, int maximum) override {
        m_sliders[id].minimum = minimum;
        m_sliders[id].maximum = maximum;
    }
    // The enabled colour is worked out from the stored position, so the position has to be set
    // before this call. Either way a colour given earlier through SetSliderColour is replaced.
    void EnableSlider(int id, bool enable) override {
        Slider& slider = m_sliders[id];
        slider.colour = enable ? core::VolumeColour(slider.position) : core::kDisabledGrey;
        SetEnabled(id, enable);
    }

    void SetChecked(int id, bool checked) override { m_checked[id] = checked; }
    bool IsChecked(int id) const override { return Lookup(m_checked, id, false); }
    void SetEnabled(int id, bool enabled) override { m_enabled[id] = enabled; }
    bool IsEnabled(int id) const override { return Lookup(m_enabled, id, true); }
    void SetVisible(int id, bool visible) override { m_visible[id] = visible; }
    bool IsVisible(int id) const { return Lookup(m_visible, id, true); }
    void SetText(int id, std::string_view text) override { m_texts[id] = std::string(text); }
    std::string Text(int id) const { return Lookup(m_texts, id, std::string()); }

    control::Point ControlPosition(int id) const override {
        return Lookup(m_positions, id, control::Point{});
    }
    void MoveControl(int id, control::Point topLeft) override { m_positions[id] = topLeft; }

    // A box holds text; nothing is read from it when it is not an integer.
    void SetBoxText(int id, std::string text) { m_boxes[id] = std::move(text); }
    std::optional<int> ReadInteger(int id) override {
        const std::string text = Lookup(m_boxes, id, std::string("0"));
        try {
            std::size_t used = 0;
            const int value = std::stoi(text, &used);
            // stoi stops at the first character that is not part of the number, so "12x" gives 12
            // with used at 2 of 3 and is refused. Empty text and values too large for an int throw
            // and also end as nullopt.
            if (used == text.size())
                return value;
        } catch (const std::exception&) {
        }
        return std::nullopt;
    }
    void WriteInteger(int id, int value) override { m_boxes[id] = std::to_string(value); }
    std::string BoxText(int id) const { return Lookup(m_boxes, id, std::string("0")); }

    void LoadSkin(int pictureId) override { m_skins.push_back(pictureId); }
    void SetSkinSwitching(bool enabled) override { m_skinSwitching = enabled; }
    void Repaint() override { ++m_repaints; }
    void RedrawNow() override { ++m_redraws; }

    void StartDetectTimer(int milliseconds) override { m_timerPeriod = milliseconds; }
    void StopDetectTimer() override { m_timerPeriod.reset(); }
    void PostOldFirmware() override { ++m_oldFirmwarePosts; }

    void RunInputSettings(int page) override {
        m_pages.push_back(page);
        if (m_onInputSettings)
            m_onInputSettings(page);
    }
    void OpenRegisterList() override { ++m_registerListOpens; }
    void FocusRegisterList() override { ++m_registerListFocus; }
    void RepaintRegisterList() override { ++m_registerListRepaints; }
    void ShowBoardName(std::string_view name) override { m_boardName = name; }
    void CloseWindow() override { m_closed = true; }

    const Slider& SliderOf(int id) const {
        static const Slider none;
        const auto it = m_sliders.find(id);
        return it == m_sliders.end() ? none : it->second;
    }
    int SliderMoves(int id) const { return Lookup(m_sliderMoves, id, 0); }

    std::vector<int> m_skins;
    bool m_skinSwitching = true;
    int m_repaints = 0;
    int m_redraws = 0;
    std::optional<int> m_timerPeriod;
    int m_oldFirmwarePosts = 0;
    std::vector<int> m_pages;
    std::function<void(int)> m_onInputSettings;
    int m_registerListOpens = 0;
    int m_registerListFocus = 0;
    int m_registerListRepaints = 0;
    bool m_closed = false;
    std::string m_boardName;  // in the title

private:
    // The type of the fallback sets the return type, which is why callers pass std::string() or
    // "0" as a std::string rather than a bare literal.
    template <typename Map, typename Value>
    static Value Lookup(const Map& map, int id, Value fallback) {
        const auto it = map.find(id);
        return it == map.end() ? fallback : it->second;
    }

    std::map<int, Slider> m_sliders;
    std::map<int, int> m_sliderMoves;
    std::map<int, bool> m_checked;
    std::map<int, bool> m_enabled;
    std::map<int, bool> m_visible;
    std::map<int, std::string> m_texts;
    std::map<int, control::Point> m_positions;
    std::map<int, std::string> m_boxes;
};

}  // namespace velmor8::testing
