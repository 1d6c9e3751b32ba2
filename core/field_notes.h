// What each register field is for, in words: one short sentence for a tooltip and a longer
// explanation for the user guide. The register map says where a field lives; this table says
// what it means to the person setting it, and is the only place where that is written.
#pragma once

#include <span>
#include <string_view>

namespace velmor8::core {

struct FieldNote {
    std::string_view field;        // the register map's name, as `velmor8ctl set` takes it
    std::string_view summary;      // one short sentence
    std::string_view explanation;  // what the field does to the output
};

// Every field of the register map, in register order.
std::span<const FieldNote> FieldNotes();

// The note of the field with this exact name, or nullptr.
const FieldNote* FindFieldNote(std::string_view field);

}  // namespace velmor8::core
