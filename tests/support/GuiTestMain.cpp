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
    if (! GTEST_FLAG_GET (list_tests))
        if (const auto problem = qev::test::makeScreenFitTheWindows(); ! problem.empty())
            std::cerr << "test screen: " << problem << "\n";
    const sonarith::x11::PreparedXServer xServer;
    ::testing::AddGlobalTestEnvironment (new GuiEnvironment());
    return RUN_ALL_TESTS();
}
