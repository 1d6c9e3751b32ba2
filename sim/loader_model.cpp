#include "sim/loader_model.h"

#include <algorithm>
#include <vector>

#include "link/usb_identities.h"

namespace velmor8::sim {
namespace {

constexpr std::uint8_t kVendorRequestType = 0x40;  // bits 6..5 of bmRequestType
constexpr std::uint8_t kRequestTypeMask = 0x60;

link::DeviceDescriptorBytes LoaderDescriptor() {
    DeviceIdentity identity;
    identity.vendorId = link::kBridgeVendorId;
    identity.productId = link::kLoaderProductId;
    identity.manufacturerString = 1;
    identity.productString = 2;
    return BuildDeviceDescriptor(identity);
}

}  // namespace

LoaderModel::LoaderModel() : m_descriptors(LoaderDescriptor(), {{1, "Cypress"}, {2, "EZ-USB"}}) {}

bool LoaderModel::Answer(DeviceTransfer& transfer, I2cEeprom* eeprom,
                         std::optional<std::size_t>& writeBudget) const {
    const link::SetupPacket& setup = transfer.Setup();
    const bool vendor = (setup.bmRequestType & kRequestTypeMask) == kVendorRequestType;
    if (vendor && setup.bRequest == kEepromRequest) {
        if (transfer.IsIn())
            Read(transfer, eeprom);
        else
            Write(transfer, eeprom, writeBudget);
        return true;
    }
    if (const auto answer = m_descriptors.Answer(setup)) {
        transfer.CompleteIn(*answer);
        return true;
    }
    return false;
}

void LoaderModel::Write(DeviceTransfer& transfer, I2cEeprom* eeprom,
                        std::optional<std::size_t>& writeBudget) const {
    const std::span<const std::uint8_t> data = transfer.OutData();
    if (!eeprom) {
        // Nobody acknowledges the address: the loader takes the data and drops it.
        transfer.CompleteOut(data.size());
        return;
    }
    const std::size_t arriving = writeBudget ? std::min(*writeBudget, data.size()) : data.size();
    std::size_t address = transfer.Setup().wValue;
    std::size_t done = 0;
    while (done < arriving) {
        const std::size_t roomInPage = eeprom->PageSize() - address % eeprom->PageSize();
        const std::size_t piece = std::min(roomInPage, arriving - done);
        eeprom->PageWrite(static_cast<std::uint16_t>(address), data.subspan(done, piece));
        address += piece;
        done += piece;
    }
    if (writeBudget) {
        *writeBudget -= arriving;
        if (arriving < data.size()) {
            transfer.Fail(link::TransferStatus::NoDevice);
            return;
        }
    }
    transfer.CompleteOut(data.size());
}

void LoaderModel::Read(DeviceTransfer& transfer, const I2cEeprom* eeprom) {
    const std::size_t count = transfer.InLength();
    if (!eeprom) {
        transfer.CompleteIn(std::vector<std::uint8_t>(count, kNoEepromByte));
        return;
    }
    transfer.CompleteIn(eeprom->Read(transfer.Setup().wValue, count));
}

}  // namespace velmor8::sim
