// Control ids of the main window. The window template, the controller and the tests all
// name controls by these numbers.
#pragma once

#include <array>

#include "core/register_image.h"
#include "core/status_texts.h"

namespace velmor8::core {

enum MainWindowId : int {
    IDC_CLOSE = 1,
    IDC_HELP = 9,
    IDC_ABOUT = 1087,
    IDC_FIRMWARE = 1089,
    IDC_DEFAULT = 4,
    IDC_DEFAULT_2CH = 1104,
    IDC_DSD_DEFAULTS = 1086,
    IDC_LIST_REGISTERS = 1090,
    IDC_STATUS_LINE = 1053,

    IDC_LOCK_ALL_TRIMS = 1021,
    IDC_MUTE_DACS = 1035,
    IDC_VOLUME_CFG = 1066,
    IDC_AUTOMUTE_CHANGE = 1037,
    IDC_AUTOMUTE_TIME_TEXT = 1038,
    IDC_AUTOMUTE_THRESHOLD_TEXT = 1039,
    IDC_MODE1_CHANGE = 1099,
    IDC_MODE2_CHANGE = 1100,
    IDC_MODE3_CHANGE = 1036,
    IDC_TIME_SLIDER = 1102,
    IDC_THRESHOLD_SLIDER = 1023,
    IDC_TIME_CAPTION = 1062,
    IDC_THRESHOLD_CAPTION = 1063,

    IDC_AP_FILES = 1064,
    IDC_STREAM_AUDIO = 1057,
    IDC_STREAM_TONE = 1065,
    IDC_QUANTIZER_SETTINGS = 1054,
    IDC_CHANNEL_REMAPPING = 1055,
    IDC_BANDWIDTH_ROLLOFF = 1056,
    IDC_DIRECT_ACCESS_CAPTION = 1096,
    IDC_READ = 1105,
    IDC_WRITE = 1103,
    IDC_ADDRESS_CAPTION = 1093,
    IDC_ADDRESS = 1092,
    IDC_DATA_CAPTION = 1095,
    IDC_DATA = 1094,
};

// Per channel 1 to 8, index 0 to 7.
inline constexpr std::array<int, kChannelCount> kVolumeSliderIds{1001, 1002, 1006, 1007,
                                                                 1011, 1012, 1016, 1017};
inline constexpr std::array<int, kChannelCount> kPolarityBoxIds{1004, 1005, 1009, 1010,
                                                                1014, 1015, 1019, 1020};
inline constexpr std::array<int, kChannelCount> kVolumeLabelIds{1026, 1025, 1028, 1027,
                                                                1030, 1029, 1032, 1031};
// Per channel pair 1-2, 3-4, 5-6, 7-8.
inline constexpr std::array<int, 4> kLockTrimsIds{1101, 1008, 1013, 1018};
inline constexpr std::array<int, 4> kChannelPolarityCaptionIds{1058, 1059, 1060, 1061};

// The thirteen mode-control lines, in StatusLine order.
inline constexpr std::array<int, kStatusLineCount> kStatusLineIds{
    1040, 1041, 1042, 1043, 1044, 1052, 1045, 1046, 1047, 1048, 1049, 1050, 1051};

// The buttons that open the input settings pages 1 to 7.
inline constexpr std::array<int, 7> kPageButtonIds{
    IDC_MODE1_CHANGE,      IDC_MODE2_CHANGE,      IDC_MODE3_CHANGE, IDC_QUANTIZER_SETTINGS,
    IDC_CHANNEL_REMAPPING, IDC_BANDWIDTH_ROLLOFF, IDC_VOLUME_CFG};

// Skin pictures of the main window's two views.
inline constexpr int kNormalSkin = 262;
inline constexpr int kAutomuteSkin = 263;

}  // namespace velmor8::core
