#include "SceneControls.h"

SceneControls::SceneControls (Reader r, int intervalMs) : reader (std::move (r))
{
    read();
    startTimer (intervalMs);
}

SceneControls::~SceneControls() { stopTimer(); }

void SceneControls::read()
{
    // In a host the window may be built on the host's thread while it holds
    // the message manager's lock.
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    const Frame fresh = reader != nullptr ? reader() : Frame {};
    const juce::SpinLock::ScopedLockType hold (lock);
    frame = fresh;
}

SceneControls::Frame SceneControls::load() const
{
    const juce::SpinLock::ScopedLockType hold (lock);
    return frame;
}

void SceneControls::timerCallback() { read(); }
