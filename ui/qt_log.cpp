#include "ui/qt_log.h"

#include <QLoggingCategory>
#include <QString>
#include <array>
#include <memory>

namespace velmor8::ui {
namespace {

using CategoryObjects = std::array<std::unique_ptr<QLoggingCategory>, diag::kCategoryCount>;

// Made before the filter below is installed, so that it never meets them half-made. Each is
// off at every level unless a rule says otherwise: only a critical message, which the log
// never writes, would pass by default.
const CategoryObjects& Categories() {
    static const CategoryObjects categories = [] {
        CategoryObjects made;
        for (std::size_t k = 0; k < made.size(); ++k)
            made[k] = std::make_unique<QLoggingCategory>(diag::kCategoryNames[k], QtCriticalMsg);
        return made;
    }();
    return categories;
}

// The filter that was installed before ours; ours lets it decide and then copies what it
// decided for our categories into the log's switches.
QLoggingCategory::CategoryFilter g_previousFilter = nullptr;

void FollowRules(QLoggingCategory* category) {
    if (g_previousFilter)
        g_previousFilter(category);
    const CategoryObjects& ours = Categories();
    for (std::size_t k = 0; k < ours.size(); ++k) {
        if (ours[k].get() != category)
            continue;
        const auto which = static_cast<diag::Category>(k);
        diag::Enable(which, diag::Level::Debug, category->isDebugEnabled());
        diag::Enable(which, diag::Level::Info, category->isInfoEnabled());
        diag::Enable(which, diag::Level::Warning, category->isWarningEnabled());
    }
}

}  // namespace

QtLog::QtLog() {
    Categories();
    diag::SetSink(this);
    // Qt calls the filter for every category there is now, and again whenever the rules change.
    g_previousFilter = QLoggingCategory::installFilter(FollowRules);
    for (const auto& category : Categories())
        FollowRules(category.get());
}

QtLog::~QtLog() {
    QLoggingCategory::installFilter(g_previousFilter);
    g_previousFilter = nullptr;
    diag::DisableAll();
    diag::SetSink(nullptr);
}

void QtLog::Write(diag::Category category, diag::Level level, std::string_view message) {
    const QLoggingCategory& qt = *Categories()[static_cast<std::size_t>(category)];
    const QString text = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
    switch (level) {
        case diag::Level::Debug:
            qCDebug(qt).noquote() << text;
            break;
        case diag::Level::Info:
            qCInfo(qt).noquote() << text;
            break;
        case diag::Level::Warning:
            qCWarning(qt).noquote() << text;
            break;
    }
}

}  // namespace velmor8::ui
