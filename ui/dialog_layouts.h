// Where the tone generator and the playlist put their pictures, in client pixels: the
// channel pictures sit in the tone generator's click rectangles and the picture buttons in
// the playlist's click ranges, so each picture is the size of the place it fills.
#pragma once

#include <QRect>
#include <array>

namespace velmor8::ui {

struct ToneChannelPlace {
    const char* shortName;  // written on the picture
    QRect area;             // left, top inside; right, bottom outside
};

// In the order of the picker's table; picture k of the off/on pairs belongs to row k.
inline const std::array<ToneChannelPlace, 8> kToneChannelPlaces{{
    {"FL", QRect(QPoint(113, 23), QPoint(210, 119))},
    {"FR", QRect(QPoint(347, 23), QPoint(445, 119))},
    {"C", QRect(QPoint(243, 4), QPoint(320, 83))},
    {"SUB", QRect(QPoint(6, 4), QPoint(111, 86))},
    {"RL", QRect(QPoint(160, 237), QPoint(246, 330))},
    {"RR", QRect(QPoint(316, 237), QPoint(416, 330))},
    {"AUX L", QRect(QPoint(31, 127), QPoint(129, 222))},
    {"AUX R", QRect(QPoint(423, 127), QPoint(518, 222))},
}};

// Resource numbers of the channel pictures, off and on, in the same order.
inline constexpr std::array<int, 8> kToneChannelOff{267, 268, 274, 271, 269, 270, 272, 273};
inline constexpr std::array<int, 8> kToneChannelOn{277, 278, 276, 281, 279, 280, 282, 283};

enum class PlaylistButton { Add, Remove, Previous, Play, Pause, Stop, Next };

struct PlaylistButtonPlace {
    PlaylistButton button;
    int left;  // both ends included
    int right;
};

// Pictures 291 to 297 in this order; 298 is the playing image of Play (294) and 299 the
// paused image of Pause (295).
inline const std::array<PlaylistButtonPlace, 7> kPlaylistButtons{{
    {PlaylistButton::Add, 450, 477},
    {PlaylistButton::Remove, 487, 516},
    {PlaylistButton::Previous, 17, 46},
    {PlaylistButton::Play, 56, 77},
    {PlaylistButton::Pause, 88, 116},
    {PlaylistButton::Stop, 127, 151},
    {PlaylistButton::Next, 165, 193},
}};
inline constexpr int kPlaylistButtonTop = 211;
inline constexpr int kPlaylistButtonBottom = 239;  // included

}  // namespace velmor8::ui
