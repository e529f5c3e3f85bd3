// The main of every test program that draws, opens windows or renders
// OpenGL. JUCE prepares X only inside its own applications; a host (and so a
// test) must do it before JUCE starts. No test ever starts a browser: the
// window's addresses are recorded instead.

#include "tests/support/GuiTestSupport.h"

#include "PrepareXServer.h"
#include "tests/support/TestScreen.h"

#include <iostream>

namespace qev::test
{
    void installUrlRecorder();
}

namespace
{
    class GuiEnvironment : public ::testing::Environment
    {
    public:
        void SetUp() override
        {
            juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
            qev::test::installAssertionChecks();
            qev::test::installUrlRecorder();
        }

        void TearDown() override
        {
            juce.reset();
            qev::test::removeAssertionLogger();
        }

    private:
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
    };

    /** Fails every test of the program before it runs: its screen could not
        be had, a fault of the test harness rather than of what is tested. */
    class MissingScreen : public ::testing::Environment
    {
    public:
        explicit MissingScreen (std::string why) : problem (std::move (why)) {}

        void SetUp() override { GTEST_FAIL() << "test harness, not the code under test: " << problem; }

    private:
        const std::string problem;
    };
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // Listing the tests opens no window.
    std::string screenProblem;
    if (! GTEST_FLAG_GET (list_tests))
    {
        screenProblem = qev::test::makeScreenFitTheWindows();
        if (screenProblem.empty())
            screenProblem = qev::test::screenProblemNow();
    }
    const sonarith::x11::PreparedXServer xServer;
    if (! screenProblem.empty())
        ::testing::AddGlobalTestEnvironment (new MissingScreen (screenProblem));
    ::testing::AddGlobalTestEnvironment (new GuiEnvironment());
    return RUN_ALL_TESTS();
}
