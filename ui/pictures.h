// The embedded pictures, by resource number, and the window icon. The artwork generator in
// resources/artwork paints them when the program is built.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace velmor8::ui {

// A null pixmap for a number that has no picture.
QPixmap LoadPicture(int pictureId);
// The pictures of the input settings lists, 0 to 60.
QPixmap LoadItemPicture(int number);
QIcon ProgramIcon();

}  // namespace velmor8::ui
