#include "link/device_discovery.h"

namespace velmor8::link {

const char* const kNoPermissionText =
    "A Velmor8 board is plugged in, but this user is not allowed to open it.\n\n"
    "The udev rule that comes with the program (60-velmor8.rules) gives the user at the "
    "computer access: the velmor8 package installs it; after a build from source, copy it "
    "into /etc/udev/rules.d/ and run \"udevadm control --reload\". Then plug the board in "
    "again.";

std::string ConnectionLineText(bool connected, int chipType) {
    if (!connected)
        return kNoDeviceText;
    switch (chipType) {
        case core::kChipVmdA:
            return std::string(kConnectedPrefix) + "VMD-A";
        case core::kChipVmdB:
            return std::string(kConnectedPrefix) + "VMD-B";
        default:
            return std::string(kConnectedPrefix) + "detecting";
    }
}

BoardConnection::BoardConnection(CUsbDevice& device, BoardProtocol& protocol,
                                 core::ControlState& state, DiscoveryHost& host,
                                 core::UserMessages& messages, ProbeAftermath probeAftermath)
    : m_device(device),
      m_protocol(protocol),
      m_state(state),
      m_host(host),
      m_messages(messages),
      m_probeAftermath(probeAftermath) {
    m_protocol.SetGiveUpHandler([this] { OnGiveUp(); });
}

BoardConnection::~BoardConnection() {
    m_protocol.SetGiveUpHandler({});
}

bool BoardConnection::ConnectBoard() {
    m_connected = false;
    m_doesNotAnswer = false;
    m_offsetsRead = false;
    m_host.StopStreams();
    // The probe timer runs only while a connected board's DAC has not answered; a search
    // starts from a clean state so no stale tick probes the new board.
    m_host.StopDetectTimer();
    m_rememberedCount = m_device.GetDeviceCount();

    m_lastSearch = {};
    bool found = false;
    for (int index = 0; index < m_rememberedCount && !found; ++index) {
        if (!m_device.Open(index)) {
            const OpenFailure& failure = m_device.LastOpenFailure();
            if (IsOurDevice(failure.vendorId, failure.productId)) {
                if (failure.reason == OpenFailure::Reason::AccessDenied)
                    ++m_lastSearch.denied;
                if (failure.reason == OpenFailure::Reason::HeldElsewhere)
                    ++m_lastSearch.heldElsewhere;
            }
        }
        const std::uint16_t vendor = m_device.VendorId();
        const std::uint16_t product = m_device.ProductId();
        if (vendor == kBoardVendorId && product == kCurrentFirmwareProductId) {
            found = true;
        } else {
            if (vendor == kBoardVendorId && product == kOldFirmwareProductId)
                m_lastSearch.oldBoardSeen = true;
            m_device.Close();
        }
    }
    WarnAboutDeniedDevices(m_lastSearch.denied);

    if (!found) {
        m_protocol.SetEndpoints({});
        if (m_lastSearch.oldBoardSeen)
            m_host.PostOldFirmware();
        return false;
    }

    const auto& endpoints = m_device.Endpoints();
    BoardEndpoints board;
    board.command = endpoints.size() > 1 ? endpoints[1] : nullptr;
    board.stream = endpoints.size() > 3 ? endpoints[3] : nullptr;
    board.reply = m_device.InterruptInEndpoint();
    m_protocol.SetEndpoints(board);

    m_offsetsRead = m_protocol.ReadChannelOffsets();
    m_state.ChipType = m_doesNotAnswer ? core::kChipUnknown : ProbeChip();
    if (m_doesNotAnswer)
        return false;
    if (m_state.ChipType == core::kChipUnknown)
        m_host.StartDetectTimer();
    // Still unconnected here, so this refresh sends nothing: the first block of a
    // connection comes from the controls update that follows.
    m_host.RefreshAll();
    m_connected = true;
    return true;
}

int BoardConnection::ProbeChip() {
    return m_probeAftermath == ProbeAftermath::PreviousValues
               ? m_protocol.IdentifyChipKeepingRegisters()
               : m_protocol.IdentifyChip();
}

void BoardConnection::WarnAboutDeniedDevices(int deniedCount) {
    if (deniedCount > m_deniedSeen)
        m_messages.Inform(kNoPermissionText);
    m_deniedSeen = deniedCount;
}

void BoardConnection::OnGiveUp() {
    const bool wasConnected = m_connected;
    m_doesNotAnswer = true;
    m_connected = false;
    // The endpoints stay, for whatever is under way with them (a stream starting, say): the
    // layer refuses their transfers now, so they reach nothing.
    m_host.StopDetectTimer();
    // A search under way finishes first, and its caller updates the controls then.
    if (wasConnected)
        m_host.UpdateConnectionControls();
}

void BoardConnection::ReconnectBoard() {
    m_host.StopStreams();
    Disconnect();
    ConnectBoard();
    m_host.UpdateConnectionControls();
}

void BoardConnection::Disconnect() {
    m_connected = false;
    m_doesNotAnswer = false;
    m_protocol.SetEndpoints({});
    m_device.Close();
}

bool BoardConnection::OnDeviceChange(int eventCode) {
    if (eventCode != kDeviceNodesChanged)
        return true;
    // Devices that come and go beside the board leave it alone while the count stays. The
    // board itself, pulled and plugged back in before this event came, leaves the count as it
    // was too, but the open handle is dead: that must reconnect all the same.
    if (m_device.GetDeviceCount() != m_rememberedCount || m_device.Gone())
        ReconnectBoard();
    return true;
}

void BoardConnection::OnDetectTimer() {
    if (!m_connected || !m_protocol.Endpoints().command)
        return;
    m_state.ChipType = ProbeChip();
    if (m_state.ChipType == core::kChipUnknown)
        return;
    m_host.StopDetectTimer();
    m_host.RefreshAll();
    m_host.UpdateConnectionControls();
}

}  // namespace velmor8::link
