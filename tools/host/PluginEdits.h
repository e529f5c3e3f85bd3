// The edits a plug-in reports to its host (VST3 performEdit), as the host's
// own parameter objects hear them: counted per parameter, and recorded over a
// stretch of the host's choosing so that the host can hand them back to the
// plug-in's processor later, as a host that forwards them a block late does.
#pragma once

#include "ParameterFlush.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace sonarith::host
{

    /** Listens to every parameter of a hosted instance. A change its host
        parameter hears is the plug-in's edit unless the host itself makes
        it: its own set of one parameter or a restore (whose values JUCE's
        hosting reads back into every parameter), each marked with a
        HostChange while it runs. The listener runs on whichever thread the
        plug-in edits from. */
    class PluginEditWatch : private juce::AudioProcessorParameter::Listener
    {
    public:
        explicit PluginEditWatch (juce::AudioPluginInstance& instance);
        ~PluginEditWatch() override;

        /** While one lives, the host's own change of the parameter at
            `index` (every parameter: a restore, `everyParameter`) is not
            taken for the plug-in's edit. One at a time, on the host's
            thread. */
        class HostChange
        {
        public:
            static constexpr int everyParameter = -1;
            HostChange (PluginEditWatch* watch, int index);
            ~HostChange();
            HostChange (const HostChange&) = delete;
            HostChange& operator= (const HostChange&) = delete;

        private:
            PluginEditWatch* const watch;
        };

        /** The plug-in's edits of each parameter (by the host's index) so far. */
        std::vector<int> editCounts() const;

        /** From now on, the latest edit of each parameter is kept. */
        void startRecording();

        /** The edits kept since startRecording (the latest of each
            parameter, as the host's next process call would carry them, in
            parameter order), and no more recording. */
        std::vector<ParameterChange> stopRecording();

    private:
        void parameterValueChanged (int index, float value) override;
        void parameterGestureChanged (int, bool) override {}

        static constexpr int nobody = -2;

        juce::AudioPluginInstance& instance;
        std::vector<Steinberg::Vst::ParamID> ids; // by the host's index
        std::vector<std::atomic<int>> counts;     // by the host's index
        std::atomic<int> hostChanging { nobody }; // the index the host sets, or everyParameter
        mutable std::mutex recordLock;            // guards the two below
        bool recording = false;
        std::map<int, float> recorded; // index -> latest value
    };

} // namespace sonarith::host
