// The libraries' diagnostic log in the window: each category of diag/log.h is a Qt logging
// category of the same name ("velmor8.link" and so on), off unless Qt's logging rules turn it
// on: QT_LOGGING_RULES='velmor8.*=true' for everything, 'velmor8.link.debug=true' for one
// category's one level, or the same in a qtlogging.ini. The log's own switches follow Qt's
// rules, also when they change while the program runs, so a message Qt would drop costs the
// libraries nothing. Messages go out with qCDebug, qCInfo and qCWarning, to standard error
// unless the program installs a message handler.
#pragma once

#include "diag/log.h"

namespace velmor8::ui {

// One at a time, made once the QCoreApplication exists and before the program starts threads
// of its own (Qt's filter is swapped while it is made); while it lives the log is on as Qt's
// rules say, and once it has gone everything is off again.
class QtLog final : public diag::LogSink {
public:
    QtLog();
    ~QtLog() override;
    QtLog(const QtLog&) = delete;
    QtLog& operator=(const QtLog&) = delete;

    void Write(diag::Category category, diag::Level level, std::string_view message) override;
};

}  // namespace velmor8::ui
