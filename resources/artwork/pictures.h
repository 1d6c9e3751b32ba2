// Every picture the program shows, by the name it is embedded under: the resource numbers of
// the windows' bitmaps, and the program's icon at each size, named by its place in the
// desktop's icon theme (icons/hicolor/48x48/apps/velmor8), from where it is also installed.
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <vector>

namespace velmor8::artwork {

struct PictureRecipe {
    QString name;  // the file is name.png; a name with slashes is a path below the folder
    std::function<QImage()> paint;
};

std::vector<PictureRecipe> AllPictures();

// One function per group of pictures; each lives in the file named after the group.
QImage NormalSkin();                                // 262
QImage AutomuteSkin();                              // 263
QImage ApFilesBackground();                         // 264
QImage ToneGeneratorBackground();                   // 266
QImage PlaylistBackground();                        // 290
QImage ToneChannelPicture(int index, bool on);      // 267..283
QImage PlaylistButtonPicture(int index, bool lit);  // 291..299
QImage AboutLogo();                                 // 301
QImage JumperLocation();                            // 303
QImage SerialJumpers();                             // 305
QImage SpdifJumpers();                              // 306
QImage InputItemPicture(int number);                // item0 ... item60
QImage ProgramIcon(int size);                       // icons/hicolor/NxN/apps/velmor8

}  // namespace velmor8::artwork
