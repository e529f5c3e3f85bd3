/*
 * Intercepts JUCE's logger and sorts assertion messages into one shared, mutex-guarded log.
 * Messages naming the file a ScopedExpectedAssertions expects only raise a counter; the rest are
 * stored. A GoogleTest listener notes the stored count as each test starts and turns every message
 * added before it ends into a failure of that test.
 */
#include "tests/support/AssertionChecks.h"

#include <iostream>
#include <mutex>

namespace qev::test
{
    namespace
    {
        struct AssertionLog
        {
            std::mutex lock;
            juce::StringArray messages;
            juce::String expectedFile;
            int expectedCount = 0;
        };

        AssertionLog& assertionLog()
        {
            // A function-local static is built on first use, so the recorder, listener and scoped
            // objects share one log.
            static AssertionLog log;
            return log;
        }
    }

    juce::StringArray loggedAssertions()
    {
        auto& log = assertionLog();
        std::lock_guard<std::mutex> guard (log.lock);
        return log.messages;
    }

    ScopedExpectedAssertions::ScopedExpectedAssertions (juce::String fileName)
    {
        auto& log = assertionLog();
        std::lock_guard<std::mutex> guard (log.lock);
        // The previous name is restored by the destructor, so a nested instance expects its own
        // file while it lives and the outer one's applies again afterwards.
        previous = log.expectedFile;
        log.expectedFile = std::move (fileName);
        // expectedCount is never reset; count() reports the increase since here, including
        // assertions matched by nested instances.
        countBefore = log.expectedCount;
    }

    int ScopedExpectedAssertions::count() const
    {
        auto& log = assertionLog();
        std::lock_guard<std::mutex> guard (log.lock);
        return log.expectedCount - countBefore;
    }

    ScopedExpectedAssertions::~ScopedExpectedAssertions()
    {
        auto& log = assertionLog();
        std::lock_guard<std::mutex> guard (log.lock);
        log.expectedFile = previous;
    }

    //==============================================================================
    /** Records JUCE's assertion messages (the shared code logs them) and
        passes everything else to standard error. */
    class AssertionRecorder : public juce::Logger
    {
    public:
        void logMessage (const juce::String& message) override
        {
            if (message.startsWith ("JUCE Assertion failure"))
            {
                auto& log = assertionLog();
                std::lock_guard<std::mutex> guard (log.lock);
                // An empty expected name matches nothing, so outside any scope every assertion is
                // stored; inside one, matching is a substring test on the whole message.
                if (log.expectedFile.isNotEmpty() && message.contains (log.expectedFile))
                    ++log.expectedCount;
                else
                    log.messages.add (message);
            }
            std::cerr << message << std::endl;
        }
    };

    /** Fails the test during which a JUCE assertion was logged, the way
        GoogleTest's own leak-checker example does (a failure added while the
        test ends belongs to that test). */
    class AssertionListener : public ::testing::EmptyTestEventListener
    {
    public:
        void OnTestStart (const ::testing::TestInfo&) override { countAtStart = loggedAssertions().size(); }

        void OnTestEnd (const ::testing::TestInfo&) override
        {
            const auto all = loggedAssertions();
            // Only messages added since OnTestStart become failures, one per message, so earlier
            // tests' assertions are not reported again.
            for (int i = countAtStart; i < all.size(); ++i)
                ADD_FAILURE() << all[i].toStdString();
        }

    private:
        int countAtStart = 0;
    };

    void installAssertionChecks()
    {
        static AssertionRecorder recorder;
        juce::Logger::setCurrentLogger (&recorder);
        ::testing::UnitTest::GetInstance()->listeners().Append (new AssertionListener());
    }

    void removeAssertionLogger() { juce::Logger::setCurrentLogger (nullptr); }
}
