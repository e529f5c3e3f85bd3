#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>
#include <vector>

/** Reading a saved state block into the parameter tree it holds: the one
    parser of the plug-in's own saved bytes, apart from the processor so that
    it can be fuzzed with nothing but JUCE's core and data structures. */
namespace qev::state
{
    /** A parameter's ID and the value it holds now, in its own units. */
    struct CurrentValue
    {
        juce::String id;
        float value;
    };

    /** The framework's binary XML wrapper (magic "VC2!", a 32-bit text
        length, UTF-8 text, a terminating zero) around a tree whose root tag
        is rootType, compared ignoring case. A length larger than the data is
        cut at the end of the data. Returns an invalid tree for a block of 8
        bytes or fewer, a wrong magic, a length of 0 or less, text that the
        bounded check of shared/StateTextCheck.h refuses (not UTF-8, nested
        deeper than 4 levels, longer than 256 KB, a processing instruction
        other than the declaration at its start, a document type, an unknown
        entity, ...) or that is not a complete XML document, or another root.
        Otherwise the tree holds only what the plug-in writes: the root (its
        tag as the document writes it, no properties) and one PARAM child
        with "id" and "value" per parameter of `current` that the document
        names (the last PARAM when several name it); other elements, text,
        attributes and PARAMs naming no parameter are dropped. Each value is
        the number read (see finiteNumberIn), not its text, so that the next
        save writes it at its usual length. A PARAM without such a number is
        given its parameter's current value, and each parameter without a
        child gets one: a restore never resets a parameter to its default,
        and the next save writes every value. Any text it accepts loads in
        milliseconds. */
    juce::ValueTree readSavedState (const void* data, int sizeInBytes, const juce::Identifier& rootType,
                                    const std::vector<CurrentValue>& current);

    /** The number a property holds when it is a complete, finite decimal
        number (a number type, or a text that is nothing but such a number),
        as a parameter reads it; none otherwise. */
    std::optional<double> finiteNumberIn (const juce::var& value);

    /** True when finiteNumberIn finds a number. */
    bool holdsFiniteNumber (const juce::var& value);
}
