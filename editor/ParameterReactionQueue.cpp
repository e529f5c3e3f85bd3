#include "editor/ParameterReactionQueue.h"

namespace qev
{
    ParameterReactionQueue::ParameterReactionQueue (Delivery d) : delivery (std::move (d)) {}

    ParameterReactionQueue::~ParameterReactionQueue()
    {
        *life = false;
        stop();
    }

    void ParameterReactionQueue::mark (int parameterIndex) noexcept
    {
        if (parameterIndex < 0 || parameterIndex >= capacity)
            return;

        marked.fetch_or (std::uint64_t { 1 } << parameterIndex, std::memory_order_acq_rel);

        // Only the message thread asks for an early delivery: an async
        // update posts a message, which other threads must not do here. A
        // mark made by a running delivery is collected by it.
        if (! stopped.load (std::memory_order_acquire))
            if (auto* messages = juce::MessageManager::getInstanceWithoutCreating())
                if (messages->isThisTheMessageThread() && ! delivering)
                    triggerAsyncUpdate();
    }

    void ParameterReactionQueue::start (int intervalMilliseconds)
    {
        stopped = false;
        startTimer (intervalMilliseconds);
        if (hasMarks())
            triggerAsyncUpdate();
    }

    void ParameterReactionQueue::stop()
    {
        stopped = true;
        stopTimer();
        cancelPendingUpdate();
    }

    void ParameterReactionQueue::deliver()
    {
        if (delivering)
            return;

        // A reaction may run the message loop, where a host can close the
        // window and destroy this queue: nothing of it is touched then.
        const auto alive = life;
        delivering = true;
        for (int pass = 0; pass < maxPassesPerDelivery; ++pass)
        {
            if (stopped.load (std::memory_order_acquire))
                break;

            const auto taken = marked.exchange (0, std::memory_order_acq_rel);
            if (taken == 0)
                break;

            const auto left = delivery (taken);
            if (! *alive)
                return;

            // Left over (the window is not built yet): the timer asks again.
            if (left != 0)
            {
                marked.fetch_or (left, std::memory_order_acq_rel);
                break;
            }
        }
        delivering = false;
    }

    void ParameterReactionQueue::timerCallback()
    {
        ++ticks;
        deliver();
    }
    void ParameterReactionQueue::handleAsyncUpdate() { deliver(); }
}
