/*
 * Describes the input settings pages as constant tables and answers questions about them. Item
 * arrays feed the lists of each page, and the pages feed one table that PageTable indexes.
 * ShownLists filters a page by chip and advanced mode, and PageWidth measures what is left.
 * ItemForValue and WriteItem translate between a list's selection and its register field in the
 * caller's image. A PageRestorePoint has to be made before the first WriteItem of a page, or it
 * would save values that are already changed.
 */
#include "core/input_pages.h"

#include <algorithm>
#include <array>

#include "core/control_values.h"

namespace velmor8::core {
namespace {

constexpr int kListWidth = 140;
constexpr int kShortListHeight = 158;
// Twice the short height, so a tall list fills both rows of its column.
constexpr int kTallListHeight = 316;
constexpr int kListsLeft = 20;
constexpr int kListsTop = 14;
// The top margin plus one short list, 14 + 158, so the lower row starts where the upper one ends.
constexpr int kLowerRowTop = 172;
constexpr int kOneColumnWidth = 195;
constexpr int kWidthMargin = 40;

// Page 1: ModeControl1 and the input select bit of register 8.
constexpr std::array<ListItem, 2> kInputSelect{{{"DSD/SERIAL", 43}, {"SPDIF", 57}}};
// An item's index is the value written to the field, here 0 for the filter and 1 for bypass.
// Reordering the items of a list therefore changes what the board is told, not just the display;
// the notch list alone goes through a code table instead.
constexpr std::array<ListItem, 2> kDeemphasisFilter{{{"Use Filter", 39}, {"Bypass Filter", 40}}};
constexpr std::array<ListItem, 3> kSerialModes{
    {{"I2S", 43}, {"Left Justify", 45}, {"Right Justify", 51}}};
// The picture numbers run against the index here: they only choose the image, while the index 0 to
// 2 goes to the register.
constexpr std::array<ListItem, 3> kSerialBits{{{"24bit", 6}, {"20bit", 5}, {"16bit", 4}}};
constexpr std::array<ListItem, 2> kNonOverlap{
    {{"Non-Overlap Driver", 38}, {"Standard Driver", 38}}};
constexpr std::array<ListItem, 2> kJitter{{{"No Jitter Reduce", 19}, {"Jitter Reduce", 56}}};

// Page 2: ModeControl2.
constexpr std::array<ListItem, 3> kDeemphasisSelect{
    {{"32kHz", 34}, {"44.1kHz", 35}, {"48kHz", 36}}};
constexpr std::array<ListItem, 8> kDpllBandwidth{{{"No Bandwidth", 17},
                                                  {"Lowest", 13},
                                                  {"Low", 12},
                                                  {"Med-Low", 16},
                                                  {"Medium", 14},
                                                  {"Med-High", 15},
                                                  {"High", 10},
                                                  {"Highest", 11}}};
constexpr std::array<ListItem, 2> kModulatorGain{{{"1/(2^3)", 41}, {"1/(2^4)", 42}}};

// Page 3: ModeControl3.
constexpr std::array<ListItem, 2> kDither{{{"Dither Noise", 37}, {"Rotational Pattern", 54}}};
constexpr std::array<ListItem, 2> kRotator{{{"NS_mod", 47}, {"External Pads", 48}}};
constexpr std::array<ListItem, 2> kRemapping{{{"No Remapping", 46}, {"Remapping", 50}}};
// These items must match kNotchCodes in number and order, because the index is looked up there:
// "Mclk/16" is item 3 and is written as code 7.
constexpr std::array<ListItem, 6> kNotch{{{"No Notch", 25},
                                          {"MClk/4", 20},
                                          {"Mclk/8", 21},
                                          {"Mclk/16", 22},
                                          {"Mclk/32", 23},
                                          {"Mclk/64", 24}}};

// Page 4: the quantizer, four lists with the same items.
constexpr std::array<ListItem, 4> kQuantizerBits{
    {{"6 bits", 0}, {"7 bits", 1}, {"8 bits", 2}, {"9 bits", 3}}};

// Page 5: the channel sources of four DACs.
constexpr std::array<ListItem, 2> kDac8{{{"Channel 8", 33}, {"Channel 6", 31}}};
constexpr std::array<ListItem, 2> kDac7{{{"Channel 7", 32}, {"Channel 5", 30}}};
constexpr std::array<ListItem, 2> kDac4{{{"Channel 4", 29}, {"Channel 2", 27}}};
constexpr std::array<ListItem, 2> kDac3{{{"Channel 3", 28}, {"Channel 1", 26}}};

// Page 6: the filters.
constexpr std::array<ListItem, 2> kFirRolloff{{{"Slow Rolloff", 53}, {"Fast Rolloff", 52}}};
constexpr std::array<ListItem, 4> kIirBandwidth{
    {{"Normal", 18}, {"50k", 7}, {"60k", 8}, {"70k", 9}}};
constexpr std::array<ListItem, 2> kDifferential{{{"Use Pseudo", 49}, {"Use True", 55}}};

// Page 7: VolumeConfig.
constexpr std::array<ListItem, 2> kChannelMapping{{{"8 channels", 60}, {"2 channels", 59}}};
constexpr std::array<ListItem, 8> kProgStrap{{{"0 (Worst DNR)", 38},
                                              {"1", 38},
                                              {"2", 38},
                                              {"3", 38},
                                              {"4", 38},
                                              {"5", 38},
                                              {"6", 38},
                                              {"7 (Best DNR)", 38}}};
// An en dash before the first "infinity", a hyphen before the second.
constexpr std::array<ListItem, 2> kLoopback{
    {{"not to \xE2\x80\x93infinity", 46}, {"to -infinity", 50}}};
constexpr std::array<ListItem, 8> kRampTime{{{"8192/FS", 58},
                                             {"4096/FS", 58},
                                             {"2048/FS", 58},
                                             {"1024/FS", 58},
                                             {"512/FS", 58},
                                             {"256/FS", 58},
                                             {"128/FS", 58},
                                             {"64/FS", 58}}};

// The list id also fixes the place on the page, so ids are unique within a page but are used again
// by other pages for other fields.
const std::array<PageList, 6> kPage1{{
    {1034, "Input Select", kInputSelect, Field::SpdifSelect},
    {1035, "Deemphasis Filter", kDeemphasisFilter, Field::DeemphasisBypass},
    {1036, "Serial Data Modes", kSerialModes, Field::SerialMode},
    {1037, "Bits for Serial Mode", kSerialBits, Field::SerialBits},
    {1038, "Non Overlap Control", kNonOverlap, Field::NonOverlapControl,
     ShownWhen::AdvancedNotVmdB},
    {1039, "Jitter Reduction", kJitter, Field::JitterReduction, ShownWhen::Advanced},
}};
const std::array<PageList, 3> kPage2{{
    {1040, "Deemphasis Select", kDeemphasisSelect, Field::DeemphasisSelect},
    {1041, "DPLL Bandwidth", kDpllBandwidth, Field::DpllBandwidth},
    {1042, "Modulator Gain", kModulatorGain, Field::ModulatorGain, ShownWhen::AdvancedVmdA},
}};
// The tall notch list takes the left column and the short lists start in the second, so outside
// advanced mode a chip other than the VMD-B shows a single column.
const std::array<PageList, 4> kPage3{{
    {1036, "Dither Control", kDither, Field::DitherControl, ShownWhen::VmdBOrAdvanced},
    {1037, "Rotator Input", kRotator, Field::RotatorInput, ShownWhen::AdvancedNotVmdB},
    {1038, "Remapping", kRemapping, Field::Remapping, ShownWhen::AdvancedNotVmdB},
    {1040, "Notch Delay", kNotch, Field::NotchDelay, ShownWhen::NotVmdB},
}};
const std::array<PageList, 4> kPage4{{
    {1034, "Q68", kQuantizerBits, Field::QuantizerQ68},
    {1035, "Q24", kQuantizerBits, Field::QuantizerQ24},
    {1036, "Q57", kQuantizerBits, Field::QuantizerQ57},
    {1037, "Q13", kQuantizerBits, Field::QuantizerQ13},
}};
const std::array<PageList, 4> kPage5{{
    {1034, "DAC8", kDac8, Field::Dac8Source},
    {1035, "DAC7", kDac7, Field::Dac7Source},
    {1036, "DAC4", kDac4, Field::Dac4Source},
    {1037, "DAC3", kDac3, Field::Dac3Source},
}};
const std::array<PageList, 3> kPage6{{
    {1040, "FIR Rolloff Speed", kFirRolloff, Field::FirRolloff},
    {1041, "IIR Bandwidth", kIirBandwidth, Field::IirBandwidth, ShownWhen::NotVmdB},
    {1042, "Differential", kDifferential, Field::Differential, ShownWhen::AdvancedNotVmdB},
}};
// The ids are out of numeric order, but the place comes from the id: the two tall lists fill the
// first two columns, and 1038 and 1039 share the third.
const std::array<PageList, 4> kPage7{{
    {1038, "Channel Mapping", kChannelMapping, Field::ChannelMapping},
    {1040, "prog strap", kProgStrap, Field::ProgStrap},
    {1039, "Automute loopback", kLoopback, Field::AutomuteLoopback},
    {1041, "Ramp time", kRampTime, Field::RampTime},
}};

// Two pages edit kRemapAndFilter, so restoring either one puts back the whole register, including
// the fields shown on the other. The spans own nothing; they stay valid because the page arrays
// have static storage.
const std::array<InputPage, kInputPageCount> kPages{{
    {kModeControl1, kPage1},
    {kModeControl2, kPage2},
    {kModeControl3, kPage3},
    {kQuantizer, kPage4},
    {kRemapAndFilter, kPage5},
    {kRemapAndFilter, kPage6},
    {kVolumeConfig, kPage7},
}};

// An unidentified chip is treated like any other that is not a VMD-B, so it gets the NotVmdB lists
// but not the AdvancedVmdA one.
bool IsShown(ShownWhen when, const PageConditions& c) {
    const bool vmdB = c.chipType == kChipVmdB;
    switch (when) {
        case ShownWhen::Always:
            return true;
        case ShownWhen::Advanced:
            return c.advancedMode;
        case ShownWhen::AdvancedNotVmdB:
            return c.advancedMode && !vmdB;
        case ShownWhen::AdvancedVmdA:
            return c.advancedMode && c.chipType == kChipVmdA;
        case ShownWhen::NotVmdB:
            return !vmdB;
        case ShownWhen::VmdBOrAdvanced:
            return vmdB || c.advancedMode;
    }
    // Reached only by a value that is none of the enumerators; such a list stays hidden.
    return false;
}

bool IsSerialFormatList(int page, Field field) {
    return page == 1 && (field == Field::SerialMode || field == Field::SerialBits);
}

}  // namespace

const InputPage& PageTable(int page) {
    // Page 0 wraps to a huge index and page 8 is one past the end, so both throw std::out_of_range
    // instead of reading outside the table.
    return kPages.at(static_cast<std::size_t>(page - 1));
}

ListRect ListPlace(int listId) {
    // Tall lists have a column each: 1041 stands at x = 20 + 140 = 160, with the top margin as its
    // y.
    if (listId >= kFirstTallListId) {
        const int column = listId - kFirstTallListId;
        return {kListsLeft + kListWidth * column, kListsTop, kListWidth, kTallListHeight};
    }
    // Short lists fill column by column, even offsets above and odd ones below: 1037 has i = 3, so
    // column 1 and the lower row, at (160, 172). The id is not checked against the valid range.
    const int i = listId - kFirstListId;
    return {kListsLeft + kListWidth * (i / 2), i % 2 == 0 ? kListsTop : kLowerRowTop, kListWidth,
            kShortListHeight};
}

int ListColumn(int listId) {
    // Inverts the x formula of ListPlace, so the column follows from the place and the rule is
    // kept only once.
    return (ListPlace(listId).x - kListsLeft) / kListWidth;
}

// The entries point into the static page tables, so they outlive the conditions they were built
// from. Table order is kept.
std::vector<ShownList> ShownLists(int page, const PageConditions& conditions) {
    std::vector<ShownList> shown;
    for (const PageList& list : PageTable(page).lists) {
        if (!IsShown(list.shown, conditions))
            continue;
        // On a VMD-B, page 3 has nothing but the dither list, which then leads the page.
        const bool leads =
            page == 3 && list.field == Field::DitherControl && conditions.chipType == kChipVmdB;
        // Only the place changes for a moved list; its own id stays reachable through the pointer.
        // Without the move, the dither list would keep the place of 1036 in the second column and
        // leave the first one empty.
        shown.push_back({&list, leads ? kFirstListId : list.listId,
                         conditions.serialFormatLocked && IsSerialFormatList(page, list.field)});
    }
    return shown;
}

int PageWidth(int page, const PageConditions& conditions) {
    int columns = 0;
    // The rightmost occupied column counts, not the number of lists. Page 2 shows two tall lists
    // outside advanced mode, so 140 * 2 + 40 = 320; a third one on a VMD-A in advanced mode makes
    // it 460.
    for (const ShownList& shown : ShownLists(page, conditions))
        columns = std::max(columns, ListColumn(shown.placeOf) + 1);
    return columns <= 1 ? kOneColumnWidth : kListWidth * columns + kWidthMargin;
}

// The reverse of WriteItem, for showing the current setting when a list is filled.
std::optional<int> ItemForValue(const PageList& list, const RegisterImage& image) {
    const int value = ReadField(image, list.field);
    int item = value;
    if (list.field == Field::NotchDelay) {
        // Only the six codes of the list have an item; any other code shows no selection.
        const auto code = std::find(kNotchCodes.begin(), kNotchCodes.end(), value);
        // The check has to come before NotchIndexFromCode, which returns 0 for unknown codes as
        // well: code 5 would otherwise appear as "No Notch", while code 7 correctly gives item 3.
        if (code == kNotchCodes.end())
            return std::nullopt;
        item = NotchIndexFromCode(value);
    }
    // A field can hold a value its list has no item for, such as 3 in the three-item serial mode
    // list; that selects nothing.
    if (item < 0 || item >= static_cast<int>(list.items.size()))
        return std::nullopt;
    return item;
}

void WriteItem(const PageList& list, int item, RegisterImage& image) {
    // Apart from the notch list, the item goes to the field as it is, without a range check, so
    // the caller must pass an index from this list.
    const int value = list.field == Field::NotchDelay ? NotchCodeFromIndex(item) : item;
    WriteField(image, list.field, value);
}

std::optional<NoteMode> JumperNoteFor(int page, const PageList& list, int item,
                                      const RegisterImage& image, const NoteFlags& flags) {
    if (page != 1 || list.field != Field::SpdifSelect)
        return std::nullopt;
    // The image must still hold the old input here. Asked after WriteItem, the item and the field
    // would agree and no note would ever be due.
    const int input = ReadField(image, Field::SpdifSelect);
    // Item 1 is SPDIF and item 0 is DSD/SERIAL, the same numbers the field holds. Choosing the
    // input already in use matches neither test.
    if (item == 1 && input == 0 && !flags.suppressSpdifNote)
        return kSpdifInputNote;
    if (item == 0 && input == 1 && !flags.suppressSerialNote)
        return kSerialInputNote;
    return std::nullopt;
}

// Saves whole registers, not single fields. The automute level is copied for every page, though
// only page 1 puts it back.
PageRestorePoint::PageRestorePoint(int page, const RegisterImage& image)
    : m_page(page),
      m_pageRegister(image[static_cast<std::size_t>(PageTable(page).reg)]),
      m_automuteLevel(image[kAutomuteLevel]) {}

void PageRestorePoint::Restore(RegisterImage& image) const {
    // Overwrites the full register, so any other change made to it since the page opened is undone
    // too.
    image[static_cast<std::size_t>(PageTable(m_page).reg)] = m_pageRegister;
    // The input select bit of page 1 lies in this register, outside the one named in the table.
    // Other pages leave it alone, so an automute change made meanwhile survives their "Cancel".
    if (m_page == 1)
        image[kAutomuteLevel] = m_automuteLevel;
}

}  // namespace velmor8::core
