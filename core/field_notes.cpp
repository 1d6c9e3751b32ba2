#include "core/field_notes.h"

#include <algorithm>
#include <array>

namespace velmor8::core {
namespace {

// Written for engineers who know DACs but not this chip. Each explanation says what the field
// selects and how the program itself uses it, and stops where knowledge of the chip stops.
// Values, status texts, chips, defaults and where the window offers a field are stated by the
// tables they come from, so they are not repeated here.
constexpr std::array<FieldNote, 32> kNotes{{
    {"SpdifSelect", "Chooses the DAC's input: the serial (DSD or I2S-family) input or S/PDIF.",
     "Selects the input the DAC plays: the DSD or serial input, which carries the program's "
     "own streams, or the S/PDIF input. The board's jumpers must match the choice, which is "
     "why the window shows a jumper note when it changes. Starting \"Stream Audio\" or "
     "\"Stream Tone\" selects the serial input."},
    {"AutomuteThreshold", "The automute threshold, in dB below full scale.",
     "Sets the automute threshold to minus this many decibels. It works together with the "
     "automute time. The window's threshold slider sets it to half of the slider's "
     "position, and the line above the slider reads the threshold in dB."},
    {"AutomuteTime", "The automute time; 0 makes it infinite.",
     "Sets the automute time that goes with the threshold. 0 makes the time infinite; any "
     "other code n gives 2,096,896,000 / n / (sample rate x 64) milliseconds, so one code "
     "means a longer time at a lower sample rate: code 4 is 85.32 ms at 96 kHz and 185.74 ms "
     "at 44.1 kHz. The window's time slider stands at the code itself, and its line shows "
     "the time at the rate of the last stream (96 kHz before any)."},
    {"SerialBits", "The word length the DAC expects on its serial input.",
     "Sets the word length of the serial input, which must match what the source sends. "
     "The playlist sets 24 bit when it starts; the tone generator sets the width chosen in "
     "its window and builds the tone to suit."},
    {"SerialMode", "The serial format the DAC expects: I2S, left or right justified.",
     "Sets the alignment of the serial input, which like the word length must match the "
     "source. The playlist sets left justified when it starts; the tone generator sets the "
     "alignment chosen in its window. While a stream window is open, the input settings "
     "page shows this list and the word length's without items."},
    {"NonOverlapControl", "Chooses the standard or the non-overlapping output driver.",
     "Chooses the DAC's output driver: the standard driver or the non-overlapping one."},
    {"JitterReduction", "Switches the DAC's jitter reducer in or out.",
     "Puts the DAC's jitter reducer in use or bypasses it. The playlist puts it in use when "
     "it starts."},
    {"DeemphasisBypass", "Uses or bypasses the de-emphasis filter.",
     "Puts the de-emphasis filter in the signal path or bypasses it. De-emphasis is the "
     "treble cut that undoes a recording's pre-emphasis; DeemphasisSelect sets the rate it "
     "is made for. The playlist bypasses it when it starts."},
    {"MuteAll", "Mutes all eight DAC channels.",
     "Mutes every channel of the DAC; it is the \"Mute DAC's\" box. While the box is "
     "checked every image sent to the board keeps the channels muted, and only unchecking "
     "the box unmutes them. The program also mutes for a moment around its own clock and "
     "format changes, and then puts the bit back as it was."},
    {"ModulatorGain", "The modulator's gain: 1/(2^3) or 1/(2^4).",
     "Sets the gain of the DAC's modulator to 1/(2^3) or 1/(2^4)."},
    {"DpllBandwidth", "The bandwidth of the DAC's DPLL, from none to highest.",
     "Sets the bandwidth of the DAC's digital phase-locked loop in eight steps, from no "
     "bandwidth through lowest to highest. The playlist and the tone generator set it to "
     "highest when they start."},
    {"DeemphasisSelect", "The sample rate the de-emphasis filter is made for.",
     "Chooses the rate of the de-emphasis filter. It matters only while DeemphasisBypass "
     "puts the filter in use. The value 3 has no meaning, and the status line then keeps "
     "what it showed before."},
    {"DitherControl", "Dither from the noise-shaped module, or a fixed rotation pattern.",
     "Chooses what the DAC's dither comes from: the noise-shaped module or a fixed rotation "
     "pattern."},
    {"RotatorInput", "Where the rotator takes its input: NS_mod or the external pads.",
     "Chooses the rotator's input: the noise-shaping modulator (NS_mod) or the chip's "
     "external pads."},
    {"Remapping", "Enables or disables remapping.", "Enables or disables the chip's remapping."},
    {"NotchDelay", "Places the notch at MClk/4 to MClk/64, or turns it off.",
     "Sets the notch delay, MClk being the master clock. Only the five codes listed place a "
     "notch; 0 and every other code mean no notch. The window's list has one item for each "
     "of the six choices."},
    {"ChannelPolarity", "Inverts the polarity of chosen channels, one bit per channel.",
     "Bit i inverts channel i + 1 (180 degrees); bit 0 is channel 1. The window's eight "
     "\"180\xC2\xB0\" boxes are these bits; on a VMD-B they show unchecked and cannot be "
     "used."},
    {"Dac8Source", "What DAC 8 plays: channel 8 or channel 6.",
     "Lets DAC 8 play channel 8 of the stream, or channel 6, which DAC 6 then plays too."},
    {"Dac7Source", "What DAC 7 plays: channel 7 or channel 5.",
     "Lets DAC 7 play channel 7 of the stream, or channel 5, which DAC 5 then plays too."},
    {"Dac4Source", "What DAC 4 plays: channel 4 or channel 2.",
     "Lets DAC 4 play channel 4 of the stream, or channel 2, which DAC 2 then plays too."},
    {"Dac3Source", "What DAC 3 plays: channel 3 or channel 1.",
     "Lets DAC 3 play channel 3 of the stream, or channel 1, which DAC 1 then plays too. "
     "\"Default 2-Ch\" turns all four DAC sources over, so that DACs 3, 4, 7 and 8 play "
     "channels 1, 2, 5 and 6."},
    {"Differential", "Pseudo or true differential operation.",
     "Selects pseudo differential or true differential operation."},
    {"IirBandwidth", "The bandwidth of the DAC's IIR filter: normal, 50k, 60k or 70k.",
     "Sets the bandwidth of the DAC's IIR filter: normal, or one of 50k, 60k and 70k."},
    {"FirRolloff", "The roll-off of the DAC's FIR filter: slow or fast.",
     "Chooses a slow or a fast roll-off for the DAC's FIR filter."},
    {"QuantizerQ68", "The width of the quantizer titled Q68: 6 to 9 bits.",
     "Sets the quantizer titled \"Q68\" to a width of 6, 7, 8 or 9 bits."},
    {"QuantizerQ24", "The width of the quantizer titled Q24: 6 to 9 bits.",
     "Sets the quantizer titled \"Q24\" to a width of 6, 7, 8 or 9 bits."},
    {"QuantizerQ57", "The width of the quantizer titled Q57: 6 to 9 bits.",
     "Sets the quantizer titled \"Q57\" to a width of 6, 7, 8 or 9 bits."},
    {"QuantizerQ13", "The width of the quantizer titled Q13: 6 to 9 bits.",
     "Sets the quantizer titled \"Q13\" to a width of 6, 7, 8 or 9 bits."},
    {"ChannelMapping", "Eight channels or two.",
     "Sets the DAC to work with 8 channels or with 2. \"Default\" chooses 8, \"Default 2-Ch\" "
     "and \"DSD Defaults\" choose 2."},
    {"ProgStrap", "The programmable strap, from 0 (worst) to 7 (best dynamic range).",
     "Sets the programmable strap, from 0, which gives the worst dynamic range, to 7, which "
     "gives the best."},
    {"AutomuteLoopback", "Whether automute takes the output to minus infinity.",
     "Chooses whether automute loops the output to minus infinity."},
    {"RampTime", "The ramp time, from 8192/FS down to 64/FS.",
     "Sets the ramp time: code n gives 8192 / 2^n sample periods, FS being the sample rate; "
     "at 48 kHz that is about 171 ms for 8192/FS down to 1.3 ms for 64/FS."},
}};

}  // namespace

std::span<const FieldNote> FieldNotes() {
    return kNotes;
}

const FieldNote* FindFieldNote(std::string_view field) {
    const auto found = std::find_if(kNotes.begin(), kNotes.end(),
                                    [field](const FieldNote& note) { return note.field == field; });
    return found == kNotes.end() ? nullptr : &*found;
}

}  // namespace velmor8::core
