// The bridge's boot EEPROM as the I2C bus sees it: a 24LC128-class part (16 KB, 64-byte
// pages) or a smaller 24LC64 (8 KB, 32-byte pages), both with two address bytes. Its content
// outlives every power cycle; a fresh part reads 0xFF everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmor8::sim {

enum class EepromPart { Lc128, Lc64 };

class I2cEeprom {
public:
    // content goes in from address 0; a byte at corruptAddress is stored with its bits
    // inverted on every write, as a part with a stuck cell would keep it.
    I2cEeprom(EepromPart part, std::span<const std::uint8_t> content,
              std::optional<std::uint16_t> corruptAddress);

    std::size_t Size() const { return m_cells.size(); }

    // One page write: the part's pointer wraps inside the page, so bytes past the page's end
    // land on its start, exactly as the real part does it.
    void PageWrite(std::uint16_t address, std::span<const std::uint8_t> bytes);
    // The same write cycle cut by a power loss: the part programs the page's cells together,
    // and a cut cycle leaves each of them old or new. Byte k of the write takes its new value
    // only where bit k of written is set (a cycle carries at most one page, 64 bytes).
    void TornPageWrite(std::uint16_t address, std::span<const std::uint8_t> bytes,
                       std::uint64_t written);
    // A sequential read from a random address, wrapping from the end of the part to 0.
    std::vector<std::uint8_t> Read(std::uint16_t address, std::size_t count) const;

    const std::vector<std::uint8_t>& Cells() const { return m_cells; }

private:
    // The part ignores the address bits above its size.
    std::size_t Wrap(std::size_t address) const { return address % m_cells.size(); }

    std::vector<std::uint8_t> m_cells;
    std::size_t m_pageSize;
    std::optional<std::uint16_t> m_corruptAddress;
};

}  // namespace velmor8::sim
