#include "sim/i2c_eeprom.h"

#include <algorithm>

namespace velmor8::sim {
namespace {

constexpr std::uint8_t kErased = 0xFF;

std::size_t SizeOf(EepromPart part) {
    return part == EepromPart::Lc128 ? 16384 : 8192;
}

std::size_t PageSizeOf(EepromPart part) {
    return part == EepromPart::Lc128 ? 64 : 32;
}

}  // namespace

I2cEeprom::I2cEeprom(EepromPart part, std::span<const std::uint8_t> content,
                     std::optional<std::uint16_t> corruptAddress)
    : m_cells(SizeOf(part), kErased),
      m_pageSize(PageSizeOf(part)),
      m_corruptAddress(corruptAddress) {
    std::copy_n(content.begin(), std::min(content.size(), m_cells.size()), m_cells.begin());
}

void I2cEeprom::PageWrite(std::uint16_t address, std::span<const std::uint8_t> bytes) {
    TornPageWrite(address, bytes, ~std::uint64_t{0});
}

void I2cEeprom::TornPageWrite(std::uint16_t address, std::span<const std::uint8_t> bytes,
                              std::uint64_t written) {
    const std::size_t start = Wrap(address);
    const std::size_t pageStart = start - start % m_pageSize;
    std::size_t offset = start - pageStart;
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        const std::size_t cell = pageStart + offset;
        offset = (offset + 1) % m_pageSize;
        if (k < 64 && (written >> k & 1) == 0)
            continue;
        const bool corrupt = m_corruptAddress && Wrap(*m_corruptAddress) == cell;
        m_cells[cell] = corrupt ? static_cast<std::uint8_t>(~bytes[k]) : bytes[k];
    }
}

std::vector<std::uint8_t> I2cEeprom::Read(std::uint16_t address, std::size_t count) const {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes.push_back(m_cells[Wrap(address + i)]);
    return bytes;
}

}  // namespace velmor8::sim
