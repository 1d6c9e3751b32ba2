#include "resources/help/pictures/guide_world.h"

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

#include "ui/jumper_note_dialog.h"

namespace velmor8::help {
namespace {

struct ToneFile {
    const char* name;
    int rate;
    double hz;
};
// Named as a user's measurement files might be; a second each, which is plenty for a
// playlist that loops.
constexpr ToneFile kToneFiles[] = {
    {"Music/sine-997Hz-44k1.wav", 44100, 997.0},
    {"Music/sine-1kHz-96k.wav", 96000, 1000.0},
};

bool WriteToneFile(const std::filesystem::path& file, int rate, double hz) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!sound)
        return false;
    std::vector<double> frames(static_cast<std::size_t>(rate) * 2);
    for (int i = 0; i < rate; ++i) {
        const double sample = 0.5 * std::sin(2.0 * std::numbers::pi * hz * i / rate);
        frames[static_cast<std::size_t>(2 * i)] = sample;
        frames[static_cast<std::size_t>(2 * i + 1)] = sample;
    }
    const sf_count_t written = sf_writef_double(sound, frames.data(), rate);
    return sf_close(sound) == 0 && written == rate;
}

}  // namespace

std::int64_t QuickTimeSource::NowMs() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count() + m_skippedMs;
}

void QuickTimeSource::SleepMs(int milliseconds) {
    // A real millisecond, so that a poll for the stream threads gives them the processor.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_skippedMs += std::max(milliseconds - 1, 0);
}

GuideWorld::GuideWorld(std::filesystem::path startDirectory, std::filesystem::path demoFirmware)
    : m_startDirectory(std::move(startDirectory)), m_firmwareFile(std::move(demoFirmware)) {
    std::filesystem::create_directories(m_startDirectory / "Music");
    for (const ToneFile& tone : kToneFiles) {
        if (WriteToneFile(m_startDirectory / tone.name, tone.rate, tone.hz))
            m_audioFiles.push_back(tone.name);
    }

    m_window = std::make_unique<ui::CVelmor8Dlg>(ui::MainWindowContext{
        m_state, m_messages, m_time, m_session, m_streams, m_startDirectory, m_documents});
    m_messages.SetOwner(m_window.get());
    m_window->Upgrade().SetFileChooser(m_firmwareFile);
    m_streams.SetJumperNote([this](core::NoteMode mode) {
        return ui::CSPDIFNote(mode, {m_documents, m_startDirectory}, m_window.get()).Run();
    });
    ui::PlaylistDialogContext playlist{m_streamState, m_state,    m_window->Controller().Protocol(),
                                       m_time,        m_messages, m_forceTwoChannel,
                                       *m_window,     *m_window};
    playlist.chooseFiles = [this](QWidget&) { return m_audioFiles; };
    m_playlistWindows = std::make_unique<ui::PlaylistDialogOwner>(playlist);
    m_streams.SetPlaylistWindows(m_playlistWindows.get());
    m_toneGenerator = std::make_unique<ui::ToneGeneratorWindow>(
        ui::ToneDialogContext{m_streamState, m_state, m_time, m_messages, *m_window});
    m_streams.SetToneGeneratorWindow(m_toneGenerator.get());
    m_boardWindow = std::make_unique<ui::EmulatedBoardWindow>(m_demo);
}

GuideWorld::~GuideWorld() {
    // The stream windows first, as the program's shutdown closes them.
    if (!m_window->Closed())
        m_window->Controller().Shutdown();
}

}  // namespace velmor8::help
