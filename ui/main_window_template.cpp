#include "ui/main_window_template.h"

#include <array>

#include "core/main_window_ids.h"

namespace velmor8::ui {
namespace {

using enum ControlKind;
using namespace velmor8::core;

constexpr const char* kDegrees180 = "180\u00B0";

// Group boxes come before the controls inside them, as in any dialog template. The level
// labels under each pair of sliders stand 2 units outward from their sliders' middles and
// clear of the strip's frame, which the skin draws: at their widest ("-127.5dB") the two
// texts of a pair leave 4 units between them and 4 or more to the frame.
constexpr std::array kMainWindowControls{
    // Top row: presets and tools.
    ControlTemplate{IDC_DSD_DEFAULTS, PushButton, "DSD Defaults", {214, 7, 57, 14}},
    ControlTemplate{IDC_LIST_REGISTERS, PushButton, "List all registers", {214, 24, 57, 14}},
    ControlTemplate{IDC_DEFAULT, PushButton, "Default", {277, 7, 50, 14}},
    ControlTemplate{IDC_DEFAULT_2CH, PushButton, "Default 2-Ch", {277, 24, 50, 14}},
    ControlTemplate{IDC_FIRMWARE, PushButton, "Firmware", {333, 7, 50, 14}},
    ControlTemplate{IDC_ABOUT, PushButton, "About", {333, 24, 50, 14}},
    ControlTemplate{IDC_CLOSE, DefaultPushButton, "Close", {389, 7, 50, 14}},
    ControlTemplate{IDC_HELP, PushButton, "Help", {389, 24, 50, 14}},

    // Direct register access and the connection line, left of the middle area.
    ControlTemplate{
        IDC_DIRECT_ACCESS_CAPTION, StaticText, "Direct register access", {14, 51, 72, 8}},
    ControlTemplate{IDC_READ, PushButton, "Read", {14, 61, 32, 11}},
    ControlTemplate{IDC_WRITE, PushButton, "Write", {47, 61, 32, 11}},
    ControlTemplate{IDC_ADDRESS_CAPTION, StaticText, "Address", {91, 51, 27, 8}},
    ControlTemplate{IDC_ADDRESS, EditBox, "", {90, 60, 30, 12}},
    ControlTemplate{IDC_DATA_CAPTION, StaticText, "Data", {132, 51, 16, 8}},
    ControlTemplate{IDC_DATA, EditBox, "", {126, 60, 30, 12}},
    ControlTemplate{IDC_STATUS_LINE, StaticText, "", {6, 78, 153, 8}},

    // Middle area.
    ControlTemplate{kNoControlId, GroupBox, "Testing", {171, 38, 79, 49}},
    ControlTemplate{IDC_AP_FILES, PushButton, "Audio Precision Files", {175, 48, 72, 11}},
    ControlTemplate{IDC_STREAM_AUDIO, PushButton, "Stream Audio", {175, 61, 72, 11}},
    ControlTemplate{IDC_STREAM_TONE, PushButton, "Stream Tone", {176, 74, 72, 11}},
    ControlTemplate{kNoControlId, GroupBox, "Register 14/15", {255, 38, 79, 49}},
    ControlTemplate{IDC_QUANTIZER_SETTINGS, PushButton, "Quantizer Settings", {259, 48, 72, 11}},
    ControlTemplate{IDC_CHANNEL_REMAPPING, PushButton, "Channel Remapping", {259, 61, 72, 11}},
    ControlTemplate{IDC_BANDWIDTH_ROLLOFF, PushButton, "Bandwidth/Rolloff", {259, 74, 72, 11}},

    // Channel strips, one group box per pair.
    ControlTemplate{kNoControlId, GroupBox, "Channel 1,2", {6, 88, 74, 140}},
    ControlTemplate{kChannelPolarityCaptionIds[0], StaticText, "Channel Polarity", {19, 97, 54, 8}},
    ControlTemplate{kPolarityBoxIds[0], Toggle, kDegrees180, {16, 106, 31, 10}},
    ControlTemplate{kPolarityBoxIds[1], Toggle, kDegrees180, {47, 106, 31, 10}},
    ControlTemplate{kVolumeSliderIds[0], VolumeSlider, "", {21, 116, 19, 95}},
    ControlTemplate{kVolumeSliderIds[1], VolumeSlider, "", {50, 116, 19, 95}},
    ControlTemplate{kVolumeLabelIds[0], StaticText, "", {14, 209, 30, 8}},
    ControlTemplate{kVolumeLabelIds[1], StaticText, "", {47, 209, 29, 8}},
    ControlTemplate{kLockTrimsIds[0], Toggle, "Lock Trims", {21, 217, 51, 10}},

    ControlTemplate{kNoControlId, GroupBox, "Channel 3,4", {89, 88, 80, 140}},
    ControlTemplate{
        kChannelPolarityCaptionIds[1], StaticText, "Channel Polarity", {101, 97, 54, 8}},
    ControlTemplate{kPolarityBoxIds[2], Toggle, kDegrees180, {98, 106, 31, 10}},
    ControlTemplate{kPolarityBoxIds[3], Toggle, kDegrees180, {129, 106, 31, 10}},
    ControlTemplate{kVolumeSliderIds[2], VolumeSlider, "", {103, 116, 19, 95}},
    ControlTemplate{kVolumeSliderIds[3], VolumeSlider, "", {132, 116, 19, 95}},
    ControlTemplate{kVolumeLabelIds[2], StaticText, "", {96, 209, 30, 8}},
    ControlTemplate{kVolumeLabelIds[3], StaticText, "", {129, 209, 29, 8}},
    ControlTemplate{kLockTrimsIds[1], Toggle, "Lock Trims", {103, 217, 51, 10}},

    ControlTemplate{kNoControlId, GroupBox, "Channel 5,6", {172, 88, 80, 140}},
    ControlTemplate{
        kChannelPolarityCaptionIds[2], StaticText, "Channel Polarity", {184, 97, 54, 8}},
    ControlTemplate{kPolarityBoxIds[4], Toggle, kDegrees180, {181, 106, 31, 10}},
    ControlTemplate{kPolarityBoxIds[5], Toggle, kDegrees180, {212, 106, 31, 10}},
    ControlTemplate{kVolumeSliderIds[4], VolumeSlider, "", {186, 116, 19, 95}},
    ControlTemplate{kVolumeSliderIds[5], VolumeSlider, "", {215, 116, 19, 95}},
    ControlTemplate{kVolumeLabelIds[4], StaticText, "", {179, 209, 30, 8}},
    ControlTemplate{kVolumeLabelIds[5], StaticText, "", {212, 209, 29, 8}},
    ControlTemplate{kLockTrimsIds[2], Toggle, "Lock Trims", {186, 217, 51, 10}},

    ControlTemplate{kNoControlId, GroupBox, "Channel 7,8", {255, 88, 80, 140}},
    ControlTemplate{
        kChannelPolarityCaptionIds[3], StaticText, "Channel Polarity", {267, 97, 54, 8}},
    ControlTemplate{kPolarityBoxIds[6], Toggle, kDegrees180, {264, 106, 31, 10}},
    ControlTemplate{kPolarityBoxIds[7], Toggle, kDegrees180, {295, 106, 31, 10}},
    ControlTemplate{kVolumeSliderIds[6], VolumeSlider, "", {269, 116, 19, 95}},
    ControlTemplate{kVolumeSliderIds[7], VolumeSlider, "", {298, 116, 19, 95}},
    ControlTemplate{kVolumeLabelIds[6], StaticText, "", {262, 209, 30, 8}},
    ControlTemplate{kVolumeLabelIds[7], StaticText, "", {295, 209, 29, 8}},
    ControlTemplate{kLockTrimsIds[3], Toggle, "Lock Trims", {269, 217, 51, 10}},

    // Right-hand column: automute, then the three mode-control groups, whose place the
    // automute sliders take in the automute view.
    ControlTemplate{kNoControlId, GroupBox, "Automute Controls", {339, 38, 101, 49}},
    ControlTemplate{IDC_AUTOMUTE_TIME_TEXT, StaticText, "", {340, 46, 99, 8}},
    ControlTemplate{IDC_AUTOMUTE_THRESHOLD_TEXT, StaticText, "", {340, 55, 99, 8}},
    ControlTemplate{IDC_LOCK_ALL_TRIMS, Toggle, "Lock All Trims", {340, 64, 55, 10}},
    ControlTemplate{IDC_VOLUME_CFG, PushButton, "Volume Cfg", {396, 63, 44, 11}},
    ControlTemplate{IDC_MUTE_DACS, Toggle, "Mute DAC's", {340, 74, 55, 10}},
    ControlTemplate{IDC_AUTOMUTE_CHANGE, PushButton, "Change...", {396, 74, 44, 11}},

    ControlTemplate{kNoControlId, GroupBox, "Mode Control 1", {339, 88, 101, 51}},
    ControlTemplate{kStatusLineIds[0], StaticText, "", {340, 96, 99, 8}},
    ControlTemplate{kStatusLineIds[1], StaticText, "", {340, 104, 99, 8}},
    ControlTemplate{kStatusLineIds[2], StaticText, "", {340, 112, 99, 8}},
    ControlTemplate{kStatusLineIds[3], StaticText, "", {340, 120, 99, 8}},
    ControlTemplate{kStatusLineIds[4], StaticText, "", {339, 128, 20, 8}},
    ControlTemplate{kStatusLineIds[5], StaticText, "", {360, 128, 25, 8}},
    ControlTemplate{IDC_MODE1_CHANGE, PushButton, "Change...", {396, 128, 44, 11}},

    ControlTemplate{kNoControlId, GroupBox, "Mode Control 2", {339, 139, 101, 44}},
    ControlTemplate{kStatusLineIds[6], StaticText, "", {340, 147, 99, 8}},
    ControlTemplate{kStatusLineIds[7], StaticText, "", {340, 155, 99, 8}},
    ControlTemplate{kStatusLineIds[8], StaticText, "", {340, 163, 99, 8}},
    ControlTemplate{IDC_MODE2_CHANGE, PushButton, "Change...", {396, 171, 44, 11}},

    ControlTemplate{kNoControlId, GroupBox, "Mode Control 3", {340, 184, 100, 44}},
    ControlTemplate{kStatusLineIds[9], StaticText, "", {341, 192, 98, 8}},
    ControlTemplate{kStatusLineIds[10], StaticText, "", {341, 200, 98, 8}},
    ControlTemplate{kStatusLineIds[11], StaticText, "", {341, 207, 98, 8}},
    ControlTemplate{kStatusLineIds[12], StaticText, "", {341, 215, 52, 8}},
    ControlTemplate{IDC_MODE3_CHANGE, PushButton, "Change...", {396, 216, 44, 11}},

    ControlTemplate{IDC_TIME_SLIDER, MuteSlider, "", {361, 116, 19, 95}},
    ControlTemplate{IDC_THRESHOLD_SLIDER, MuteSlider, "", {390, 116, 19, 95}, false},
    ControlTemplate{IDC_TIME_CAPTION, StaticText, "Time", {361, 210, 18, 8}},
    ControlTemplate{IDC_THRESHOLD_CAPTION, StaticText, "Threshold", {388, 210, 33, 8}},
};

constexpr WindowTemplate kMainWindow{"Velmor8", 447, 236, kMainWindowControls};

}  // namespace

const WindowTemplate& MainWindowTemplate() {
    return kMainWindow;
}

}  // namespace velmor8::ui
