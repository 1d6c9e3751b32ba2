#include "core/register_list_rows.h"

#include <gtest/gtest.h>

namespace velmor8::core {
namespace {

ControlState Board(int chip) {
    ControlState state;
    state.ChipType = chip;
    for (int reg = 0; reg < kRegisterCount; ++reg)
        state.RegisterImage[static_cast<std::size_t>(reg)] = reg * 3;
    return state;
}

TEST(RegisterListRows, RowsWithTextByChipAndConnection) {
    struct Case {
        int chip;
        bool connected;
        int rowsWithText;
    };
    for (const Case& c : {Case{kChipVmdA, true, 16}, Case{kChipVmdB, true, 17},
                          Case{kChipUnknown, true, 0}, Case{kChipVmdB, false, 0}}) {
        ControlState state = Board(c.chip);
        RegisterListRows rows;
        rows.Reset(state.RegisterImage);
        int withText = 0;
        for (int row = 1; row < kRegisterListRows; ++row) {
            const RegisterRow painted = rows.Row(row, state, c.connected);
            withText += painted.hasText ? 1 : 0;
            if (painted.hasText) {
                EXPECT_EQ(painted.address, std::to_string(row - 1));
            }
        }
        EXPECT_EQ(withText, c.rowsWithText) << c.chip << c.connected;
    }
}

TEST(RegisterListRows, FiveInEveryColumn) {
    ControlState state = Board(kChipVmdB);
    state.RegisterImage[16] = 5;
    RegisterListRows rows;
    rows.Reset(state.RegisterImage);
    const RegisterRow row = rows.Row(17, state, true);
    EXPECT_EQ(row.address, "16");
    EXPECT_EQ(row.decimal, "5");
    EXPECT_EQ(row.hex, "05");
    EXPECT_EQ(std::string(row.bits.begin(), row.bits.end()), "00000101");
    EXPECT_FALSE(row.valueRed);
    EXPECT_EQ(row.bitRed, (std::array<bool, 8>{}));
    state.RegisterImage[16] = 0xAB;
    EXPECT_EQ(rows.Row(17, state, true).hex, "ab");
}

TEST(RegisterListRows, ChangesAreRedUntilTheRowIsPaintedAgain) {
    ControlState state = Board(kChipVmdA);
    state.RegisterImage[3] = 0x0F;
    RegisterListRows rows;
    rows.Reset(state.RegisterImage);
    state.RegisterImage[3] = 0x1E;
    const RegisterRow changed = rows.Row(4, state, true);
    EXPECT_TRUE(changed.valueRed);
    EXPECT_EQ(changed.bitRed,
              (std::array<bool, 8>{false, false, false, true, false, false, false, true}));
    const RegisterRow again = rows.Row(4, state, true);
    EXPECT_FALSE(again.valueRed);
    EXPECT_EQ(again.bitRed, (std::array<bool, 8>{}));
}

TEST(RegisterListRows, BlankRowsKeepTheirLastShownValue) {
    ControlState state = Board(kChipVmdA);
    RegisterListRows rows;
    rows.Reset(state.RegisterImage);
    state.RegisterImage[2] = 99;
    EXPECT_FALSE(rows.Row(3, state, false).hasText);
    EXPECT_EQ(rows.LastShown(3), 6);
    // The first painting after the board is back marks what changed meanwhile.
    EXPECT_TRUE(rows.Row(3, state, true).valueRed);
    EXPECT_EQ(rows.LastShown(3), 99);
}

}  // namespace
}  // namespace velmor8::core
