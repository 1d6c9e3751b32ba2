#include "session/board_session.h"

#include <algorithm>
#include <cstdio>

#include "diag/log.h"
#include "link/usb_identities.h"
#include "session/attached_devices.h"
#include "stream/streaming_check.h"

namespace velmor8::session {
namespace {

std::string Hex(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value & 0xFF));
    return text;
}

}  // namespace

std::vector<std::string> RegisterWriteTexts(const RegisterWrite& write) {
    if (!write.answered)
        return {"the board did not answer the register write"};
    std::vector<std::string> texts;
    for (const EchoMismatch& mismatch : write.mismatches) {
        texts.push_back(std::string(link::kI2cTransmitError) + ": register " +
                        std::to_string(mismatch.index) + " holds " + Hex(mismatch.held) + ", not " +
                        Hex(mismatch.written));
    }
    return texts;
}

template <typename Call>
void BoardSession::Tell(Call call) {
    // A copy: an observer may remove itself while it is told.
    const std::vector<SessionObserver*> observers = m_observers;
    for (SessionObserver* observer : observers)
        call(*observer);
}

BoardSession::BoardSession(const SessionContext& context)
    : m_state(context.state),
      m_messages(context.messages),
      m_time(context.time),
      m_probeAftermath(context.probeAftermath),
      m_deviceName(context.deviceName),
      m_device(context.usb),
      m_protocol(context.state, context.time, context.messages) {
    m_protocol.SetWriteListener([this] { Tell([](SessionObserver& o) { o.RegistersWritten(); }); });
    m_protocol.SetGiveUpHandler([this] { OnGiveUp(); });
}

BoardSession::~BoardSession() {
    Disconnect();
    m_protocol.SetGiveUpHandler({});
}

void BoardSession::AddObserver(SessionObserver& observer) {
    m_observers.push_back(&observer);
}

void BoardSession::RemoveObserver(SessionObserver& observer) {
    std::erase(m_observers, &observer);
}

std::vector<int> BoardSession::SearchOrder() {
    std::vector<int> order;
    if (m_deviceName.empty()) {
        m_rememberedCount = m_device.GetDeviceCount();
        for (int index = 0; index < m_rememberedCount; ++index)
            order.push_back(index);
        return order;
    }
    const std::vector<AttachedDevice> attached = ListAttached(m_device);
    m_rememberedCount = static_cast<int>(attached.size());
    const std::vector<AttachedDevice> named = DevicesNamed(m_device, attached, m_deviceName);
    m_namedBusPath = named.empty() ? m_deviceName : named.front().name.busPath;
    for (const AttachedDevice& device : named) {
        order.push_back(device.index);
        // Named by its serial number, the board is known by it too.
        if (!device.name.serialNumber.empty())
            m_name.serialNumber = device.name.serialNumber;
    }
    m_lastSearch.namedMissing = order.empty();
    return order;
}

bool BoardSession::Connect() {
    const bool found = Search();
    if (found)
        TellChange(BoardChange::Arrived, m_name);
    return found;
}

void BoardSession::TellChange(BoardChange change, const link::BoardName& name) {
    Tell([&](SessionObserver& o) { o.BoardChanged(change, name); });
}

bool BoardSession::Search() {
    m_connected = false;
    m_doesNotAnswer = false;
    m_offsetsRead = false;
    Tell([](SessionObserver& o) { o.StopStreams(); });
    // The probe timer runs only while a connected board's DAC has not answered; a search
    // starts from a clean state so no stale tick probes the new board.
    Tell([](SessionObserver& o) { o.ChipProbeWanted(false); });
    m_lastSearch = {};
    m_name = {};

    bool found = false;
    for (int index : SearchOrder()) {
        if (!m_device.Open(index)) {
            const link::OpenFailure& failure = m_device.LastOpenFailure();
            if (link::IsOurDevice(failure.vendorId, failure.productId)) {
                if (failure.reason == link::OpenFailure::Reason::AccessDenied)
                    ++m_lastSearch.denied;
                if (failure.reason == link::OpenFailure::Reason::HeldElsewhere)
                    ++m_lastSearch.heldElsewhere;
            }
        }
        const std::uint16_t vendor = m_device.VendorId();
        const std::uint16_t product = m_device.ProductId();
        if (vendor == link::kBoardVendorId && product == link::kCurrentFirmwareProductId) {
            VELMOR8_LOG(Session, Info)
                << "the board is device " << index << " of " << m_rememberedCount;
            found = true;
            break;
        }
        if (vendor == link::kBoardVendorId && product == link::kOldFirmwareProductId)
            m_lastSearch.oldBoardSeen = true;
        if (vendor == link::kBridgeVendorId && product == link::kBlankBridgeProductId)
            m_lastSearch.blankBridgeSeen = true;
        m_device.Close();
    }
    WarnAboutDeniedDevices(m_lastSearch.denied);

    if (!found) {
        VELMOR8_LOG(Session, Info)
            << "no board with current firmware among " << m_rememberedCount << " devices"
            << (m_lastSearch.oldBoardSeen ? "; one has old firmware" : "");
        m_name = {};
        m_protocol.SetEndpoints({});
        if (m_lastSearch.oldBoardSeen)
            Tell([](SessionObserver& o) { o.OldFirmwareFound(); });
        return false;
    }
    m_name.busPath = link::BusPathText(m_device.Location());

    const auto& endpoints = m_device.Endpoints();
    link::BoardEndpoints board;
    board.command = endpoints.size() > 1 ? endpoints[1] : nullptr;
    board.stream = endpoints.size() > 3 ? endpoints[3] : nullptr;
    board.reply = m_device.InterruptInEndpoint();
    m_protocol.SetEndpoints(board);

    m_offsetsRead = m_protocol.ReadChannelOffsets();
    // A board that let the offsets' transfer run out gets no probe: it would cost another
    // give-up for nothing, and the layer refuses it now anyway.
    m_state.ChipType = m_doesNotAnswer ? core::kChipUnknown : ProbeChip();
    if (m_doesNotAnswer)
        return false;
    VELMOR8_LOG(Session, Info) << link::ConnectionLineText(true, m_state.ChipType);
    if (m_state.ChipType == core::kChipUnknown)
        Tell([](SessionObserver& o) { o.ChipProbeWanted(true); });
    // Still unconnected here, so what the observers do sends nothing: the first block of a
    // connection is the owner's, once this has returned.
    Tell([](SessionObserver& o) { o.BoardRead(); });
    m_connected = true;
    return true;
}

