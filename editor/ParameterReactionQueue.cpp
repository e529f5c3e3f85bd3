#include "editor/ParameterReactionQueue.h"

namespace qev
{
    ParameterReactionQueue::ParameterReactionQueue (Delivery d) : delivery (std::move (d)) {}

    ParameterReactionQueue::~ParameterReactionQueue() { stop(); }

    void ParameterReactionQueue::mark (int parameterIndex) noexcept
    {
        if (parameterIndex < 0 || parameterIndex >= capacity)
            return;

        marked.fetch_or (std::uint64_t { 1 } << parameterIndex, std::memory_order_acq_rel);

        // Only the message thread asks for an early delivery: an async
        // update posts a message, which other threads must not do here.
        if (! stopped.load (std::memory_order_acquire))
            if (auto* messages = juce::MessageManager::getInstanceWithoutCreating())
                if (messages->isThisTheMessageThread())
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
        if (stopped.load (std::memory_order_acquire))
            return;

        const auto taken = marked.exchange (0, std::memory_order_acq_rel);
        if (taken == 0)
            return;

        if (const auto left = delivery (taken); left != 0)
            marked.fetch_or (left, std::memory_order_acq_rel);
    }

    void ParameterReactionQueue::timerCallback() { deliver(); }
    void ParameterReactionQueue::handleAsyncUpdate() { deliver(); }
}
