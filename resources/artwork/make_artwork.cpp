// Paints every picture of the program into the folder given as the only argument, as
// NAME.png, and writes pictures.qrc there, the resource list that embeds them.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>

#include "resources/artwork/pictures.h"
#include "ui/dialog_layouts.h"

namespace velmor8::artwork {

// Each recipe pairs a file name with a closure, so building the list paints nothing; the work
// happens when Run calls paint. The order here is also the order of the files in the resource
// list.
std::vector<PictureRecipe> AllPictures() {
    std::vector<PictureRecipe> pictures{
        {QStringLiteral("262"), NormalSkin},
        {QStringLiteral("263"), AutomuteSkin},
        {QStringLiteral("264"), ApFilesBackground},
        {QStringLiteral("266"), ToneGeneratorBackground},
        {QStringLiteral("290"), PlaylistBackground},
        {QStringLiteral("301"), AboutLogo},
        {QStringLiteral("303"), JumperLocation},
        {QStringLiteral("305"), SerialJumpers},
        {QStringLiteral("306"), SpdifJumpers},
    };
    // The sizes that desktops ask an application's icon for, from menus to launchers.
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        // Both %1 marks take the same number, so 48 gives icons/hicolor/48x48/apps/velmor8. The
        // closure captures size by value because it is called after this loop has ended.
        pictures.push_back({QStringLiteral("icons/hicolor/%1x%1/apps/velmor8").arg(size),
                            [size] { return ProgramIcon(size); }});
    }
    // One index k selects the channel's place and both of its resource numbers, so the off and on
    // tables must have an entry for each place, in the same order.
    for (int k = 0; k < static_cast<int>(ui::kToneChannelPlaces.size()); ++k) {
        const auto index = static_cast<std::size_t>(k);
        pictures.push_back({QString::number(ui::kToneChannelOff[index]),
                            [k] { return ToneChannelPicture(k, false); }});
        pictures.push_back({QString::number(ui::kToneChannelOn[index]),
                            [k] { return ToneChannelPicture(k, true); }});
    }
    // Numbers run from 0, so 61 pictures end at item60.
    constexpr int kInputItemPictures = 61;
    for (int k = 0; k < kInputItemPictures; ++k)
        pictures.push_back({QStringLiteral("item%1").arg(k), [k] { return InputItemPicture(k); }});
    // Unlit buttons are numbered by their position in the table: entry 0 is 291 and entry 6 is
    // 297. An eighth entry would take 298, which the lit Play picture below uses, so the two would
    // write the same file.
    constexpr int kFirstPlaylistButton = 291;
    for (int k = 0; k < static_cast<int>(ui::kPlaylistButtons.size()); ++k) {
        pictures.push_back({QString::number(kFirstPlaylistButton + k),
                            [k] { return PlaylistButtonPicture(k, false); }});
    }
    // Looks the button up by its identity, so the lit pictures keep matching their buttons when
    // the table is reordered.
    const auto buttonIndex = [](ui::PlaylistButton button) {
        for (int k = 0; k < static_cast<int>(ui::kPlaylistButtons.size()); ++k) {
            if (ui::kPlaylistButtons[static_cast<std::size_t>(k)].button == button)
                return k;
        }
        // A button that the table lacks gets the first entry's index.
        return 0;
    };
    // The lookup itself is copied into the closure, since the local lambda is gone by the time the
    // picture is painted.
    pictures.push_back({QStringLiteral("298"), [buttonIndex] {
                            return PlaylistButtonPicture(buttonIndex(ui::PlaylistButton::Play),
                                                         true);
                        }});
    pictures.push_back({QStringLiteral("299"), [buttonIndex] {
                            return PlaylistButtonPicture(buttonIndex(ui::PlaylistButton::Pause),
                                                         true);
                        }});
    return pictures;
}

namespace {

// The entries are relative to pictures.qrc, which lies in the same folder as the pictures, so a
// recipe's name serves unchanged, slashes included.
bool WriteResourceList(const QDir& folder, const std::vector<PictureRecipe>& pictures) {
    QFile file(folder.filePath(QStringLiteral("pictures.qrc")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&file);
    out << "<RCC>\n  <qresource prefix=\"/velmor8/pictures\">\n";
    for (const PictureRecipe& picture : pictures)
        out << "    <file>" << picture.name << ".png</file>\n";
    out << "  </qresource>\n</RCC>\n";
    return out.status() == QTextStream::Ok;
}

int Run(const QString& outputFolder) {
    // The folder is ours alone and starts empty, so that no picture of an earlier build
    // (an icon size since dropped) is embedded or installed.
    QDir folder(outputFolder);
    // Everything below the given folder is deleted, so it must hold nothing else. A folder that
    // does not exist yet counts as removed, and mkpath(".") then creates it with its parents.
    if (!folder.removeRecursively() || !folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "make_artwork: cannot create %s\n", qPrintable(outputFolder));
        return 1;
    }
    const std::vector<PictureRecipe> pictures = AllPictures();
    for (const PictureRecipe& picture : pictures) {
        const QString path = folder.filePath(picture.name + QStringLiteral(".png"));
        // Saving an image creates no folders, so the parent is made first: an icon needs its
        // icons/hicolor/48x48/apps, while for a plain name such as 262 the parent is the output
        // folder itself. The first failure ends the run.
        if (!folder.mkpath(QFileInfo(path).path()) || !picture.paint().save(path, "PNG")) {
            std::fprintf(stderr, "make_artwork: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    // Written last, so the list is started only after each picture it names has been saved.
    if (!WriteResourceList(folder, pictures)) {
        std::fprintf(stderr, "make_artwork: cannot write the resource list\n");
        return 1;
    }
    return 0;
}

}  // namespace
}  // namespace velmor8::artwork

// Exits with 2 for wrong usage, 1 when something cannot be written and 0 on success, so a build
// step can stop on failure.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_artwork OUTPUT_FOLDER\n");
        return 2;
    }
    // Painting text needs a GUI application, but never a screen: the build may run anywhere.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    return velmor8::artwork::Run(QString::fromLocal8Bit(argv[1]));
}
