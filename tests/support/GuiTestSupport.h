#pragma once

// Support for the tests that open windows, draw components or render
// OpenGL frames: an X connection prepared the way a host prepares it, JUCE's
// message manager for the whole run, every JUCE assertion turned into a test
// failure, a message pump, screenshots under the build tree and pixel probes.

#include "tests/support/AssertionChecks.h"
#include "tests/support/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <string>

namespace qev::test
{
    /** Runs the message loop for about this many milliseconds: posted
        reactions, asynchronous notifications and timers are delivered. It
        waits for nothing in particular: a test waits with deliverPosted,
        pumpUntil or runTimerTicks (MessageLoop.h). */
    void pump (int milliseconds);

    /** Writes the image as <build>/screenshots/<test program>/<name>.png for
        a person to look at, and returns the file. */
    juce::File saveScreenshot (const juce::Image& image, const juce::String& name);

    /** The addresses the window asked to open since the run began, in order.
        Test programs never start a browser: the main installs a launcher
        that records them instead. */
    juce::StringArray launchedUrls();

    /** The largest per-channel difference between two colours (alpha too). */
    int channelDistance (juce::Colour a, juce::Colour b) noexcept;

    /** A pixel probe: the colour at (x, y) is within tolerance of expected in
        every channel. Failure messages name both colours. */
    ::testing::AssertionResult pixelNear (const juce::Image& image, int x, int y, juce::Colour expected,
                                          int tolerance = 8);

    /** The colour most pixels of the area have (the area is clipped to the
        image): a control's fill, whatever text or icon lies over part of it. */
    juce::Colour dominantColour (const juce::Image& image, juce::Rectangle<int> area);

    /** As pixelNear, but any pixel of the 3x3 block around (x, y) may match:
        for lines and edges whose exact rasterisation may shift by one. */
    ::testing::AssertionResult pixelNearAround (const juce::Image& image, int x, int y, juce::Colour expected,
                                                int tolerance = 8);

    /** The display's pointer used by one test: parked in the top right
        corner, away from every test window, before and after. A test that
        moves the pointer runs on an X screen of its own (CTest gives each one
        SONARITH_TEST_OWN_SCREEN, tests/support/TestScreen.h), so no other
        test's pointer moves or windows are there while it runs. */
    class PointerOwnership
    {
    public:
        PointerOwnership();
        ~PointerOwnership();

        /** Where tests that move the pointer place their windows: clear of
            the top left corner, where other windows open. */
        static constexpr int windowLeft = 770, windowTop = 456;

    private:
        JUCE_DECLARE_NON_COPYABLE (PointerOwnership)
    };
}
