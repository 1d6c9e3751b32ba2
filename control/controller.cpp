#include "control/controller.h"

#include "core/control_values.h"
#include "core/main_window_ids.h"
#include "core/status_texts.h"
#include "core/stream_registers.h"
#include "core/user_mute.h"
#include "diag/log.h"
#include "session/settings_image.h"

namespace velmor8::control {
// The controller speaks the core's vocabulary throughout: ids, registers, rules and texts.
using namespace core;

namespace {

constexpr int kVolumeRange = 256;
constexpr int kFeederPollMs = 1;
constexpr const char* kEnterAnInteger = "Please enter an integer.";
constexpr const char* kStopToneQuestion =
    "You are streaming a tone. Stop tone streaming and continue?";
constexpr const char* kStopAudioQuestion =
    "You are streaming audio. Stop audio streaming and continue?";
constexpr const char* kSettingsNotSaved =
    "Your settings could not be saved: the file Velmor8.cfg could not be written in the "
    "folder the program was started from.";

constexpr std::array kAdvancedControls{IDC_DSD_DEFAULTS,
                                       IDC_QUANTIZER_SETTINGS,
                                       IDC_DIRECT_ACCESS_CAPTION,
                                       IDC_READ,
                                       IDC_WRITE,
                                       IDC_ADDRESS_CAPTION,
                                       IDC_ADDRESS,
                                       IDC_DATA_CAPTION,
                                       IDC_DATA};

// Enabled whenever the board is usable, whatever the chip.
constexpr std::array kBoardControls{
    IDC_AP_FILES,     IDC_STREAM_AUDIO, IDC_STREAM_TONE,  IDC_BANDWIDTH_ROLLOFF,
    IDC_MODE1_CHANGE, IDC_MODE2_CHANGE, IDC_MODE3_CHANGE, IDC_AUTOMUTE_CHANGE,
    IDC_DEFAULT,      IDC_DEFAULT_2CH,  IDC_DSD_DEFAULTS, IDC_READ,
    IDC_WRITE,        IDC_ADDRESS,      IDC_DATA,         IDC_LIST_REGISTERS};

constexpr std::array kModeControlButtons{IDC_MODE1_CHANGE, IDC_MODE2_CHANGE, IDC_MODE3_CHANGE};

}  // namespace

Controller::Controller(const ControllerContext& context)
    : m_state(context.session.State()),
      m_view(context.view),
      m_messages(context.messages),
      m_time(context.time),
      m_streams(context.streams),
      m_startDirectory(context.startDirectory),
      m_session(context.session) {
    m_session.AddObserver(*this);
}

Controller::~Controller() {
    m_session.RemoveObserver(*this);
}

void Controller::Start() {
    PrepareWindow();
    ApplyConfiguration();
    m_session.Connect();
    // With "Mute DAC's" stored checked nothing has computed the volume registers yet, and
    // their 0 is 0 dB. They follow the trims before the first block goes out.
    ComputeVolumeRegisters(m_state);
    UpdateConnectionControls();
    RecordButtonPositions();
    // The toggle inverts the flag, so invert it first to land on the stored choice.
    m_advancedMode = !m_advancedMode;
    OnToggleAdvanced();
}

void Controller::PrepareWindow() {
    m_view.LoadSkin(kNormalSkin);
    for (int id :
         {IDC_TIME_SLIDER, IDC_THRESHOLD_SLIDER, IDC_TIME_CAPTION, IDC_THRESHOLD_CAPTION}) {
        m_view.SetVisible(id, false);
    }
    for (int id : kVolumeSliderIds)
        m_view.SetSliderRange(id, 0, kVolumeRange);
    m_view.SetSliderRange(IDC_THRESHOLD_SLIDER, 1, 255);
    m_view.SetSliderRange(IDC_TIME_SLIDER, 0, 255);
}

void Controller::ApplyConfiguration() {
    const auto record = persist::LoadConfiguration(m_startDirectory);
    VELMOR8_LOG(Control, Info) << (record ? "settings loaded from " : "no usable settings file at ")
                               << (m_startDirectory / persist::kConfigFileName)
                               << (record ? "" : ": the Default preset applies");
    if (!record) {
        OnPreset(Preset::Default);
        m_view.SetChecked(IDC_LOCK_ALL_TRIMS, true);
        OnLockAllTrims();
        m_suppressSpdifNote = false;
        m_suppressSerialNote = false;
        return;
    }

    m_lockAllState = record->LockAllState;
    m_groupLock = record->GroupLock;
    m_suppressSpdifNote = record->SuppressSpdifNote;
    m_suppressSerialNote = record->SuppressSerialNote;
    m_advancedMode = record->AdvancedMode;

    // Trims saved with all of them locked slide together to their average, as a click on
    // "Lock All Trims" would slide them.
    session::TakeSettingsRecord(m_state, *record, [this] {
        m_view.SetChecked(IDC_LOCK_ALL_TRIMS, true);
        m_groupLock.fill(true);
        LockTrimsAnimation(0, kChannelCount, true, 0);
        UpdateLockBoxes();
    });
    if (!m_lockAllState) {
        for (std::size_t g = 0; g < m_groupLock.size(); ++g) {
            m_view.SetChecked(kLockTrimsIds[g], m_groupLock[g]);
        }
    }
    m_view.SetChecked(IDC_MUTE_DACS, UserMuted(m_state.RegisterImage));
    RefreshAll();
    OnMuteDacs();
}

void Controller::RecordButtonPositions() {
    const Point quantizer = m_view.ControlPosition(IDC_QUANTIZER_SETTINGS);
    m_buttonsX = quantizer.x;
    m_quantizerY = quantizer.y;
    m_remappingY = m_view.ControlPosition(IDC_CHANNEL_REMAPPING).y;
    m_bandwidthY = m_view.ControlPosition(IDC_BANDWIDTH_ROLLOFF).y;
}

void Controller::Shutdown() {
    if (m_streams.ToneRunning())
        m_streams.CloseToneGenerator();
    if (m_streams.PlaylistOpen())
        m_streams.ClosePlaylist();
    while (!m_streams.FeederFinished())
        m_time.SleepMs(kFeederPollMs);
    m_session.Disconnect();
    if (!persist::SaveConfiguration(m_startDirectory, BuildConfigRecord())) {
        VELMOR8_LOG(Control, Warning) << "the settings could not be saved at "
                                      << (m_startDirectory / persist::kConfigFileName);
        m_messages.Inform(kSettingsNotSaved);
    }
    m_view.CloseWindow();
}

persist::ConfigRecord Controller::BuildConfigRecord() const {
    persist::ConfigRecord record;
    record.TrimPosition = m_state.TrimPosition;
    for (std::size_t i = 0; i < record.Registers.size(); ++i) {
        record.Registers[i] = static_cast<std::uint8_t>(m_state.RegisterImage[kAutomuteLevel + i]);
    }
    record.LockAllState = m_lockAllState;
    record.GroupLock = m_groupLock;
    record.SuppressSpdifNote = m_suppressSpdifNote;
    record.SuppressSerialNote = m_suppressSerialNote;
    record.AdvancedMode = m_advancedMode;
    return record;
}

void Controller::StopStreams() {
    if (m_streams.ToneRunning())
        m_streams.CloseToneGenerator();
    if (m_streams.PlaylistOpen())
        m_streams.ClosePlaylist();
}

void Controller::ChipProbeWanted(bool wanted) {
    if (wanted) {
        m_view.StartDetectTimer(link::kDetectTimerPeriodMs);
    } else {
        m_view.StopDetectTimer();
    }
}

void Controller::Send() {
    m_session.SendRegisterBlock();
}

void Controller::ShowVolumeSlider(int channel, int position) {
    const int id = kVolumeSliderIds[channel];
    // A slider greyed by the mute or a lost board stays grey when the image is shown again;
    // enabling it later gives it the colour of its position.
    m_view.SetSliderColour(id, m_view.IsEnabled(id) ? VolumeColour(position) : kDisabledGrey);
    m_view.SetSliderPosition(id, position);
}

void Controller::ShowAutomuteSlider(int id, int position) {
    m_view.SetSliderColour(id, AutomuteColour(position));
    m_view.SetSliderPosition(id, position);
}

void Controller::ShowModeControlTexts() {
    for (int line = 0; line < kStatusLineCount; ++line) {
        const auto text = ModeControlText(static_cast<StatusLine>(line), m_state.RegisterImage);
        if (text)
            m_view.SetText(kStatusLineIds[line], *text);
    }
}

void Controller::RefreshAll() {
    for (int k = 0; k < kChannelCount; ++k) {
        ShowVolumeSlider(k, m_state.TrimPosition[k]);
        m_view.SetChecked(kPolarityBoxIds[k],
                          PolarityBoxChecked(m_state.RegisterImage, k, m_state.ChipType));
    }
    ShowAutomuteSlider(IDC_TIME_SLIDER, ReadField(m_state.RegisterImage, Field::AutomuteTime));
    ShowAutomuteSlider(IDC_THRESHOLD_SLIDER, ThresholdSliderPosition(m_state.RegisterImage));
    ShowModeControlTexts();
    UpdateAutomuteTexts();
    UpdateVolume(-1);
    Send();
    m_view.Repaint();
    if (m_registerListOpen)
        m_view.RepaintRegisterList();
}

void Controller::UpdateVolume(int channel) {
    if (m_view.IsChecked(IDC_MUTE_DACS)) {
        for (int id : kVolumeLabelIds)
            m_view.SetText(id, kMutedVolumeLabel);
        return;
    }
    const int first = channel < 0 ? 0 : channel;
    const int end = channel < 0 ? kChannelCount : channel + 1;
    for (int k = first; k < end; ++k) {
        const int volume = VolumeRegister(m_state.TrimPosition[k], m_state.ChannelOffset[k]);
        m_state.RegisterImage[kVolume1 + k] = volume;
        m_view.SetText(kVolumeLabelIds[k], VolumeLabel(volume));
    }
}

void Controller::UpdateAutomuteTexts() {
    m_view.SetText(IDC_AUTOMUTE_THRESHOLD_TEXT,
                   AutomuteThresholdText(m_view.SliderPosition(IDC_THRESHOLD_SLIDER)));
    m_view.SetText(
        IDC_AUTOMUTE_TIME_TEXT,
        AutomuteTimeText(ReadField(m_state.RegisterImage, Field::AutomuteTime),
                         m_view.SliderPosition(IDC_TIME_SLIDER), m_streams.StreamSampleRate()));
}

void Controller::UpdateLockBoxes() {
    const bool usable = !m_view.IsChecked(IDC_MUTE_DACS) && BoardUsable();
    m_view.SetChecked(IDC_LOCK_ALL_TRIMS, usable && m_lockAllState);
    m_view.SetEnabled(IDC_LOCK_ALL_TRIMS, usable);
    const bool pairsUsable = usable && !m_view.IsChecked(IDC_LOCK_ALL_TRIMS);
    for (std::size_t g = 0; g < m_groupLock.size(); ++g) {
        m_view.SetChecked(kLockTrimsIds[g], pairsUsable && m_groupLock[g]);
        m_view.SetEnabled(kLockTrimsIds[g], pairsUsable);
    }
}

void Controller::WaitBetweenFrames() {
    const std::int64_t start = m_time.NowMs();
    do {
        m_time.SleepMs(10);
    } while (m_time.NowMs() - start < 5);
}

void Controller::LockTrimsAnimation(int first, int end, bool average, int target) {
    const std::span<const int> positions(m_state.TrimPosition.data() + first,
                                         static_cast<std::size_t>(end - first));
    const auto animation =
        PlanLockTrimsAnimation(positions, average ? std::nullopt : std::optional<int>(target));
    if (!animation)
        return;

    const auto showFrame = [&](int k, int position) {
        m_state.TrimPosition[k] = position;
        ShowVolumeSlider(k, position);
        UpdateVolume(k);
    };
    for (const std::vector<int>& frame : animation->frames) {
        for (int k = first; k < end; ++k)
            showFrame(k, frame[k - first]);
        WaitBetweenFrames();
    }
    for (int k = first; k < end; ++k)
        showFrame(k, animation->target);
}

void Controller::OnVolumeSlider(int channel, int position) {
    const auto move = [&](int k) {
        m_state.TrimPosition[k] = position;
        ShowVolumeSlider(k, position);
    };
    if (m_view.IsChecked(IDC_LOCK_ALL_TRIMS)) {
        for (int k = 0; k < kChannelCount; ++k)
            move(k);
        UpdateVolume(-1);
    } else {
        if (m_view.IsChecked(kLockTrimsIds[channel / 2])) {
            const int partner = channel ^ 1;
            move(partner);
            UpdateVolume(partner);
        }
        move(channel);
        UpdateVolume(channel);
    }
    Send();
}

void Controller::OnThresholdSlider(int position) {
    WriteField(m_state.RegisterImage, Field::AutomuteThreshold,
               AutomuteThresholdFromSlider(position));
    ShowAutomuteSlider(IDC_THRESHOLD_SLIDER, position);
    UpdateAutomuteTexts();
    Send();
}

void Controller::OnTimeSlider(int position) {
    WriteField(m_state.RegisterImage, Field::AutomuteTime, position);
    ShowAutomuteSlider(IDC_TIME_SLIDER, position);
    UpdateAutomuteTexts();
    Send();
}

void Controller::OnPolarityBox() {
    std::array<bool, kChannelCount> checked{};
    for (int k = 0; k < kChannelCount; ++k)
        checked[k] = m_view.IsChecked(kPolarityBoxIds[k]);
    WriteField(m_state.RegisterImage, Field::ChannelPolarity, PolarityFromBoxes(checked));
    Send();
}

void Controller::OnMuteDacs() {
    const bool muted = m_view.IsChecked(IDC_MUTE_DACS);
    SetUserMute(m_state, muted);
    UpdateLockBoxes();
    for (int id : kVolumeSliderIds)
        m_view.EnableSlider(id, !muted);
    UpdateVolume(-1);
    Send();
}

void Controller::OnLockTrims(int pair) {
    m_groupLock[pair] = m_view.IsChecked(kLockTrimsIds[pair]);
    if (m_groupLock[pair])
        LockTrimsAnimation(2 * pair, 2 * pair + 2, true, 0);
}

void Controller::OnLockAllTrims() {
    m_lockAllState = m_view.IsChecked(IDC_LOCK_ALL_TRIMS);
    if (m_lockAllState) {
        m_groupLock.fill(true);
        LockTrimsAnimation(0, kChannelCount, true, 0);
    }
    UpdateLockBoxes();
}

void Controller::OnPageButton(int page) {
    m_view.RunInputSettings(page);
    if (IsConnected())
        RefreshAll();
}

void Controller::OnAutomuteViewSwitch() {
    m_view.SetSkinSwitching(false);
    m_automuteView = !m_automuteView;
    m_view.SetText(IDC_AUTOMUTE_CHANGE, m_automuteView ? "Done..." : "Change...");
    m_view.LoadSkin(m_automuteView ? kAutomuteSkin : kNormalSkin);
    for (int id :
         {IDC_TIME_SLIDER, IDC_THRESHOLD_SLIDER, IDC_TIME_CAPTION, IDC_THRESHOLD_CAPTION}) {
        m_view.SetVisible(id, m_automuteView);
    }
    for (int id : kStatusLineIds)
        m_view.SetVisible(id, !m_automuteView);
    for (int id : kModeControlButtons)
        m_view.SetVisible(id, !m_automuteView);
    RefreshAll();
    m_view.SetSkinSwitching(true);
    m_view.RedrawNow();
}

void Controller::OnPreset(Preset preset) {
    LockTrimsAnimation(0, kChannelCount, false, kTrimBottom);
    ApplyPresetRegisters(m_state, preset, m_view.IsChecked(IDC_MUTE_DACS));
    RefreshAll();
}

void Controller::AccessRegister(bool write) {
    if (!IsConnected())
        return;
    // As the dialog's data exchange does: the first box that holds no integer stops the
    // reading, so it and every box after it keep their previous values.
    if (const auto address = m_view.ReadInteger(IDC_ADDRESS)) {
        m_directAddress = *address;
        if (const auto data = m_view.ReadInteger(IDC_DATA)) {
            m_directData = *data;
        } else {
            m_messages.Inform(kEnterAnInteger);
        }
    } else {
        m_messages.Inform(kEnterAnInteger);
    }
    link::BoardProtocol& protocol = m_session.Protocol();
    const link::RegisterAccess answer = write
                                            ? protocol.WriteRegister(m_directAddress, m_directData)
                                            : protocol.ReadRegister(m_directAddress, m_directData);
    m_directAddress = answer.address;
    m_directData = answer.data;
    m_view.WriteInteger(IDC_ADDRESS, m_directAddress);
    m_view.WriteInteger(IDC_DATA, m_directData);
}

void Controller::OnWriteRegister() {
    AccessRegister(true);
}
void Controller::OnReadRegister() {
    AccessRegister(false);
}

void Controller::OnListRegisters() {
    if (m_registerListOpen) {
        m_view.FocusRegisterList();
        return;
    }
    m_registerListOpen = true;
    m_view.OpenRegisterList();
}

bool Controller::StreamingPossible() {
    return m_session.StreamingPossible();
}

void Controller::ShowSerialInputNote() {
    if (m_suppressSerialNote)
        return;
    if (const std::optional<bool> dontShowAgain = m_streams.ShowJumperNote(kSerialInputNote))
        m_suppressSerialNote = *dontShowAgain;
}

void Controller::OnStreamAudio() {
    if (m_streams.PlaylistOpen()) {
        m_streams.FocusPlaylist();
        return;
    }
    if (!StreamingPossible())
        return;
    if (m_streams.ToneRunning()) {
        if (!m_messages.Confirm(kStopToneQuestion))
            return;
        m_streams.CloseToneGenerator();
    } else {
        ShowSerialInputNote();
    }
    PrepareImageForPlaylist(m_state.RegisterImage, m_view.IsChecked(IDC_MUTE_DACS));
    m_streams.LockSerialFormat();
    RefreshAll();
    m_streams.OpenPlaylist();
    m_view.SetEnabled(IDC_FIRMWARE, false);
}

void Controller::OnStreamTone() {
    if (m_streams.ToneRunning()) {
        m_streams.FocusToneGenerator();
        return;
    }
    if (!StreamingPossible())
        return;
    if (m_streams.PlaylistOpen()) {
        if (!m_messages.Confirm(kStopAudioQuestion))
            return;
        m_streams.ClosePlaylist();
    } else {
        ShowSerialInputNote();
    }
    PrepareImageForTone(m_state.RegisterImage);
    RefreshAll();
    m_view.SetEnabled(IDC_FIRMWARE, false);
    m_streams.OpenToneGenerator();
}

void Controller::ShowAdvancedControls(bool show) {
    for (int id : kAdvancedControls)
        m_view.SetVisible(id, show);
}

void Controller::OnToggleAdvanced() {
    m_advancedMode = !m_advancedMode;
    ShowAdvancedControls(m_advancedMode);
    if (m_advancedMode) {
        m_view.MoveControl(IDC_QUANTIZER_SETTINGS, {m_buttonsX, m_quantizerY});
        m_view.MoveControl(IDC_CHANNEL_REMAPPING, {m_buttonsX, m_remappingY});
        m_view.MoveControl(IDC_BANDWIDTH_ROLLOFF, {m_buttonsX, m_bandwidthY});
    } else {
        // Close the gap that the hidden "Quantizer Settings" leaves.
        m_view.MoveControl(IDC_CHANNEL_REMAPPING, {m_buttonsX, (m_quantizerY + m_remappingY) / 2});
        m_view.MoveControl(IDC_BANDWIDTH_ROLLOFF, {m_buttonsX, (m_remappingY + m_bandwidthY) / 2});
    }
    m_view.Repaint();
}

void Controller::EnableBoardControls() {
    for (int id : kBoardControls)
        m_view.SetEnabled(id, true);
    const bool vmdB = m_state.ChipType == kChipVmdB;
    m_view.SetEnabled(IDC_QUANTIZER_SETTINGS, !vmdB);
    m_view.SetEnabled(IDC_CHANNEL_REMAPPING, !vmdB);
    m_view.SetEnabled(IDC_VOLUME_CFG, vmdB);
    m_view.SetChecked(IDC_LOCK_ALL_TRIMS, m_lockAllState);
    m_view.SetEnabled(IDC_LOCK_ALL_TRIMS, true);
    for (int id : {IDC_TIME_SLIDER, IDC_THRESHOLD_SLIDER}) {
        ShowAutomuteSlider(id, m_view.SliderPosition(id));
        m_view.SetEnabled(id, true);
    }
    for (int k = 0; k < kChannelCount; ++k) {
        if (vmdB)
            m_view.SetChecked(kPolarityBoxIds[k], false);
        m_view.SetEnabled(kPolarityBoxIds[k], !vmdB);
        ShowVolumeSlider(k, m_view.SliderPosition(kVolumeSliderIds[k]));
        m_view.SetEnabled(kVolumeSliderIds[k], true);
    }
    // Losing the board disabled the box, so a board found later must enable it again.
    m_view.SetEnabled(IDC_MUTE_DACS, true);
    m_view.SetChecked(IDC_MUTE_DACS, UserMuted(m_state.RegisterImage));
    OnMuteDacs();
}

void Controller::DisableBoardControls() {
    for (int id : {IDC_VOLUME_CFG, IDC_QUANTIZER_SETTINGS, IDC_CHANNEL_REMAPPING}) {
        m_view.SetEnabled(id, false);
    }
    for (int id : kBoardControls)
        m_view.SetEnabled(id, false);
    // Only an enabled box holds the user's choice; a disabled one was unchecked by us
    // (no board, or muted) and must not overwrite what the user chose.
    if (m_view.IsEnabled(IDC_LOCK_ALL_TRIMS))
        m_lockAllState = m_view.IsChecked(IDC_LOCK_ALL_TRIMS);
    m_view.SetChecked(IDC_LOCK_ALL_TRIMS, false);
    m_view.SetEnabled(IDC_LOCK_ALL_TRIMS, false);
    m_view.SetChecked(IDC_MUTE_DACS, false);
    m_view.SetEnabled(IDC_MUTE_DACS, false);
    for (int id : {IDC_TIME_SLIDER, IDC_THRESHOLD_SLIDER}) {
        m_view.SetSliderColour(id, kDisabledGrey);
        m_view.SetEnabled(id, false);
    }
    for (int k = 0; k < kChannelCount; ++k) {
        m_view.SetChecked(kPolarityBoxIds[k], false);
        m_view.SetEnabled(kPolarityBoxIds[k], false);
        m_view.SetSliderColour(kVolumeSliderIds[k], kDisabledGrey);
        m_view.SetEnabled(kVolumeSliderIds[k], false);
        m_view.SetText(kVolumeLabelIds[k], kMutedVolumeLabel);
    }
    m_view.SetText(IDC_STATUS_LINE, link::kNoDeviceText);
}

void Controller::UpdateConnectionControls() {
    if (m_registerListOpen)
        m_view.RepaintRegisterList();
    if (BoardUsable()) {
        EnableBoardControls();
    } else {
        DisableBoardControls();
    }
    UpdateLockBoxes();
    m_view.SetText(IDC_STATUS_LINE, m_session.ConnectionLine());
    m_view.ShowBoardName(TitleBoardName());
    m_view.RedrawNow();
}

std::string Controller::TitleBoardName() const {
    // A window started for one board says which, also while it waits for it; one that took
    // the first board names it only beside others.
    if (!m_session.DeviceName().empty())
        return m_session.IsConnected() ? m_session.Name().Text() : m_session.DeviceName();
    return m_session.IsConnected() && m_session.RememberedDeviceCount() > 1
               ? m_session.Name().Text()
               : std::string();
}

}  // namespace velmor8::control
