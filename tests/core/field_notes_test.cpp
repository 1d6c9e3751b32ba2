#include "core/field_notes.h"

#include <gtest/gtest.h>

#include "core/register_map.h"

namespace velmor8::core {
namespace {

TEST(FieldNotes, EveryFieldOfTheRegisterMapHasOneNoteInRegisterOrder) {
    const auto notes = FieldNotes();
    ASSERT_EQ(notes.size(), kRegisterMap.size());
    for (std::size_t i = 0; i < kRegisterMap.size(); ++i) {
        EXPECT_EQ(notes[i].field, kRegisterMap[i].name);
        EXPECT_EQ(FindFieldNote(kRegisterMap[i].name), &notes[i]) << kRegisterMap[i].name;
    }
}

TEST(FieldNotes, EveryNoteHasAShortSentenceForATooltipAndAnExplanation) {
    for (const FieldNote& note : FieldNotes()) {
        EXPECT_FALSE(note.summary.empty()) << note.field;
        EXPECT_EQ(note.summary.back(), '.') << note.field;
        // A tooltip is read at a glance.
        EXPECT_LE(note.summary.size(), 90u) << note.field;
        EXPECT_FALSE(note.explanation.empty()) << note.field;
        EXPECT_EQ(note.explanation.back(), '.') << note.field;
    }
}

TEST(FieldNotes, AnUnknownOrMiscasedNameHasNoNote) {
    EXPECT_EQ(FindFieldNote("Volume1"), nullptr);
    EXPECT_EQ(FindFieldNote("dpllbandwidth"), nullptr);
    EXPECT_EQ(FindFieldNote(""), nullptr);
    ASSERT_NE(FindFieldNote("DpllBandwidth"), nullptr);
}

}  // namespace
}  // namespace velmor8::core
