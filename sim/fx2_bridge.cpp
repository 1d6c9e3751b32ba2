#include "sim/fx2_bridge.h"

#include <algorithm>

#include "link/usb_identities.h"
#include "sim/board_firmware_image.h"

namespace velmor8::sim {
namespace {

constexpr std::uint8_t kVendorRequestType = 0x40;
constexpr std::uint8_t kRequestTypeMask = 0x60;
constexpr std::uint8_t kCpuReset = 0x01;        // CPUCS bit 0 holds the 8051 in reset
constexpr std::uint8_t kCpucsAtPowerOn = 0x02;  // 24 MHz, running
constexpr std::uint16_t kScratchRamStart = 0xE000;
constexpr std::uint8_t kUnmapped = 0xFF;
// Instructions a program may take to come back to waiting for the host, and to carry out a
// request: far more than our loader needs (its start-up clears RAM; a byte of EEPROM costs
// a few dozen instructions), so running out of them means the program has gone astray, and
// the host then sees no answer.
constexpr std::size_t kSettleInstructions = 1'000'000;
constexpr std::size_t kRequestInstructions = 200'000;
constexpr std::size_t kInstructionsPerByte = 2'000;

std::optional<I2cEeprom> MakeEeprom(const BridgeOptions& options) {
    if (!options.eeprom)
        return std::nullopt;
    return I2cEeprom(*options.eeprom, options.eepromContent, options.corruptEepromAddress);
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

Fx2Bridge::Fx2Bridge(BridgeOptions options)
    : m_options(std::move(options)),
      m_eeprom(MakeEeprom(m_options)),
      m_i2c(m_eeprom ? &*m_eeprom : nullptr),
      m_cpu(*this) {
    m_i2c.LimitStores(m_options.cablePulledAfterEepromBytes);
    if (const auto& cut = m_options.powerCutInWriteCycle)
        m_i2c.CutPowerInWriteCycle(cut->writeCycle, cut->writtenBytes);
    m_registers.emplace(m_i2c);
}

// Relies on Boot having run: it leaves exactly one of m_board and m_defaultDevice set, and holding
// or releasing the CPU later changes neither.
link::DeviceDescriptorBytes Fx2Bridge::DeviceDescriptor() const {
    std::lock_guard lock(m_mutex);
    return m_board ? m_board->DeviceDescriptor() : m_defaultDevice->Device();
}

std::vector<link::EndpointDescriptor> Fx2Bridge::Endpoints() const {
    std::lock_guard lock(m_mutex);
    return m_board ? m_board->Endpoints() : std::vector<link::EndpointDescriptor>{};
}

// RAM, registers and CPU start afresh, while the EEPROM cells are left alone, so Boot sees
// whatever was programmed before.
void Fx2Bridge::PowerOn() {
    std::shared_ptr<BoardFirmware> board;
    {
        std::lock_guard lock(m_mutex);
        m_programRam.fill(0);
        m_scratchRam.fill(0);
        m_cablePulled = false;
        m_i2c.PowerOn();
        m_registers.emplace(m_i2c);
        m_cpu.Reset();
        Boot();
        board = m_board;
    }
    // The copied pointer keeps this board alive even if another power-on replaces m_board
    // meanwhile.
    if (board)
        board->PowerOn();
}

// The chip reads the first bytes of the EEPROM and decides who it is for this power-on.
void Fx2Bridge::Boot() {
    m_board.reset();
    m_defaultDevice.reset();
    m_program = Program::None;
    // Starts as 0x02 | 0x01 = 0x03, CPU held; only a firmware image gets to the line below that
    // lowers it to 0x02.
    m_cpucs = kCpucsAtPowerOn | kCpuReset;
    // NeedsPowerCycle later compares the cells with this copy.
    m_bootedEeprom = m_eeprom ? m_eeprom->Cells() : std::vector<std::uint8_t>{};

    const std::optional<BootHeader> header = ReadBootHeader(m_bootedEeprom);
    if (!header) {
        m_defaultDevice = DefaultDevice(link::kBridgeVendorId, link::kBlankBridgeProductId);
        return;
    }
    // An identity image lends only its identifiers: no program runs and the CPU stays held.
    if (header->marker == kIdentityImageMarker) {
        m_defaultDevice = DefaultDevice(header->vendorId, header->productId);
        return;
    }
    m_cpucs = kCpucsAtPowerOn;
    if (IsBoardIdentity(header->vendorId, header->productId)) {
        BoardOptions board = m_options.board;
        // The image outranks the options: an old product ID forces Old, and a current one turns
        // Old into Current. Any other firmware choice in the options is kept.
        if (header->productId == link::kOldFirmwareProductId)
            board.firmware = Firmware::Old;
        else if (board.firmware == Firmware::Old)
            board.firmware = Firmware::Current;
        if (std::optional<std::string> version = BoardVersionIn(m_bootedEeprom))
            board.versionText = std::move(*version);
        m_board = std::make_shared<BoardFirmware>(std::move(board), m_options.streamSink);
        m_program = Program::Board;
    } else {
        m_defaultDevice = DefaultDevice(header->vendorId, header->productId);
        m_program = Program::Unknown;
    }
}

// The order of the checks matters: a pulled cable beats everything, then the chip's own RAM
// request, then a renumerated RAM program, then whatever booted. Transfers answered here end with
// m_mutex held, so an ended callback must not call back into the bridge.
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
        // The mask leaves out the direction bit, so 0x40 (write) and 0xC0 (read) both count as
        // vendor requests.
        const bool vendor = (setup.bmRequestType & kRequestTypeMask) == kVendorRequestType;
        if (control && vendor && setup.bRequest == kRamLoadRequest) {
            LoadRam(*transfer);
            return;
        }
        if (control && m_program == Program::Ram) {
            // Lets the program finish what it still does after its last request, or its start-up,
            // before RENUM is looked at and a new request is posted.
            Settle();
            // Until the program takes endpoint 0 with RENUM, the chip's default device
            // answers, as below.
            if (m_registers->Renumerated()) {
                ServeByProgram(*transfer);
                return;
            }
        }
        // Board firmware stopped through CPUCS leaves m_program at None and no default device, so
        // it ends up in the last branch.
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
    // CPUCS lies outside both RAM arrays and needs its own path. Only a one-byte write counts; a
    // read or a longer write at 0xE600 goes on to RamAt, finds no RAM and stalls.
    if (!transfer.IsIn() && address == kCpucsAddress && transfer.OutData().size() == 1) {
        WriteCpucs(transfer.OutData()[0], transfer.Setup());
        // Completed before the program runs, because the chip answers this request itself. A
        // following Submit still waits for the mutex, so it cannot overtake Settle.
        transfer.CompleteOut(1);
        if (m_program == Program::Ram)
            Settle();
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
        const auto flipped = m_options.flippedRamAddress;
        if (flipped && *flipped >= address && *flipped < address + length)
            m_programRam[*flipped] ^= 0x01;
        transfer.CompleteOut(length);
    }
}

// Only a change of the reset bit has an effect. Writing 0x01 to a running CPU stops the program;
// 0x00 after that starts the RAM program from reset. Writing the same bit again neither restarts
// nor stops anything, and RAM keeps its content throughout.
void Fx2Bridge::WriteCpucs(std::uint8_t value, const link::SetupPacket& setup) {
    const bool wasHeld = (m_cpucs & kCpuReset) != 0;
    const bool held = (value & kCpuReset) != 0;
    m_cpucs = value;
    if (held && !wasHeld) {
        m_program = Program::None;
    } else if (!held && wasHeld) {
        // The USB side is not reset with the CPU: the request that released it is still in
        // SETUPDAT with SUDAV raised, already answered by the chip.
        m_cpu.Reset();
        m_registers->ReceiveSetup(setup);
        m_program = Program::Ram;
    }
}

void Fx2Bridge::Settle() {
    // A flag left from an earlier poll would end the loop before the program had run at all. It is
    // raised again when the program reads the USB interrupt register and finds no setup or bus
    // reset pending.
    m_registers->ClearFirmwareWaiting();
    for (std::size_t i = 0; i < kSettleInstructions && !m_registers->FirmwareWaiting(); ++i)
        m_cpu.Step();
}

void Fx2Bridge::ServeByProgram(DeviceTransfer& transfer) {
    const bool in = transfer.IsIn();
    const std::size_t length = in ? transfer.InLength() : transfer.OutData().size();
    std::vector<std::uint8_t> received;
    std::size_t sent = 0;
    bool inEnded = length == 0;
    m_registers->ReceiveSetup(transfer.Setup());
    const std::size_t budget = kRequestInstructions + kInstructionsPerByte * length;
    for (std::size_t i = 0; i < budget && !m_cpu.Stopped(); ++i) {
        m_cpu.Step();
        if (m_i2c.StoresUsedUp() || m_i2c.PowerWentOff()) {
            PullCable();
            transfer.Fail(link::TransferStatus::NoDevice);
            return;
        }
        if (m_registers->Stalled()) {
            transfer.Fail(link::TransferStatus::Stalled);
            return;
        }
        if (m_registers->Acknowledged()) {
            if (in)
                transfer.CompleteIn(received);
            else
                transfer.CompleteOut(sent);
            return;
        }
        if (!m_registers->Ep0Armed())
            continue;
        if (in && !inEnded) {
            const std::span<const std::uint8_t> packet = m_registers->TakeInPacket();
            received.insert(received.end(), packet.begin(), packet.end());
            inEnded = packet.size() < kEp0PacketSize || received.size() >= length;
        } else if (!in && sent < length) {
            const std::size_t n = std::min(kEp0PacketSize, length - sent);
            m_registers->GiveOutPacket(transfer.OutData().subspan(sent, n));
            sent += n;
        }
    }
    transfer.Fail(link::TransferStatus::Error);
}

// Happens once in the bridge's life: plugged in again, it works.
void Fx2Bridge::PullCable() {
    m_cablePulled = true;
    m_i2c.LimitStores(std::nullopt);
    m_i2c.CutPowerInWriteCycle(std::nullopt, 0);
}

// Code is fetched from program RAM only, so a jump to 0x4000 or above, scratch RAM included, reads
// 0xFF.
std::uint8_t Fx2Bridge::ReadCode(std::uint16_t address) {
    return address < m_programRam.size() ? m_programRam[address] : kUnmapped;
}

// Below 0x4000 this reaches the same array as ReadCode, so data the program writes there changes
// its code too.
std::uint8_t Fx2Bridge::ReadXdata(std::uint16_t address) {
    if (address >= kRegistersStart && address < kRegistersEnd)
        return m_registers->Read(address);
    const std::uint8_t* ram = RamAt(address, 1);
    return ram ? *ram : kUnmapped;
}

void Fx2Bridge::WriteXdata(std::uint16_t address, std::uint8_t value) {
    if (address >= kRegistersStart && address < kRegistersEnd) {
        // Writes that hit neither registers nor RAM are dropped.
        m_registers->Write(address, value);
    } else if (std::uint8_t* ram = RamAt(address, 1)) {
        *ram = value;
    }
}

// The whole range must fit in one array: 0x3FF0 with 0x10 bytes ends exactly at 0x4000 and passes,
// with 0x11 it gives nullptr. The sums are done in size_t because 16 bits would wrap, turning
// 0xFFFF + 2 into 1.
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

bool Fx2Bridge::RunsRamProgram() const {
    std::lock_guard lock(m_mutex);
    return m_program == Program::Ram;
}

bool Fx2Bridge::CpuHeldInReset() const {
    std::lock_guard lock(m_mutex);
    return (m_cpucs & kCpuReset) != 0;
}

// Still set after 0xA0 has stopped the firmware; the next Boot replaces it.
std::shared_ptr<BoardFirmware> Fx2Bridge::Board() const {
    std::lock_guard lock(m_mutex);
    return m_board;
}

BridgeRuns Fx2Bridge::Runs() const {
    std::lock_guard lock(m_mutex);
    switch (m_program) {
        case Program::Board:
            return BridgeRuns::BoardFirmware;
        case Program::Ram:
            return BridgeRuns::RamProgram;
        case Program::Unknown:
            return BridgeRuns::OtherFirmware;
        case Program::None:
            break;
    }
    // None alone cannot tell a chip that booted no firmware from board firmware that was stopped;
    // only the boot into board firmware leaves m_defaultDevice empty.
    return m_defaultDevice ? BridgeRuns::DefaultDevice : BridgeRuns::HeldInReset;
}

bool Fx2Bridge::NeedsPowerCycle() const {
    std::lock_guard lock(m_mutex);
    // Cells are compared by value, so writing back the bytes that were booted does not count as a
    // change.
    return m_program == Program::Ram || (m_eeprom && m_eeprom->Cells() != m_bootedEeprom);
}

}  // namespace velmor8::sim
