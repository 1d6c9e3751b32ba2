#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/main_window_ids.h"
#include "tests/ui/window_world.h"
#include "ui/about_dialog.h"
#include "ui/ap_files_dialog.h"
#include "ui/jumper_note_dialog.h"
#include "ui/pictures.h"
#include "ui/window_events.h"

namespace velmor8::ui {
namespace {

using testing::WindowWorld;

TEST(AboutBox, DoubleClickOnTheLogoTogglesAdvancedModeEachTime) {
    WindowWorld world;
    CVelmor8Dlg& window = world.Open();
    CAboutDlg about(&window);
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    const bool before = window.Controller().AdvancedMode();

    QTest::mouseDClick(&about, Qt::LeftButton, {}, QPoint(5, 5));  // beside the logo
    WindowWorld::DeliverPostedEvents();
    EXPECT_EQ(window.Controller().AdvancedMode(), before);

    const QPoint onLogo = about.Logo().geometry().center();
    QTest::mouseDClick(&about, Qt::LeftButton, {}, onLogo);
    WindowWorld::DeliverPostedEvents();
    EXPECT_EQ(window.Controller().AdvancedMode(), !before);
    EXPECT_TRUE(about.isVisible());
    QTest::mouseDClick(&about, Qt::LeftButton, {}, onLogo);
    WindowWorld::DeliverPostedEvents();
    EXPECT_EQ(window.Controller().AdvancedMode(), before);
}

QPushButton& ButtonCaptioned(QWidget& dialog, const QString& caption) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == caption)
            return *button;
    }
    throw std::logic_error("no such button");
}

TEST(ApFilesDialog, OpensTheChosenAnalysersFilesInTheStartDirectory) {
    WindowWorld world;
    CVelmor8Dlg& window = world.Open();
    CApFilesDlg dialog({world.documents, world.startDirectory}, world.board.messages, &window);
    EXPECT_TRUE(dialog.Ap2322Button().isChecked());
    ButtonCaptioned(dialog, "DNR").click();
    dialog.Ap2722Button().click();
    ButtonCaptioned(dialog, "THD").click();
    ButtonCaptioned(dialog, "DNR").click();
    const std::vector<std::filesystem::path> expected{
        world.startDirectory / "at2_files/Velmor_DNR.at2",
        world.startDirectory / "at27_files/Velmor_THD.at27",
        world.startDirectory / "at27_files/Velmor_DNR.at27"};
    EXPECT_EQ(world.documents.opened, expected);
    EXPECT_TRUE(world.board.messages.Texts().empty());
}

TEST(ApFilesDialog, ReportsOnlyTheFiveShellFailures) {
    WindowWorld world;
    CVelmor8Dlg& window = world.Open();
    CApFilesDlg dialog({world.documents, world.startDirectory}, world.board.messages, &window);
    const std::pair<int, const char*> reported[] = {
        {2, "Specified file not found."},
        {3, "Specified path was not found."},
        {5, "The operating system denied access to the specified file."},
        {27, "The filename association is either incomplete or invalid."},
        {31,
         "There is no known program on your computer that can open this file.\nIf you know "
         "you have Audio Precision installed, then try to open the files manually from the "
         "Velmor8 directory."},
    };
    for (const auto& [code, text] : reported) {
        world.board.messages.Clear();
        world.documents.answer = code;
        dialog.OnTestButton(2);
        EXPECT_EQ(world.board.messages.Texts(), std::vector<std::string>{text}) << code;
    }
    for (int quiet : {0, 1, 32, 33, 42}) {
        world.board.messages.Clear();
        world.documents.answer = quiet;
        dialog.OnTestButton(0);
        EXPECT_TRUE(world.board.messages.Texts().empty()) << quiet;
    }
}

TEST(ApFilesDialog, AMissingFileThroughTheRealOpenerSaysSo) {
    WindowWorld world;
    CVelmor8Dlg& window = world.Open();
    platform::XdgDocumentOpener opener;
    std::filesystem::create_directories(world.startDirectory / "at2_files");
    CApFilesDlg dialog({opener, world.startDirectory}, world.board.messages, &window);
    dialog.OnTestButton(0);
    EXPECT_EQ(world.board.messages.Texts(), std::vector<std::string>{"Specified file not found."});
}

TEST(HelpButton, OpensThePageOfTheCurrentMode) {
    WindowWorld world;
    CVelmor8Dlg& window = world.Open();
    const bool advanced = window.Controller().AdvancedMode();
    world.Control<QAbstractButton>(core::IDC_HELP).click();
    window.Controller().OnToggleAdvanced();
    world.Control<QAbstractButton>(core::IDC_HELP).click();
    ASSERT_EQ(world.documents.opened.size(), 2u);
    EXPECT_EQ(world.documents.opened[advanced ? 1 : 0].filename(), "help.html");
    EXPECT_EQ(world.documents.opened[advanced ? 0 : 1].filename(), "help_eng.html");
}

struct NoteWorld {
    NoteWorld() : window(world.Open()) {}
    WindowWorld world;
    CVelmor8Dlg& window;
};

