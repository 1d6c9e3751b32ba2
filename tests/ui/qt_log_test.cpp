// The diagnostic log in the window: Qt's logging rules decide what is on, category by
// category and level by level, also when they change while the program runs, and what is
// logged comes out of Qt's logging under the category's name.
#include "ui/qt_log.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <string>
#include <vector>

namespace velmor8::ui {
namespace {

using diag::Category;
using diag::Enabled;
using diag::Level;

struct QtMessage {
    QtMsgType type;
    std::string category;
    std::string text;
    bool operator==(const QtMessage&) const = default;
};

void PrintTo(const QtMessage& message, std::ostream* out) {
    *out << message.type << " " << message.category << " \"" << message.text << "\"";
}

// Qt's messages of our categories while one lives, as a message handler sees them.
class QtMessages {
public:
    QtMessages() { m_previous = qInstallMessageHandler(Keep); }
    ~QtMessages() {
        qInstallMessageHandler(m_previous);
        Kept().clear();
    }
    std::vector<QtMessage> Take() { return std::exchange(Kept(), {}); }

private:
    static std::vector<QtMessage>& Kept() {
        static std::vector<QtMessage> kept;
        return kept;
    }
    static void Keep(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        const std::string category = context.category ? context.category : "";
        if (category.starts_with("velmor8."))
            Kept().push_back({type, category, text.toStdString()});
    }

    QtMessageHandler m_previous = nullptr;
};

// The rules of a test, and none after it.
class Rules {
public:
    explicit Rules(const char* rules) { Set(rules); }
    ~Rules() { Set(""); }
    void Set(const char* rules) { QLoggingCategory::setFilterRules(QString::fromLatin1(rules)); }
};

TEST(QtLog, OffUnlessTheRulesTurnItOnThenByCategoryAndLevel) {
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        GTEST_SKIP() << "QT_LOGGING_RULES comes before the rules this test sets";
    QtMessages messages;
    Rules rules("");
    const QtLog log;
    for (int c = 0; c < diag::kCategoryCount; ++c) {
        for (int l = 0; l < diag::kLevelCount; ++l)
            EXPECT_FALSE(Enabled(static_cast<Category>(c), static_cast<Level>(l)));
    }
    VELMOR8_LOG(Link, Warning) << "nobody asked";

    rules.Set("velmor8.link.info=true\nvelmor8.stream.debug=true");
    EXPECT_TRUE(Enabled(Category::Link, Level::Info));
    EXPECT_FALSE(Enabled(Category::Link, Level::Debug));
    EXPECT_FALSE(Enabled(Category::Link, Level::Warning));
    EXPECT_TRUE(Enabled(Category::Stream, Level::Debug));
    EXPECT_FALSE(Enabled(Category::Stream, Level::Info));
    EXPECT_FALSE(Enabled(Category::Firmware, Level::Info));
    VELMOR8_LOG(Link, Info) << "the board is device " << 0;
    VELMOR8_LOG(Link, Debug) << "not asked for";
    VELMOR8_LOG(Stream, Debug) << "waited";

    rules.Set("velmor8.*=true");
    VELMOR8_LOG(Firmware, Warning) << "no EEPROM";
    EXPECT_EQ(messages.Take(),
              (std::vector<QtMessage>{{QtInfoMsg, "velmor8.link", "the board is device 0"},
                                      {QtDebugMsg, "velmor8.stream", "waited"},
                                      {QtWarningMsg, "velmor8.firmware", "no EEPROM"}}));
}

TEST(QtLog, OnceItHasGoneTheLogIsOffWhateverTheRulesSay) {
    QtMessages messages;
    Rules rules("velmor8.*=true");
    {
        const QtLog log;
        EXPECT_TRUE(Enabled(Category::Control, Level::Debug));
    }
    EXPECT_FALSE(Enabled(Category::Control, Level::Debug));
    rules.Set("velmor8.control.debug=true");
    EXPECT_FALSE(Enabled(Category::Control, Level::Debug));
    VELMOR8_LOG(Control, Debug) << "after the end";
    EXPECT_TRUE(messages.Take().empty());
}

}  // namespace
}  // namespace velmor8::ui
