#pragma once

// Saved-state texts for the tests of the state's readers, without JUCE.

#include <string>

namespace qev::test
{
    /** The plug-in's root holding `depth` - 1 levels of PARAM elements, one
        inside the other, each with these attributes (" id=... value=...",
        or none); closed to the root's end tag, or left open. */
    inline std::string nestedState (int depth, bool closed, const std::string& attributes = {})
    {
        std::string text = "<zqMH3DParams2>";
        for (int level = 1; level < depth; ++level)
            text += "<PARAM" + attributes + ">";
        if (closed)
        {
            for (int level = 1; level < depth; ++level)
                text += "</PARAM>";
            text += "</zqMH3DParams2>";
        }
        return text;
    }
}
