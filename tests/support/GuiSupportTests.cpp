/*
 * Tests of the GUI test harness itself, each using the setup the test main puts in place: the
 * assertion checks, the URL recorder and a live JUCE GUI initialiser. Pixel probes are run on a
 * drawn image and on its PNG round trip. The message-loop helpers are timed against the
 * millisecond counter, and one window is opened on a real display when there is one.
 */
#include "tests/support/GuiTestSupport.h"

#include "editor/UrlLauncher.h"

#include <thread>
#include <vector>

// The harness itself: assertions reach the recorder, probes read what was
// drawn, screenshots land on disk, the message loop's waits deliver what
// they wait for.

namespace
{
    /** A timer that counts its ticks. */
    struct TickCounter : juce::Timer
    {
        // Incremented on the message thread; the test reads it between pump steps.
        int ticks = 0;
        void timerCallback() override { ++ticks; }
    };

    TEST (GuiSupport, JuceAssertionsAreLoggedToTheRecorder)
    {
        // While it lives, the assertion below is counted by expected and, as the last check shows,
        // is not added to loggedAssertions.
        qev::test::ScopedExpectedAssertions expected ("GuiSupportTests.cpp");
        const auto before = qev::test::loggedAssertions().size();
        jassertfalse;
        EXPECT_EQ (expected.count(), 1);
        EXPECT_EQ (qev::test::loggedAssertions().size(), before);
    }

    TEST (GuiSupport, ProbesReadKnownFills)
    {
        // 40x30 ARGB, cleared to transparent black by the last argument.
        juce::Image image (juce::Image::ARGB, 40, 30, true);
        {
            juce::Graphics g (image);
            g.setColour (juce::Colour (0xff1d4ebf));
            // Covers pixels 10 to 19 on both axes.
            g.fillRect (10, 10, 10, 10);
        }
        EXPECT_TRUE (qev::test::pixelNear (image, 15, 15, juce::Colour (0xff1d4ebf), 0));
        EXPECT_FALSE (qev::test::pixelNear (image, 5, 5, juce::Colour (0xff1d4ebf)));
        // (9,9) lies outside the square, but its 3x3 block includes (10,10), so the probe passes
        // at tolerance 0.
        EXPECT_TRUE (qev::test::pixelNearAround (image, 9, 9, juce::Colour (0xff1d4ebf), 0));
        // x = 40 is one past the last column: pixelNear fails on bounds even though the colour
        // would match.
        EXPECT_FALSE (qev::test::pixelNear (image, 40, 0, juce::Colours::transparentBlack));
        // The area spans 8 to 21 on both axes, 196 pixels, of which 100 are blue and 96
        // transparent, so blue wins.
        EXPECT_EQ (qev::test::dominantColour (image, { 8, 8, 14, 14 }), juce::Colour (0xff1d4ebf));
        // 100 blue pixels against 1100 transparent ones.
        EXPECT_EQ (qev::test::dominantColour (image, { 0, 0, 40, 30 }), juce::Colours::transparentBlack);

        const auto file = qev::test::saveScreenshot (image, "probe_fixture");
        const auto back = juce::ImageFileFormat::loadFrom (file);
        ASSERT_TRUE (back.isValid());
        EXPECT_TRUE (qev::test::pixelNear (back, 15, 15, juce::Colour (0xff1d4ebf), 0));
    }

    TEST (GuiSupport, AddressesAreRecordedInsteadOfOpened)
    {
        const auto before = qev::test::launchedUrls().size();
        // Only the first address is expected to reach the recorder. Counts are taken relative to
        // before, because the log keeps everything since the run began.
        qev::urls::open (juce::URL ("https://example.org/manual"));
        qev::urls::open (juce::URL());
        const auto after = qev::test::launchedUrls();
        ASSERT_EQ (after.size(), before + 1) << "an empty address opens nothing";
        EXPECT_EQ (after[before], "https://example.org/manual");
    }

    TEST (GuiSupport, PumpDeliversWhatWasPostedAndRunsForItsTime)
    {
        // The plug-in runs no modal loop, and the framework's timed loop is
        // not compiled in: the tests' pump runs the message loop itself.
        juce::Slider slider;
        int heard = 0;
        slider.onValueChange = [&heard] { ++heard; };
        // Queued asynchronously, so heard stays 0 until the loop runs.
        slider.setValue (3.0, juce::sendNotificationAsync);
        bool called = false;
        juce::MessageManager::callAsync ([&called] { called = true; });
        EXPECT_EQ (heard, 0);
        const auto start = juce::Time::getMillisecondCounter();
        qev::test::pump (100);
        // 99 rather than 100 leaves room for rounding in the millisecond counter.
        EXPECT_GE (juce::Time::getMillisecondCounter() - start, 99u);
        EXPECT_EQ (heard, 1) << "the pump delivers what was posted before it";
        EXPECT_TRUE (called);
    }

    TEST (GuiSupport, DeliverPostedRunsWhatWasPostedFromAnyThreadAndWhatThatPosts)
    {
        std::vector<int> order;
        juce::MessageManager::callAsync (
                [&order]
                {
                    order.push_back (1);
                    // Posted from inside a delivered message, so it queues behind 2, which was
                    // already pending; first-in, first-out order gives 1, 2, 3.
                    juce::MessageManager::callAsync ([&order] { order.push_back (3); });
                });
        // Joined before deliverPosted, so message 2 is already queued behind message 1.
        std::thread ([&order] { juce::MessageManager::callAsync ([&order] { order.push_back (2); }); }).join();
        EXPECT_TRUE (qev::test::deliverPosted());
        EXPECT_EQ (order, (std::vector<int> { 1, 2, 3 }));
    }

    TEST (GuiSupport, PumpUntilDeliversTimersAndGivesUpAtItsCap)
    {
        TickCounter counter;
        counter.startTimer (10);
        EXPECT_TRUE (qev::test::pumpUntil ([&] { return counter.ticks > 3; }));
        counter.stopTimer();
        EXPECT_GT (counter.ticks, 3);

        const auto start = juce::Time::getMillisecondCounter();
        // The condition never holds, so pumpUntil returns false once 0.05 s have passed.
        EXPECT_FALSE (qev::test::pumpUntil ([] { return false; }, 0.05));
        EXPECT_GE (juce::Time::getMillisecondCounter() - start, 49u);
    }

    TEST (GuiSupport, RunTimerTicksLastsItsTicksOfTheInterval)
    {
        // Its first tick may come at once; a timer of the same interval
        // started before ticks with it.
        TickCounter running;
        running.startTimer (15);
        const auto start = juce::Time::getMillisecondCounter();
        // The first of the 6 ticks may come at once, so only 5 intervals of 15 ms, 75 ms, are
        // guaranteed.
        EXPECT_TRUE (qev::test::runTimerTicks (6, 15));
        EXPECT_GE (juce::Time::getMillisecondCounter() - start, 5u * 15u);
        // A timer of the same interval started before ticks at least ticks - 1 = 5 times.
        EXPECT_GE (running.ticks, 5);
        running.stopTimer();
    }

    TEST (GuiSupport, AWindowOpensOnTheDisplay)
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            GTEST_SKIP() << "no display";
        struct Filled : juce::Component
        {
            void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
        } window;
        window.setSize (120, 80);
        window.setOpaque (true);
        window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        window.setVisible (true);
        // isShowing turns true only once the peer is visible, which needs the message loop to run.
        EXPECT_TRUE (qev::test::pumpUntil ([&] { return window.isShowing(); }));
        window.removeFromDesktop();
    }
}
