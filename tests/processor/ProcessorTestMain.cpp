#include "tests/support/AssertionChecks.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace
{
    /** Holds JUCE's message manager for the whole run (the value-tree state
        and the asynchronous updater need one) and fails any test during
        which JUCE logs an assertion. */
    class JuceEnvironment : public ::testing::Environment
    {
    public:
        void SetUp() override
        {
            juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
            qev::test::installAssertionChecks();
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
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}
