/*
 * Drives an I2C controller through its status and data registers as firmware would, with an EEPROM
 * model or nothing on the bus. The helpers build whole transactions from single register accesses,
 * and the tests check the outcome over the bus or directly in the EEPROM.
 */
#include "sim/i2c_controller.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmor8::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kWrite = kEepromBusAddress << 1;
constexpr std::uint8_t kRead = kWrite | 1;

// The byte sequences a firmware sends, as the loader does them.
bool Start(I2cController& i2c, std::uint8_t address) {
    i2c.WriteStatus(i2cs::kStart);
    i2c.WriteData(address);
    // Both bits are needed: done alone means that the byte went out and nobody acknowledged it.
    return (i2c.ReadStatus() & (i2cs::kDone | i2cs::kAck)) == (i2cs::kDone | i2cs::kAck);
}

void WriteBytes(I2cController& i2c, std::uint16_t address, const Bytes& bytes) {
    ASSERT_TRUE(Start(i2c, kWrite));
    i2c.WriteData(static_cast<std::uint8_t>(address >> 8));
    i2c.WriteData(static_cast<std::uint8_t>(address));
    for (const std::uint8_t byte : bytes)
        i2c.WriteData(byte);
    i2c.WriteStatus(i2cs::kStop);
}

// Writes the address first, then turns round with a repeated start. ReadData returns the byte
// already received and clocks in the next, so the first result is thrown away and kLastRead must
// be set one read ahead. For n = 3 it is set before the read at i = 1, which fetches the final
// byte, and the stop precedes the read at i = 2. n must be at least 1, as the stop is sent inside
// the loop.
Bytes ReadBytes(I2cController& i2c, std::uint16_t address, std::size_t n) {
    EXPECT_TRUE(Start(i2c, kWrite));
    i2c.WriteData(static_cast<std::uint8_t>(address >> 8));
    i2c.WriteData(static_cast<std::uint8_t>(address));
    EXPECT_TRUE(Start(i2c, kRead));  // a repeated start
    if (n == 1)
        i2c.WriteStatus(i2cs::kLastRead);
    i2c.ReadData();
    Bytes bytes;
    for (std::size_t i = 0; i < n; ++i) {
        if (i + 2 == n)
            i2c.WriteStatus(i2cs::kLastRead);
        if (i + 1 == n)
            i2c.WriteStatus(i2cs::kStop | i2cs::kLastRead);
        bytes.push_back(i2c.ReadData());
    }
    EXPECT_EQ(i2c.ReadStatus() & i2cs::kStop, 0);
    return bytes;
}

TEST(I2cControllerTest, WritesAPageAndReadsItBackAfterTheWriteCycle) {
    I2cEeprom eeprom(EepromPart::Lc128, {}, std::nullopt);
    I2cController i2c(&eeprom);
    WriteBytes(i2c, 0x0102, {1, 2, 3});
    // The part ignores its address until the write cycle is over.
    int polls = 0;
    // A start without an acknowledge still needs its stop. The cap of 100 turns a part that stays
    // busy into a failure instead of a hang.
    while (!Start(i2c, kWrite)) {
        i2c.WriteStatus(i2cs::kStop);
        ASSERT_LT(++polls, 100);
    }
    i2c.WriteStatus(i2cs::kStop);
    EXPECT_GT(polls, 0);
    const Bytes written{1, 2, 3};
    // These lengths set kLastRead at different points of ReadBytes: before the discarded read for
    // 1, at i = 0 for 2 and at i = 1 for 3.
    for (const std::size_t n : {1u, 2u, 3u}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(ReadBytes(i2c, 0x0102, n), Bytes(written.begin(), written.begin() + n));
    }
    EXPECT_EQ(eeprom.Read(0x0101, 5), (Bytes{0xFF, 1, 2, 3, 0xFF}));
}

TEST(I2cControllerTest, NobodyAnswersAnEmptyBusOrAnotherAddress) {
    I2cEeprom eeprom(EepromPart::Lc128, {}, std::nullopt);
    I2cController withPart(&eeprom);
    EXPECT_FALSE(Start(withPart, 0x50 << 1));
    withPart.WriteStatus(i2cs::kStop);
    I2cController empty(nullptr);
    EXPECT_FALSE(Start(empty, kRead));
    empty.ReadData();
    EXPECT_EQ(empty.ReadData(), 0xFF);  // the pull-ups
}

TEST(I2cControllerTest, StoresStopOnceTheLimitIsUsedUp) {
    I2cEeprom eeprom(EepromPart::Lc128, {}, std::nullopt);
    I2cController i2c(&eeprom);
    i2c.LimitStores(2);
    // Three bytes go out, but the third is not stored and its cell stays 0xFF.
    WriteBytes(i2c, 0, {7, 8, 9});
    EXPECT_TRUE(i2c.StoresUsedUp());
    EXPECT_EQ(eeprom.Read(0, 3), (Bytes{7, 8, 0xFF}));
}

}  // namespace
}  // namespace velmor8::sim
