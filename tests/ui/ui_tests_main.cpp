// The window tests' main: one QApplication for the whole program, offscreen unless the
// caller chose a platform, with the program's own style, palette and font so that pixels
// read the same everywhere. --scale-factor=N runs everything as on a screen of that scale.
#include <gtest/gtest.h>

#include <QApplication>
#include <string_view>

#include "ui/program_look.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    constexpr std::string_view kScaleFactor = "--scale-factor=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with(kScaleFactor))
            qputenv("QT_SCALE_FACTOR", QByteArray(argument.substr(kScaleFactor.size()).data()));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    velmor8::ui::ApplyProgramLook();
    return RUN_ALL_TESTS();
}
