// The window tests' main: one QApplication for the whole program, offscreen unless the
// caller chose a platform, with the program's own style, palette and font so that pixels
// read the same everywhere. --scale-factor=N runs everything as on a screen of that scale.
// The user's configuration folder is a fresh one of the run's own, so that no test reads the
// window places of the user's home or writes there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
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
    const QTemporaryDir configuration;
    if (!configuration.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configuration.path()));
    QApplication application(argc, argv);
    velmor8::ui::ApplyProgramLook();
    return RUN_ALL_TESTS();
}
