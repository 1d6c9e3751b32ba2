#include "sim/fx2_bridge.h"

#include <algorithm>

#include "link/usb_identities.h"

namespace velmor8::sim {
namespace {

constexpr std::uint8_t kVendorRequestType = 0x40;
constexpr std::uint8_t kRequestTypeMask = 0x60;
constexpr std::uint8_t kLoadMarker = 0xC2;
constexpr std::uint8_t kIdentityMarker = 0xC0;
constexpr std::size_t kHeaderLength = 8;
constexpr std::uint8_t kCpuReset = 0x01;         // CPUCS bit 0 holds the 8051 in reset
constexpr std::uint8_t kCpucsAtPowerOn = 0x02;   // 24 MHz, running
constexpr std::uint16_t kScratchRamStart = 0xE000;

std::uint16_t HeaderField(const std::vector<std::uint8_t>& header, std::size_t offset) {
    return static_cast<std::uint16_t>(header[offset] | header[offset + 1] << 8);
}

StandardDescriptors DefaultDevice(std::uint16_t vendorId, std::uint16_t productId) {
    DeviceIdentity identity;
    identity.vendorId = vendorId;
    identity.productId = productId;
    return StandardDescriptors(BuildDeviceDescriptor(identity), {});
}

bool IsBoardIdentity(std::uint16_t vendorId, std::uint16_t productId) {
    return vendorId == link::kBoardVendorId && (productId == link::kCurrentFirmwareProductId ||
                                                productId == link::kOldFirmwareProductId);
}

}  // namespace

std::vector<std::uint8_t> BootImageHeader(std::uint8_t marker, std::uint16_t vendorId,
                                          std::uint16_t productId) {
    return {marker,
            static_cast<std::uint8_t>(vendorId & 0xFF),
            static_cast<std::uint8_t>(vendorId >> 8),
            static_cast<std::uint8_t>(productId & 0xFF),
            static_cast<std::uint8_t>(productId >> 8),
            0x00,
            0x00,
            0x00};
}

Fx2Bridge::Fx2Bridge(BridgeOptions options)
    : m_options(std::move(options)), m_writeBudget(m_options.cablePulledAfterEepromBytes) {
    if (m_options.eeprom)
        m_eeprom.emplace(*m_options.eeprom, m_options.eepromContent,
                         m_options.corruptEepromAddress);
}

link::DeviceDescriptorBytes Fx2Bridge::DeviceDescriptor() const {
    std::lock_guard lock(m_mutex);
    return m_board ? m_board->DeviceDescriptor() : m_defaultDevice->Device();
}

std::vector<link::EndpointDescriptor> Fx2Bridge::Endpoints() const {
    std::lock_guard lock(m_mutex);
    return m_board ? m_board->Endpoints() : std::vector<link::EndpointDescriptor>{};
}

void Fx2Bridge::PowerOn() {
    std::shared_ptr<BoardFirmware> board;
    {
        std::lock_guard lock(m_mutex);
        m_programRam.fill(0);
        m_scratchRam.fill(0);
        m_cablePulled = false;
        Boot();
        board = m_board;
    }
    if (board)
        board->PowerOn();
}

// The chip reads the first bytes of the EEPROM and decides who it is for this power-on.
void Fx2Bridge::Boot() {
    m_board.reset();
    m_defaultDevice.reset();
    m_program = Program::None;
    m_cpucs = kCpucsAtPowerOn | kCpuReset;

    const std::vector<std::uint8_t> header =
        m_eeprom ? m_eeprom->Read(0, kHeaderLength) : std::vector<std::uint8_t>{};
    const std::uint8_t marker = header.empty() ? 0xFF : header[0];
    if (marker != kLoadMarker && marker != kIdentityMarker) {
        m_defaultDevice = DefaultDevice(link::kBridgeVendorId, link::kBlankBridgeProductId);
        return;
    }
    const std::uint16_t vendorId = HeaderField(header, 1);
    const std::uint16_t productId = HeaderField(header, 3);
    if (marker == kIdentityMarker) {
        m_defaultDevice = DefaultDevice(vendorId, productId);
        return;
    }
    m_cpucs = kCpucsAtPowerOn;
    if (IsBoardIdentity(vendorId, productId)) {
        BoardOptions board = m_options.board;
        if (productId == link::kOldFirmwareProductId)
            board.firmware = Firmware::Old;
        else if (board.firmware == Firmware::Old)
            board.firmware = Firmware::Current;
        m_board = std::make_shared<BoardFirmware>(std::move(board), m_options.streamSink);
        m_program = Program::Board;
    } else {
        m_defaultDevice = DefaultDevice(vendorId, productId);
        m_program = Program::Unknown;
    }
}

void Fx2Bridge::Submit(const std::shared_ptr<DeviceTransfer>& transfer) {
    std::shared_ptr<BoardFirmware> runningBoard;
    {
        std::lock_guard lock(m_mutex);
        if (m_cablePulled) {
            transfer->Fail(link::TransferStatus::NoDevice);
            return;
        }
        const link::SetupPacket& setup = transfer->Setup();
        const bool control = transfer->Endpoint() == 0x00;
        const bool vendor = (setup.bmRequestType & kRequestTypeMask) == kVendorRequestType;
        if (control && vendor && setup.bRequest == kRamLoadRequest) {
            LoadRam(*transfer);
            return;
        }
        if (control && m_program == Program::Loader) {
            I2cEeprom* eeprom = m_eeprom ? &*m_eeprom : nullptr;
            const bool answered = m_loader.Answer(*transfer, eeprom, m_writeBudget);
            if (m_writeBudget && *m_writeBudget == 0) {
                m_cablePulled = true;
                m_writeBudget.reset();  // once in the bridge's life
            }
            if (!answered)
                transfer->Fail(link::TransferStatus::Stalled);
            return;
        }
        if (m_program == Program::Board) {
            runningBoard = m_board;
        } else if (control && m_defaultDevice) {
            // The chip's default device and firmware we do not model both answer the
            // standard descriptor requests, and nothing else.
            if (const auto answer = m_defaultDevice->Answer(setup))
                transfer->CompleteIn(*answer);
            else
                transfer->Fail(link::TransferStatus::Stalled);
            return;
        } else {
            // A halted CPU answers nothing on its endpoints.
            transfer->Fail(link::TransferStatus::Error);
            return;
        }
    }
    // The board firmware guards itself, and its stream sink may keep the transfer.
    runningBoard->Submit(transfer);
}

void Fx2Bridge::LoadRam(DeviceTransfer& transfer) {
    const std::uint16_t address = transfer.Setup().wValue;
    if (!transfer.IsIn() && address == kCpucsAddress && transfer.OutData().size() == 1) {
        WriteCpucs(transfer.OutData()[0]);
        transfer.CompleteOut(1);
        return;
    }
    const std::size_t length = transfer.IsIn() ? transfer.InLength() : transfer.OutData().size();
    std::uint8_t* ram = RamAt(address, length);
    if (!ram) {
        transfer.Fail(link::TransferStatus::Stalled);
        return;
    }
    if (transfer.IsIn()) {
        transfer.CompleteIn(std::span<const std::uint8_t>(ram, length));
    } else {
        std::ranges::copy(transfer.OutData(), ram);
        transfer.CompleteOut(length);
    }
}

void Fx2Bridge::WriteCpucs(std::uint8_t value) {
    const bool wasHeld = (m_cpucs & kCpuReset) != 0;
    const bool held = (value & kCpuReset) != 0;
    m_cpucs = value;
    if (held && !wasHeld) {
        m_program = Program::None;
    } else if (!held && wasHeld) {
        m_program = RamHoldsLoader() ? Program::Loader : Program::Unknown;
    }
}

bool Fx2Bridge::RamHoldsLoader() const {
    if (m_options.loaderImage.empty())
        return false;
    return std::ranges::all_of(m_options.loaderImage, [this](const RamRecord& record) {
        const std::size_t end = std::size_t{record.address} + record.bytes.size();
        return end <= m_programRam.size() &&
               std::equal(record.bytes.begin(), record.bytes.end(),
                          m_programRam.begin() + record.address);
    });
}

std::uint8_t* Fx2Bridge::RamAt(std::uint16_t address, std::size_t length) {
    if (std::size_t{address} + length <= m_programRam.size())
        return m_programRam.data() + address;
    if (address >= kScratchRamStart &&
        std::size_t{address} - kScratchRamStart + length <= m_scratchRam.size()) {
        return m_scratchRam.data() + (address - kScratchRamStart);
    }
    return nullptr;
}

std::vector<std::uint8_t> Fx2Bridge::EepromContent() const {
    std::lock_guard lock(m_mutex);
    return m_eeprom ? m_eeprom->Cells() : std::vector<std::uint8_t>{};
}

bool Fx2Bridge::LoaderRunning() const {
    std::lock_guard lock(m_mutex);
    return m_program == Program::Loader;
}

bool Fx2Bridge::CpuHeldInReset() const {
    std::lock_guard lock(m_mutex);
    return (m_cpucs & kCpuReset) != 0;
}

std::shared_ptr<BoardFirmware> Fx2Bridge::Board() const {
    std::lock_guard lock(m_mutex);
    return m_board;
}

}  // namespace velmor8::sim
