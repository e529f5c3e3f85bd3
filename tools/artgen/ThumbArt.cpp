#include "tools/artgen/ThumbArt.h"

#include "editor/EditorLayout.h"

namespace qev::artgen
{
    juce::Image drawSliderThumb (bool upright)
    {
        const juce::Colour body (133, 229, 239);
        const juce::Colour edge (146, 146, 146);
        const juce::Colour slotOutline (60, 120, 126);

        // Drawn lying flat; the upright thumb is the same capsule turned.
        const auto size = layout::sliderThumbPicture;
        juce::Image flat (juce::Image::ARGB, size.width, size.height, true);
        {
            juce::Graphics g (flat);
            const juce::Rectangle<float> capsule (0.0f, 10.0f, 40.0f, 20.0f); // rows 10 to 29
            g.setColour (edge);
            g.fillRoundedRectangle (capsule, 10.0f);
            g.setColour (body);
            g.fillRoundedRectangle (capsule.reduced (1.0f), 9.0f);

            // The slot: columns 13 to 27, rows 18 to 21, outlined, hollow inside.
            g.setColour (slotOutline);
            g.fillRect (13, 18, 15, 4);
        }
        flat.clear ({ 14, 19, 13, 2 });

        if (! upright)
            return flat;

        // A quarter turn anticlockwise: the flat slot's columns 13 to 27
        // become the upright slot's rows 12 to 26.
        juce::Image turned (juce::Image::ARGB, size.height, size.width, true);
        for (int v = 0; v < size.width; ++v)
            for (int u = 0; u < size.height; ++u)
                turned.setPixelAt (u, v, flat.getPixelAt (size.width - 1 - v, u));
        return turned;
    }
}
