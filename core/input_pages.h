// The seven pages of the input settings dialog as data: which of the nine picture lists each
// page uses, their titles, items and pictures, the field each list edits and when it is
// shown; and the rules around them (which item a field value selects, the live write of a
// choice, the page's width, the jumper note a choice of input asks for, and what "Cancel"
// puts back). The dialog in ui/ only draws what this says.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "core/register_image.h"
#include "core/stream_control.h"

namespace velmor8::core {

inline constexpr int kInputPageCount = 7;
inline constexpr int kFirstListId = 1034;      // the six short lists are 1034 to 1039
inline constexpr int kFirstTallListId = 1040;  // the three tall lists are 1040 to 1042
inline constexpr int kListCount = 9;
inline constexpr int kPictureCount = 61;

struct ListItem {
    const char* text;  // UTF-8
    int picture;       // 0 to 60
};

// When a list of a page is shown, by the advanced switch and the chip.
enum class ShownWhen {
    Always,
    Advanced,
    AdvancedNotVmdB,
    AdvancedVmdA,
    NotVmdB,
    VmdBOrAdvanced,
};

struct PageList {
    int listId;
    const char* title;
    std::span<const ListItem> items;
    Field field;
    ShownWhen shown = ShownWhen::Always;
};

struct InputPage {
    int reg;  // the register "Cancel" restores (page 1 also restores register 8)
    std::span<const PageList> lists;
};

// Page 1 to 7.
const InputPage& PageTable(int page);

struct ListRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ListRect&) const = default;
};

// Where list 1034 to 1042 stands, in client pixels, and the column it is in (0 to 2).
ListRect ListPlace(int listId);
int ListColumn(int listId);

// A list as a page shows it under the current conditions.
struct ShownList {
    const PageList* list;
    int placeOf;       // the list whose place it takes: its own id, unless moved
    bool itemsLocked;  // title only, no items, disabled
};

struct PageConditions {
    int chipType = kChipUnknown;
    bool advancedMode = false;
    bool serialFormatLocked = false;
};

std::vector<ShownList> ShownLists(int page, const PageConditions& conditions);

// The dialog's client width: 195 for one column of lists, otherwise 140 per column + 40.
int PageWidth(int page, const PageConditions& conditions);

// The item a field value selects, or nothing for a value without an item.
std::optional<int> ItemForValue(const PageList& list, const RegisterImage& image);
// Writes the chosen item into the list's field; only the field's bits change.
void WriteItem(const PageList& list, int item, RegisterImage& image);

// The jumper note that choosing this item asks for before it is written, if any: only
// "Input Select" of page 1 has one, and only for a change of input whose note is not
// suppressed.
struct NoteFlags {
    bool suppressSpdifNote = false;
    bool suppressSerialNote = false;
};
std::optional<NoteMode> JumperNoteFor(int page, const PageList& list, int item,
                                      const RegisterImage& image, const NoteFlags& flags);

// The registers a page may change, as they were when it opened; "Cancel" puts them back.
class PageRestorePoint {
public:
    PageRestorePoint(int page, const RegisterImage& image);
    void Restore(RegisterImage& image) const;

private:
    int m_page;
    std::int32_t m_pageRegister;
    std::int32_t m_automuteLevel;
};

}  // namespace velmor8::core
