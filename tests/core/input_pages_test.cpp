/*
 * Exercises the rules behind the input pages on plain register images, without a window. The page
 * number, chip, advanced mode and serial format lock decide which lists appear, where they sit and
 * how wide the page is. A chosen item is then written into its register field, and the field is
 * read back to find the item to select. The last tests cover the jumper notes, which compare the
 * choice with the current image, and the restore points that undo a page's edits.
 */
#include "core/input_pages.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/control_values.h"

namespace velmor8::core {
namespace {

// Keeps the order in which the lists are returned, so the comparisons below check order as well as
// membership.
std::vector<int> PlacesShown(int page, PageConditions conditions) {
    std::vector<int> places;
    for (const ShownList& shown : ShownLists(page, conditions))
        places.push_back(shown.placeOf);
    return places;
}

// Returns a reference into the page table, so the table has to outlive the call. A field that is
// not on the page throws, which fails the test instead of handing back the wrong list.
const PageList& ListOf(int page, Field field) {
    for (const PageList& list : PageTable(page).lists) {
        if (list.field == field)
            return list;
    }
    throw std::logic_error("no such list");
}

TEST(InputPages, ShownListsAndWidthByChipAndAdvancedMode) {
    struct Case {
        int page;
        int chip;
        bool advanced;
        std::vector<int> places;
        int width;
    };
    // The width follows the rightmost column in use, not the number of lists: page 2 needs 320 for
    // two lists because 1041 starts at x 160, while 1039 at x 300 brings 460. Page 7 lists its
    // places out of numeric order, and that order is part of the expectation.
    const Case cases[] = {
        {1, kChipVmdA, false, {1034, 1035, 1036, 1037}, 320},
        {1, kChipVmdA, true, {1034, 1035, 1036, 1037, 1038, 1039}, 460},
        {1, kChipVmdB, true, {1034, 1035, 1036, 1037, 1039}, 460},
        {2, kChipVmdA, false, {1040, 1041}, 320},
        {2, kChipVmdA, true, {1040, 1041, 1042}, 460},
        {2, kChipVmdB, true, {1040, 1041}, 320},
        {3, kChipVmdA, false, {1040}, 195},
        {3, kChipVmdA, true, {1036, 1037, 1038, 1040}, 460},
        // On a VMD-B only the dither list is left, and it moves to the first place.
        {3, kChipVmdB, false, {1034}, 195},
        {3, kChipVmdB, true, {1034}, 195},
        {4, kChipVmdB, false, {1034, 1035, 1036, 1037}, 320},
        {5, kChipVmdA, true, {1034, 1035, 1036, 1037}, 320},
        {6, kChipVmdA, false, {1040, 1041}, 320},
        {6, kChipVmdA, true, {1040, 1041, 1042}, 460},
        {6, kChipVmdB, true, {1040}, 195},
        {7, kChipVmdA, false, {1038, 1040, 1039, 1041}, 460},
    };
    for (const Case& c : cases) {
        const PageConditions conditions{c.chip, c.advanced, false};
        SCOPED_TRACE("page " + std::to_string(c.page) + " chip " + std::to_string(c.chip) +
                     (c.advanced ? " advanced" : ""));
        EXPECT_EQ(PlacesShown(c.page, conditions), c.places);
        EXPECT_EQ(PageWidth(c.page, conditions), c.width);
    }
}

TEST(InputPages, ListPlacesFormThreeColumns) {
    // Columns start at x 20, 160 and 300. Two half-height lists stack without a gap, since 14 +
    // 158 = 172, and a full-height list such as 1041 is 2 * 158 = 316 high.
    EXPECT_EQ(ListPlace(1034), (ListRect{20, 14, 140, 158}));
    EXPECT_EQ(ListPlace(1035), (ListRect{20, 172, 140, 158}));
    EXPECT_EQ(ListPlace(1039), (ListRect{300, 172, 140, 158}));
    EXPECT_EQ(ListPlace(1041), (ListRect{160, 14, 140, 316}));
    // Columns count from 0, so 2 is the third.
    EXPECT_EQ(ListColumn(1042), 2);
}

TEST(InputPages, SerialFormatLockLeavesOnlyTheTitlesOfPageOnesSerialLists) {
    const PageConditions locked{kChipVmdA, true, true};
    for (const ShownList& shown : ShownLists(1, locked)) {
        // The lock must mark these two lists and leave the others on the page usable; on page 4 it
        // has no effect at all.
        const bool serial =
            shown.list->field == Field::SerialMode || shown.list->field == Field::SerialBits;
        EXPECT_EQ(shown.itemsLocked, serial) << shown.list->title;
    }
    for (const ShownList& shown : ShownLists(4, locked))
        EXPECT_FALSE(shown.itemsLocked);
}

TEST(InputPages, WritingAnItemChangesOnlyItsField) {
    RegisterImage image{};
    image[kRemapAndFilter] = 0x5B;
    WriteItem(ListOf(5, Field::Dac4Source), 1, image);  // "Channel 2"
    EXPECT_EQ(image[kRemapAndFilter], 0x5B | 0x20);
    WriteItem(ListOf(5, Field::Dac4Source), 0, image);
    EXPECT_EQ(image[kRemapAndFilter], 0x5B);

    // Starting from all ones shows that the write also clears bits: item 1 turns 0xFF into 0xDF,
    // which merely setting bits could not do.
    image[kModeControl1] = 0xFF;
    WriteItem(ListOf(1, Field::SerialMode), 1, image);  // "Left Justify"
    EXPECT_EQ(image[kModeControl1], 0xDF);
}

TEST(InputPages, NotchItemsAndCodesBothWays) {
    const PageList& notch = ListOf(3, Field::NotchDelay);
    RegisterImage image{};
    // The code shares its register with three upper bits, set here so that a write spilling over
    // them would show.
    image[kModeControl3] = 0xE0;
    for (int item = 0; item < 6; ++item) {
        WriteItem(notch, item, image);
        EXPECT_EQ(ReadField(image, Field::NotchDelay), kNotchCodes[static_cast<std::size_t>(item)]);
        EXPECT_EQ(image[kModeControl3] & 0xE0, 0xE0);
        EXPECT_EQ(ItemForValue(notch, image), item);
    }
    WriteItem(notch, 3, image);  // "Mclk/16"
    EXPECT_EQ(ReadField(image, Field::NotchDelay), 7);
    WriteField(image, Field::NotchDelay, 5);  // a code the list has no item for
    // Unlike NotchIndexFromCode, which answers 0 for an unlisted code, this lookup reports that no
    // item matches.
    EXPECT_EQ(ItemForValue(notch, image), std::nullopt);
}

TEST(InputPages, ValuesWithoutAnItemSelectNothing) {
    RegisterImage image{};
    WriteField(image, Field::DeemphasisSelect, 3);
    WriteField(image, Field::SerialBits, 3);
    EXPECT_EQ(ItemForValue(ListOf(2, Field::DeemphasisSelect), image), std::nullopt);
    EXPECT_EQ(ItemForValue(ListOf(1, Field::SerialBits), image), std::nullopt);
    // Value 2 does have an item, so the empty result above comes from the value 3 and not from the
    // list.
    WriteField(image, Field::DeemphasisSelect, 2);
    EXPECT_EQ(ItemForValue(ListOf(2, Field::DeemphasisSelect), image), 2);
}

TEST(InputPages, EveryItemHasAPictureAndPage7KeepsItsDashes) {
    for (int page = 1; page <= kInputPageCount; ++page) {
        for (const PageList& list : PageTable(page).lists) {
            for (const ListItem& item : list.items) {
                EXPECT_GE(item.picture, 0);
                EXPECT_LT(item.picture, kPictureCount);
            }
            // An item beyond the field's largest value could not be stored. Fewer items are fine:
            // the notch list has six although its field also holds codes with no item.
            EXPECT_LE(list.items.size(), static_cast<std::size_t>(Info(list.field).MaxValue() + 1))
                << list.title;
        }
    }
    const PageList& loopback = ListOf(7, Field::AutomuteLoopback);
    // The first text has an en dash, written as its three UTF-8 bytes, and the second a plain
    // hyphen, so making them alike fails here. The last escape ends before "infinity" because i is
    // not a hex digit.
    EXPECT_STREQ(loopback.items[0].text, "not to \xE2\x80\x93infinity");
    EXPECT_STREQ(loopback.items[1].text, "to -infinity");
}

TEST(InputPages, JumperNotesOnlyForAChangeOfInputThatIsNotSuppressed) {
    const PageList& input = ListOf(1, Field::SpdifSelect);
    RegisterImage serial{};
    RegisterImage spdif{};
    WriteField(spdif, Field::SpdifSelect, 1);
    EXPECT_EQ(JumperNoteFor(1, input, 1, serial, {}), kSpdifInputNote);
    EXPECT_EQ(JumperNoteFor(1, input, 0, spdif, {}), kSerialInputNote);
    EXPECT_EQ(JumperNoteFor(1, input, 1, spdif, {}), std::nullopt);
    EXPECT_EQ(JumperNoteFor(1, input, 0, serial, {}), std::nullopt);
    // The two flags work separately: the first silences only the S/PDIF note, as the next line
    // shows, and the second silences the serial one.
    EXPECT_EQ(JumperNoteFor(1, input, 1, serial, {true, false}), std::nullopt);
    EXPECT_EQ(JumperNoteFor(1, input, 0, spdif, {true, false}), kSerialInputNote);
    EXPECT_EQ(JumperNoteFor(1, input, 0, spdif, {false, true}), std::nullopt);
    EXPECT_EQ(JumperNoteFor(1, ListOf(1, Field::DeemphasisBypass), 1, serial, {}), std::nullopt);
}

TEST(InputPages, CancelRestoresThePageRegisterAndOnPageOneRegister8) {
    RegisterImage image{};
    image[kAutomuteLevel] = 0x21;
    image[kModeControl1] = 0x00;
    image[kRemapAndFilter] = 0x40;
    // The restore point takes its copy when it is built, so it must exist before the edits it is
    // to undo.
    const PageRestorePoint page1(1, image);
    WriteField(image, Field::SpdifSelect, 1);
    WriteField(image, Field::JitterReduction, 1);
    page1.Restore(image);
    EXPECT_EQ(image[kAutomuteLevel], 0x21);
    EXPECT_EQ(image[kModeControl1], 0x00);

    // Page 6 puts back register 14 as it found it, choices of an earlier page 5 included.
    WriteField(image, Field::Dac8Source, 1);
    // Built after the Dac8Source write, so it holds 0xC0 rather than 0x40, and Restore returns to
    // that.
    const PageRestorePoint page6(6, image);
    WriteField(image, Field::FirRolloff, 1);
    WriteField(image, Field::SpdifSelect, 1);
    page6.Restore(image);
    EXPECT_EQ(image[kRemapAndFilter], 0xC0);
    // The input choice lies in another register, which page 6 does not put back, so the 1 written
    // after the copy survives.
    EXPECT_EQ(ReadField(image, Field::SpdifSelect), 1);
}

}  // namespace
}  // namespace velmor8::core