TEST(JumperNote, ShowsThePictureOfItsInputAndTheLocationAlways) {
    NoteWorld w;
    CSPDIFNote spdif(core::kSpdifInputNote, {w.world.documents, w.world.startDirectory}, &w.window);
    CSPDIFNote serial(core::kSerialInputNote, {w.world.documents, w.world.startDirectory},
                      &w.window);
    EXPECT_NE(spdif.findChild<QLabel*>("spdif"), nullptr);
    EXPECT_EQ(spdif.findChild<QLabel*>("serial"), nullptr);
    EXPECT_NE(serial.findChild<QLabel*>("serial"), nullptr);
    EXPECT_EQ(serial.findChild<QLabel*>("spdif"), nullptr);
    EXPECT_NE(spdif.findChild<QLabel*>("location"), nullptr);
    EXPECT_NE(serial.findChild<QLabel*>("location"), nullptr);
    EXPECT_FALSE(spdif.DontShowBox().isChecked());

    ButtonCaptioned(spdif, "Help").click();
    ASSERT_EQ(w.world.documents.opened.size(), 1u);
    EXPECT_EQ(w.world.documents.opened[0], w.world.startDirectory / "Help/eng/modecontrol1.html");
}

// The jumper pictures' light print on the board, and the red of the shunts.
bool Print(const QColor& c) {
    return c.red() > 150 && c.green() > 150 && c.blue() > 150;
}
bool Shunt(const QColor& c) {
    return c.red() > c.green() + 60;
}

TEST(JumperNote, ThePinNumbersStandClearOfTheShunts) {
    for (const int picture : {305, 306}) {
        SCOPED_TRACE(picture);
        const QImage image = LoadPicture(picture).toImage();
        // The first row the shunts reach, and the columns they cover just below it.
        int shuntTop = -1;
        for (int y = 0; y < image.height() && shuntTop < 0; ++y) {
            for (int x = 0; x < image.width() && shuntTop < 0; ++x)
                shuntTop = Shunt(image.pixelColor(x, y)) ? y : -1;
        }
        ASSERT_GT(shuntTop, 12);
        int left = image.width();
        int right = 0;
        for (int x = 0; x < image.width(); ++x) {
            if (Shunt(image.pixelColor(x, shuntTop + 4))) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        // Over the shunts, between the title and them, stand only the pin numbers.
        int numbersBottom = -1;
        for (int y = shuntTop - 12; y < shuntTop; ++y) {
            for (int x = left; x <= right; ++x)
                numbersBottom = Print(image.pixelColor(x, y)) ? y : numbersBottom;
        }
        EXPECT_GE(numbersBottom, 0) << "no pin numbers above the shunts";
        EXPECT_LE(numbersBottom, shuntTop - 2);
    }
}

// "S/PDIF input": the only gap in the title wider than the space between two letters is
// the one between its two words.
TEST(JumperNote, TheSpdifTitleHasNoStrayGap) {
    const QImage image = LoadPicture(306).toImage();
    std::vector<bool> inked;
    for (int x = 0; x < image.width(); ++x) {
        bool any = false;
        for (int y = 4; y < 22; ++y)
            any = any || Print(image.pixelColor(x, y));
        inked.push_back(any);
    }
    const auto first = std::find(inked.begin(), inked.end(), true);
    const auto last = std::find(inked.rbegin(), inked.rend(), true).base();
    ASSERT_LT(first, last);
    std::vector<int> gaps;
    int run = 0;
    for (auto column = first; column != last; ++column) {
        if (*column) {
            if (run > 0)
                gaps.push_back(run);
            run = 0;
        } else {
            ++run;
        }
    }
    const int wide =
        static_cast<int>(std::count_if(gaps.begin(), gaps.end(), [](int gap) { return gap >= 3; }));
    EXPECT_EQ(wide, 1) << ::testing::PrintToString(gaps);
}

TEST(JumperNote, OkAndTheCloseBoxCopyTheBoxEscapeChangesNothing) {
    NoteWorld w;
    const DialogDocuments documents{w.world.documents, w.world.startDirectory};
    struct Case {
        const char* how;
        bool ticked;
        std::optional<bool> answer;
    };
    for (const Case& c :
         {Case{"OK", true, true}, Case{"OK", false, false}, Case{"close box", true, true},
          Case{"close box", false, false}, Case{"Escape", true, std::nullopt}}) {
        CSPDIFNote note(core::kSerialInputNote, documents, &w.window);
        note.show();
        note.DontShowBox().setChecked(c.ticked);
        const std::string how = c.how;
        if (how == "OK")
            ButtonCaptioned(note, "OK").click();
        else if (how == "close box")
            note.close();
        else
            QTest::keyClick(&note, Qt::Key_Escape);
        EXPECT_FALSE(note.isVisible()) << how;
        EXPECT_EQ(note.Answer(), c.answer) << how << c.ticked;
    }
}

}  // namespace
}  // namespace velmor8::ui
