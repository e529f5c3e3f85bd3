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
    // Without its screen no test of the program runs, and it fails: a fault
    // of the test harness, not of what is tested.
    if (! screenProblem.empty())
    {
        std::cerr << "test harness, not the code under test: " << screenProblem << std::endl;
        return 1;
    }
    const sonarith::x11::PreparedXServer xServer;
    ::testing::AddGlobalTestEnvironment (new GuiEnvironment());
    return RUN_ALL_TESTS();
}