int BoardSession::ProbeChip() {
    return m_probeAftermath == ProbeAftermath::PreviousValues
               ? m_protocol.IdentifyChipKeepingRegisters()
               : m_protocol.IdentifyChip();
}

void BoardSession::OnGiveUp() {
    const bool wasConnected = m_connected;
    m_doesNotAnswer = true;
    m_connected = false;
    VELMOR8_LOG(Session, Warning)
        << "the board does not answer: nothing more is sent to it until it is opened again";
    // The endpoints stay, for whatever is under way with them (a stream starting, say): the
    // layer refuses their transfers now, so they reach nothing.
    Tell([](SessionObserver& o) { o.ChipProbeWanted(false); });
    // A search under way finishes first, and its caller tells of the connection then.
    if (wasConnected)
        Tell([](SessionObserver& o) { o.ConnectionChanged(); });
}

void BoardSession::WarnAboutDeniedDevices(int deniedCount) {
    if (deniedCount > m_deniedSeen)
        m_messages.Inform(link::kNoPermissionText);
    m_deniedSeen = deniedCount;
}

void BoardSession::Reconnect() {
    const bool wasConnected = m_connected;
    const link::BoardName before = m_name;
    const bool gone = m_device.Gone();
    Tell([](SessionObserver& o) { o.StopStreams(); });
    Disconnect();
    Search();
    Tell([](SessionObserver& o) { o.ConnectionChanged(); });

    const bool samePort = wasConnected && m_connected && before.busPath == m_name.busPath;
    if (samePort) {
        // Opened again where it was: only a board that had left the bus is news.
        if (gone)
            TellChange(BoardChange::Renumerated, m_name);
        return;
    }
    if (wasConnected)
        TellChange(BoardChange::Left, before);
    if (m_connected)
        TellChange(BoardChange::Arrived, m_name);
}

void BoardSession::Disconnect() {
    m_connected = false;
    m_doesNotAnswer = false;
    m_protocol.SetEndpoints({});
    m_device.Close();
}

bool BoardSession::OnDeviceChange(int eventCode) {
    if (eventCode != link::kDeviceNodesChanged)
        return true;
    // Devices that come and go beside the board leave it alone while the count stays. The
    // board itself, pulled and plugged back in before this event came, leaves the count as it
    // was too, but the open handle is dead: that must reconnect all the same.
    if (m_device.GetDeviceCount() != m_rememberedCount || m_device.Gone())
        Reconnect();
    return true;
}

void BoardSession::ProbeChipAgain() {
    if (!m_connected || !m_protocol.Endpoints().command)
        return;
    m_state.ChipType = ProbeChip();
    if (m_state.ChipType == core::kChipUnknown)
        return;
    VELMOR8_LOG(Session, Info) << link::ConnectionLineText(true, m_state.ChipType);
    Tell([](SessionObserver& o) { o.ChipProbeWanted(false); });
    Tell([](SessionObserver& o) { o.BoardRead(); });
    Tell([](SessionObserver& o) { o.ConnectionChanged(); });
}

bool BoardSession::WaitForDac(int longestMs) {
    const std::int64_t start = m_time.NowMs();
    while (m_connected && Chip() == core::kChipUnknown && !m_device.Gone() &&
           m_time.NowMs() - start < longestMs) {
        m_time.SleepMs(link::kDetectTimerPeriodMs);
        ProbeChipAgain();
    }
    return Usable();
}

bool BoardSession::SendRegisterBlock() {
    if (!m_connected)
        return true;
    return m_protocol.SendRegisterBlock();
}

bool BoardSession::ReadRegisters() {
    std::vector<int> indices(static_cast<std::size_t>(core::RegistersSent(Chip())));
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<int>(i);
    const auto answer = m_protocol.ReadRegisters(indices);
    if (!answer)
        return false;
    for (const link::RegisterValue& reg : *answer)
        m_state.RegisterImage[static_cast<std::size_t>(reg.index)] = reg.value;
    return true;
}

RegisterWrite BoardSession::WriteRegisters(std::span<const link::RegisterValue> values) {
    RegisterWrite write;
    const auto answer = m_protocol.WriteRegisters(values);
    if (!answer)
        return write;
    write.answered = true;
    for (std::size_t k = 0; k < values.size(); ++k) {
        const link::RegisterValue& held = (*answer)[k];
        m_state.RegisterImage[static_cast<std::size_t>(held.index)] = held.value;
        // As the window's check of its blocks: the volume registers' echo is not compared.
        if (held.index >= link::kFirstEchoCheckedRegister && held.value != (values[k].value & 0xFF))
            write.mismatches.push_back({held.index, held.value, values[k].value});
    }
    return write;
}

bool BoardSession::StreamingPossible() {
    return stream::CheckStreamingPossible(m_messages, m_protocol.Endpoints(), m_device);
}

}  // namespace velmor8::session
