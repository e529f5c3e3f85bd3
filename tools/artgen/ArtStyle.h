#pragma once

// The drawing vocabulary every picture shares: one dark palette, the fonts,
// and the elements the window is made of (panels, headings, captions, dial
// wells, text-box slots, button faces). Sizes are given for the regular
// window and multiplied by the size mode's scale, so the high-resolution
// pictures are drawn anew at their own size rather than scaled up.

#include "editor/EditorLayout.h"

#include <juce_graphics/juce_graphics.h>

namespace qev::artgen
{
    namespace palette
    {
        // clang-format off
        inline const juce::Colour base          { 0xff17181c };  // window
        inline const juce::Colour baseDeep      { 0xff121316 };  // toolbar, troughs
        inline const juce::Colour panel         { 0xff202125 };
        inline const juce::Colour panelTop      { 0xff25262b };  // top of the panel's gradient
        inline const juce::Colour panelEdge     { 0xff2e2f35 };
        inline const juce::Colour well          { 0xff131417 };
        inline const juce::Colour wellRim       { 0xff34363d };
        inline const juce::Colour slot          { 0xff0f1013 };
        inline const juce::Colour slotEdge      { 0xff2c2e34 };
        inline const juce::Colour heading       { 0xffd9dbe1 };
        inline const juce::Colour caption       { 0xffa3a7b0 };
        inline const juce::Colour faint         { 0xff6c707a };  // scale marks, secondary text
        inline const juce::Colour brandBlue     { 0xff1d4ebf };
        inline const juce::Colour sceneFill     { 0xff0f1013 };
        // clang-format on

        // clang-format off
        // Buttons: the same label in every state, the state shown by the face.
        inline const juce::Colour buttonNormal     { 0xff111214 };
        inline const juce::Colour buttonNormalEdge { 0xff30323a };
        inline const juce::Colour buttonNormalText { 0xff8e929c };
        inline const juce::Colour buttonOver       { 0xff3b3e46 };
        inline const juce::Colour buttonOverEdge   { 0xff565a64 };
        inline const juce::Colour buttonOverText   { 0xffeceef2 };
        inline const juce::Colour buttonDown       { 0xff1d4ebf };
        inline const juce::Colour buttonDownEdge   { 0xff3f6fde };
        inline const juce::Colour buttonDownText   { 0xffffffff };
        // clang-format on
    }

    enum class Face
    {
        normal,
        over,
        down
    };

    struct FaceColours
    {
        juce::Colour fill, edge, ink;
    };

    FaceColours faceColours (Face face);

    /** Scale of a size mode relative to the regular window. */
    float scaleOf (layout::SizeMode mode);

    juce::Rectangle<float> toFloat (const layout::Box& box);

    /** The default sans-serif face (DejaVu on Debian) at this height. */
    juce::Font sansFont (float height, bool bold);

    /** A new opaque or transparent ARGB picture of this size. */
    juce::Image blankPicture (layout::Size size, juce::Colour fill = juce::Colours::transparentBlack);

    /** A panel's picture: base colour outside, a rounded dark panel with a
        faint rim inside. */
    void drawPanelBody (juce::Graphics& g, juce::Rectangle<float> area, float scale);

    /** A heading centred at the top of a panel, with a blue bracket line on
        both sides that turns down at the panel's margins. */
    void drawHeading (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> row, float margin,
                      float scale);

    /** A caption in small spaced capitals, centred in the area. */
    void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float scale,
                      juce::Justification justification = juce::Justification::centred);

    /** The dark round well a dial turns in, the recessed slot its text box
        sits in (placed as the framework places the dial and its box) and its
        caption just above the well. */
    void drawDialBed (juce::Graphics& g, const juce::String& caption, const layout::Box& dial, layout::Size textBox,
                      float scale);

    /** A recessed rounded slot (text boxes, read-outs, troughs). */
    void drawSlot (juce::Graphics& g, juce::Rectangle<float> area, float scale);

    /** The darker trough a group of tabs lies in. */
    void drawTabTrough (juce::Graphics& g, juce::Rectangle<float> area, float scale);

    /** A button face filling the area in the state's colours. */
    void drawButtonFace (juce::Graphics& g, juce::Rectangle<float> area, Face face, float scale);

    /** A label fitted into the area in one line. */
    void drawButtonLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Colour ink,
                          float height);
}
