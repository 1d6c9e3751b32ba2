#include "ui/main_window_template.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <map>
#include <string>

#include "tests/ui/window_world.h"
#include "ui/custom_draw_slider.h"
#include "ui/template_widgets.h"

namespace velmor8::ui {
namespace {

using enum ControlKind;

struct ExpectedControl {
    int id;  // -1 for a group box
    ControlKind kind;
    std::string caption;
    DialogRect rect;
};

// The main window's controls as the window's design gives them, written out independently
// of the template.
const std::vector<ExpectedControl> kExpected{
    {1, DefaultPushButton, "Close", {389, 7, 50, 14}},
    {9, PushButton, "Help", {389, 24, 50, 14}},
    {1087, PushButton, "About", {333, 24, 50, 14}},
    {1089, PushButton, "Firmware", {333, 7, 50, 14}},
    {4, PushButton, "Default", {277, 7, 50, 14}},
    {1104, PushButton, "Default 2-Ch", {277, 24, 50, 14}},
    {1086, PushButton, "DSD Defaults", {214, 7, 57, 14}},
    {1090, PushButton, "List all registers", {214, 24, 57, 14}},
    {1053, StaticText, "", {6, 78, 153, 8}},
    // Channel strips: slider, "180°" toggle, level label.
    {1001, VolumeSlider, "", {21, 116, 19, 95}},
    {1004, Toggle, "180\u00B0", {16, 106, 31, 10}},
    {1026, StaticText, "", {14, 209, 30, 8}},
    {1002, VolumeSlider, "", {50, 116, 19, 95}},
    {1005, Toggle, "180\u00B0", {47, 106, 31, 10}},
    {1025, StaticText, "", {47, 209, 29, 8}},
    {1006, VolumeSlider, "", {103, 116, 19, 95}},
    {1009, Toggle, "180\u00B0", {98, 106, 31, 10}},
    {1028, StaticText, "", {96, 209, 30, 8}},
    {1007, VolumeSlider, "", {132, 116, 19, 95}},
    {1010, Toggle, "180\u00B0", {129, 106, 31, 10}},
    {1027, StaticText, "", {129, 209, 29, 8}},
    {1011, VolumeSlider, "", {186, 116, 19, 95}},
    {1014, Toggle, "180\u00B0", {181, 106, 31, 10}},
    {1030, StaticText, "", {179, 209, 30, 8}},
    {1012, VolumeSlider, "", {215, 116, 19, 95}},
    {1015, Toggle, "180\u00B0", {212, 106, 31, 10}},
    {1029, StaticText, "", {212, 209, 29, 8}},
    {1016, VolumeSlider, "", {269, 116, 19, 95}},
    {1019, Toggle, "180\u00B0", {264, 106, 31, 10}},
    {1032, StaticText, "", {262, 209, 30, 8}},
    {1017, VolumeSlider, "", {298, 116, 19, 95}},
    {1020, Toggle, "180\u00B0", {295, 106, 31, 10}},
    {1031, StaticText, "", {295, 209, 29, 8}},
    // Channel pairs.
    {1101, Toggle, "Lock Trims", {21, 217, 51, 10}},
    {1058, StaticText, "Channel Polarity", {19, 97, 54, 8}},
    {-1, GroupBox, "Channel 1,2", {6, 88, 74, 140}},
    {1008, Toggle, "Lock Trims", {103, 217, 51, 10}},
    {1059, StaticText, "Channel Polarity", {101, 97, 54, 8}},
    {-1, GroupBox, "Channel 3,4", {89, 88, 80, 140}},
    {1013, Toggle, "Lock Trims", {186, 217, 51, 10}},
    {1060, StaticText, "Channel Polarity", {184, 97, 54, 8}},
    {-1, GroupBox, "Channel 5,6", {172, 88, 80, 140}},
    {1018, Toggle, "Lock Trims", {269, 217, 51, 10}},
    {1061, StaticText, "Channel Polarity", {267, 97, 54, 8}},
    {-1, GroupBox, "Channel 7,8", {255, 88, 80, 140}},
    // Right-hand column.
    {-1, GroupBox, "Automute Controls", {339, 38, 101, 49}},
    {-1, GroupBox, "Mode Control 1", {339, 88, 101, 51}},
    {-1, GroupBox, "Mode Control 2", {339, 139, 101, 44}},
    {-1, GroupBox, "Mode Control 3", {340, 184, 100, 44}},
    {1038, StaticText, "", {340, 46, 99, 8}},
    {1039, StaticText, "", {340, 55, 99, 8}},
    {1021, Toggle, "Lock All Trims", {340, 64, 55, 10}},
    {1035, Toggle, "Mute DAC's", {340, 74, 55, 10}},
    {1066, PushButton, "Volume Cfg", {396, 63, 44, 11}},
    {1037, PushButton, "Change...", {396, 74, 44, 11}},
    {1040, StaticText, "", {340, 96, 99, 8}},
    {1041, StaticText, "", {340, 104, 99, 8}},
    {1042, StaticText, "", {340, 112, 99, 8}},
    {1043, StaticText, "", {340, 120, 99, 8}},
    {1044, StaticText, "", {339, 128, 20, 8}},
    {1052, StaticText, "", {360, 128, 25, 8}},
    {1099, PushButton, "Change...", {396, 128, 44, 11}},
    {1045, StaticText, "", {340, 147, 99, 8}},
    {1046, StaticText, "", {340, 155, 99, 8}},
    {1047, StaticText, "", {340, 163, 99, 8}},
    {1100, PushButton, "Change...", {396, 171, 44, 11}},
    {1048, StaticText, "", {341, 192, 98, 8}},
    {1049, StaticText, "", {341, 200, 98, 8}},
    {1050, StaticText, "", {341, 207, 98, 8}},
    {1051, StaticText, "", {341, 215, 52, 8}},
    {1036, PushButton, "Change...", {396, 216, 44, 11}},
    {1102, MuteSlider, "", {361, 116, 19, 95}},
    {1023, MuteSlider, "", {390, 116, 19, 95}},
    {1062, StaticText, "Time", {361, 210, 18, 8}},
    {1063, StaticText, "Threshold", {388, 210, 33, 8}},
    // Middle area.
    {1064, PushButton, "Audio Precision Files", {175, 48, 72, 11}},
    {1057, PushButton, "Stream Audio", {175, 61, 72, 11}},
    {1065, PushButton, "Stream Tone", {176, 74, 72, 11}},
    {1054, PushButton, "Quantizer Settings", {259, 48, 72, 11}},
    {1055, PushButton, "Channel Remapping", {259, 61, 72, 11}},
    {1056, PushButton, "Bandwidth/Rolloff", {259, 74, 72, 11}},
    {1096, StaticText, "Direct register access", {14, 51, 72, 8}},
    {1105, PushButton, "Read", {14, 61, 32, 11}},
    {1103, PushButton, "Write", {47, 61, 32, 11}},
    {1093, StaticText, "Address", {91, 51, 27, 8}},
    {1092, EditBox, "", {90, 60, 30, 12}},
    {1095, StaticText, "Data", {132, 51, 16, 8}},
    {1094, EditBox, "", {126, 60, 30, 12}},
    {-1, GroupBox, "Testing", {171, 38, 79, 49}},
    {-1, GroupBox, "Register 14/15", {255, 38, 79, 49}},
};

// Controls are found by id, group boxes by their title.
std::string KeyOf(int id, const std::string& caption) {
    return id == kNoControlId ? "group " + caption : std::to_string(id);
}

ControlKind KindOfWidget(QWidget& widget) {
    if (dynamic_cast<CVolumeSliderCtrl*>(&widget))
        return VolumeSlider;
    if (dynamic_cast<CMuteSliderCtrl*>(&widget))
        return MuteSlider;
    if (qobject_cast<QGroupBox*>(&widget))
        return GroupBox;
    if (qobject_cast<QLineEdit*>(&widget))
        return EditBox;
    if (qobject_cast<QLabel*>(&widget))
        return StaticText;
    auto* button = qobject_cast<QPushButton*>(&widget);
    EXPECT_NE(button, nullptr);
    if (button->isCheckable())
        return Toggle;
    return button->isDefault() ? DefaultPushButton : PushButton;
}

std::string CaptionOfWidget(QWidget& widget) {
    if (auto* group = qobject_cast<QGroupBox*>(&widget))
        return group->title().toStdString();
    if (auto* label = qobject_cast<QLabel*>(&widget))
        return label->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(&widget))
        return button->text().toStdString();
    return {};
}

TEST(MainWindowTemplate, HoldsEveryControlAndTheWindowIsBuiltFromIt) {
    const WindowTemplate& layout = MainWindowTemplate();
    EXPECT_STREQ(layout.caption, "Velmor8");
    EXPECT_EQ(layout.width, 447);
    EXPECT_EQ(layout.height, 236);

    std::map<std::string, const ControlTemplate*> inTemplate;
    for (const ControlTemplate& control : layout.controls)
        inTemplate[KeyOf(control.id, control.caption)] = &control;
    ASSERT_EQ(inTemplate.size(), layout.controls.size()) << "a control appears twice";
    EXPECT_EQ(inTemplate.size(), kExpected.size());

    // A window whose advanced controls are shown keeps every control where the template
    // put it; its widgets are read before anything could change their captions.
    testing::WindowWorld world;
    persist::ConfigRecord settings;
    settings.AdvancedMode = true;
    world.SaveSettings(settings);
    CVelmor8Dlg& window = world.Open();
    EXPECT_EQ(window.windowTitle(), "Velmor8");
    EXPECT_EQ(window.size(), QSize(671, 384));
    std::map<std::string, QWidget*> widgets;
    for (QWidget* widget : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QVariant id = widget->property(kControlIdProperty);
        if (id.isValid())
            widgets[KeyOf(id.toInt(), CaptionOfWidget(*widget))] = widget;
    }

    for (const ExpectedControl& expected : kExpected) {
        const std::string key = KeyOf(expected.id, expected.caption);
        SCOPED_TRACE(key);
        const auto entry = inTemplate.find(key);
        ASSERT_NE(entry, inTemplate.end());
        const ControlTemplate& control = *entry->second;
        EXPECT_EQ(control.kind, expected.kind);
        EXPECT_EQ(control.caption, expected.caption);
        EXPECT_EQ(control.rect, expected.rect);

        const auto found = widgets.find(key);
        ASSERT_NE(found, widgets.end());
        QWidget& widget = *found->second;
        EXPECT_EQ(KindOfWidget(widget), expected.kind);
        if (!expected.caption.empty()) {
            EXPECT_EQ(CaptionOfWidget(widget), expected.caption);
        }
        const PixelRect r = ToPixels(expected.rect);
        EXPECT_EQ(widget.geometry(), QRect(r.x, r.y, r.width, r.height));
        if (expected.kind == GroupBox) {
            EXPECT_FALSE(widget.isVisible()) << "the skin draws group boxes";
        }
    }
}

TEST(DialogUnits, AreOneAndAHalfPixelsAcrossAndThirteenEighthsDown) {
    EXPECT_EQ(ToPixels({259, 48, 72, 11}), (PixelRect{388, 78, 108, 17}));
    EXPECT_EQ(ToPixels({6, 88, 74, 140}), (PixelRect{9, 143, 111, 227}));
    EXPECT_EQ(WindowPixels(447, 236).width, 671);
    EXPECT_EQ(WindowPixels(447, 236).height, 384);
}

}  // namespace
}  // namespace velmor8::ui
