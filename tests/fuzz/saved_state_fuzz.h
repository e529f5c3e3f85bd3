// Fuzz harness of the saved state as a host hands it back to the plug-in:
// the whole component state, as the VST3 layer receives it.
//
// The layer comes first, splitting off its trailer (a zero word, its private
// data, the private data's size as a little-endian 64-bit word, then
// "JUCEPrivateData") with shared/FrameworkTrailer.h as the patched layer
// does: a state that ends in the identifier but whose size does not fit
// inside the data is refused whole. The part before the trailer goes to the
// plug-in's reader with the plug-in's 58 parameters at their defaults; its
// text goes through the bounded check of shared/StateTextCheck.h on its own
// as well. The private data (a value tree holding the layer's bypass) goes
// through the value-tree harness (value_tree_fuzz.h) only when the reader
// took the plug-in's part, as the patched layer restores it.
//
// Input: the component state's bytes, nothing else.
#ifndef SONARITH_SAVED_STATE_FUZZ_H
#define SONARITH_SAVED_STATE_FUZZ_H

#include <cstddef>
#include <cstdint>

// Runs one input; traps (a fuzz finding) when a promise is broken: the
// trailer split leaves the data, the value-tree harness traps on the private
// data, the text check accepts a text that JUCE's XML reader cannot read or
// reads deeper or larger than the check's limits, or the reader returns a
// tree of another root, one with anything but a PARAM child holding "id" and
// "value" for each parameter exactly once, or one whose child for a
// parameter holds no complete finite number.
void saved_state_fuzz_one(const uint8_t* data, size_t size);

#endif  // SONARITH_SAVED_STATE_FUZZ_H
