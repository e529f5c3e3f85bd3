#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace qev
{
    /** Parameter changes waiting for the window's reactions, one bit per
        parameter index.

        Any thread marks a change: the audio thread (a motion path writes "x"
        and "z" every engine frame), the host's threads and the message
        thread. Marking is one atomic OR: nothing is allocated, locked or
        posted. The message thread collects the marks and hands them to the
        window: at once (through an async update) for a change made on the
        message thread, otherwise at the next tick of a short timer.

        A reaction does not need the new value, and a change marked twice
        before it is collected needs one reaction, so bits lose nothing.

        Reactions write parameters, which marks them again. Those marks are
        collected by the same delivery, for a few passes at most; what is
        still marked then waits for the timer. Reactions that kept setting
        each other off would otherwise post a message per pass without end,
        and the message loop (which drains its queue before it looks at the
        window system or returns to a host) would never get out. */
    class ParameterReactionQueue
        : private juce::Timer
        , private juce::AsyncUpdater
    {
    public:
        /** Indices 0..63. */
        static constexpr int capacity = 64;

        /** Runs the reactions of the marked indices (bit i: index i) on the
            message thread and returns the bits it left for later. */
        using Delivery = std::function<std::uint64_t (std::uint64_t marked)>;

        explicit ParameterReactionQueue (Delivery delivery);
        ~ParameterReactionQueue() override;

        /** Marks a change of a parameter; any thread, never blocks. An index
            outside 0..63 is ignored. */
        void mark (int parameterIndex) noexcept;

        /** Starts collecting marks made off the message thread. */
        void start (int intervalMilliseconds);

        /** Stops collecting; marks made afterwards stay unread. Message thread. */
        void stop();

        /** Hands what is marked to the delivery now, then what the delivery
            itself marked, for at most maxPassesPerDelivery passes. Message
            thread; a call from inside a delivery (a reaction that runs the
            message loop) leaves the marks to the running one. */
        void deliver();

        static constexpr int maxPassesPerDelivery = 8;

        /** True while marks wait to be collected. */
        bool hasMarks() const noexcept { return marked.load (std::memory_order_acquire) != 0; }

        /** How often the timer has collected since construction: a count of
            the queue's own turns, for waiting a number of them. Message
            thread. */
        int timerTicks() const noexcept { return ticks; }

    private:
        void timerCallback() override;
        void handleAsyncUpdate() override;

        std::atomic<std::uint64_t> marked { 0 };
        std::atomic<bool> stopped { true };
        bool delivering = false;
        int ticks = 0;
        std::shared_ptr<bool> life = std::make_shared<bool> (true);
        Delivery delivery;
    };
}
