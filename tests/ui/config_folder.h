// Points the user's configuration folder at a fresh one for the scope, so that a window's place
// can be kept by one run of the windows and found by the next without touching the user's own.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <filesystem>
#include <random>

#include "persist/window_places.h"

namespace velmor8::testing {

class ScopedConfigFolder {
public:
    ScopedConfigFolder()
        : m_old(qgetenv("XDG_CONFIG_HOME")),
          m_path(std::filesystem::temp_directory_path() /
                 ("velmor8-config-" + std::to_string(std::random_device{}()))) {
        std::filesystem::create_directories(m_path);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(QString::fromStdString(m_path.string())));
    }
    ~ScopedConfigFolder() {
        qputenv("XDG_CONFIG_HOME", m_old);
        std::filesystem::remove_all(m_path);
    }
    ScopedConfigFolder(const ScopedConfigFolder&) = delete;
    ScopedConfigFolder& operator=(const ScopedConfigFolder&) = delete;

    std::filesystem::path PlacesFile() const {
        return m_path / "velmor8" / persist::kWindowPlacesFileName;
    }

private:
    const QByteArray m_old;
    const std::filesystem::path m_path;
};

}  // namespace velmor8::testing
