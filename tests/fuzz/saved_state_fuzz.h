// Fuzz harness of the saved state as a host hands it back to the plug-in:
// the whole component state, as the VST3 layer receives it.
//
// The layer comes first, splitting off its trailer (a zero word, its private
// data, the private data's size as a little-endian 64-bit word, then
// "JUCEPrivateData") as the patched layer does: a state that ends in the
// identifier but whose size does not fit inside the data is refused whole.
// The private data (a value tree holding the layer's bypass) goes through
// the value-tree harness (value_tree_fuzz.h): the check, then JUCE's reader
// only on what the check accepts, as the patched layer reads it. The part
// before the trailer goes to the plug-in's reader with the plug-in's 58
// parameters at their defaults.
//
// Input: the component state's bytes, nothing else.
#ifndef SONARITH_SAVED_STATE_FUZZ_H
#define SONARITH_SAVED_STATE_FUZZ_H

#include <cstddef>
#include <cstdint>

// Runs one input; traps (a fuzz finding) when a promise is broken: the
// trailer split leaves the data, the value-tree harness traps on the private
// data, or the reader returns a tree of another root, one that lacks a
// parameter, or one whose child for a parameter holds no complete finite
// number.
void saved_state_fuzz_one(const uint8_t* data, size_t size);

#endif  // SONARITH_SAVED_STATE_FUZZ_H
