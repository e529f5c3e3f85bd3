/*
 * Delivers a list of parameter changes to a VST3 plug-in's audio processor by calling process
 * once, with a ProcessData whose only content is inputParameterChanges. ChangeList wraps each
 * ParameterChange in a OnePointQueue, so the plug-in sees one queue per change, in the given
 * order, each holding a single point at sample offset 0. Both wrappers live on
 * flushParameterChanges's stack for the length of that call. Their reference counting does
 * nothing, so the plug-in must not keep them after process returns.
 */
#include "ParameterFlush.h"

#include <pluginterfaces/vst/ivstparameterchanges.h>

namespace sonarith::host
{

    namespace
    {

        namespace Vst = Steinberg::Vst;
        using Steinberg::int32;
        using Steinberg::tresult;

        /** A change's one point at the block's start, as a process call
            carries a host's automation. */
        class OnePointQueue final : public Vst::IParamValueQueue
        {
        public:
            explicit OnePointQueue (ParameterChange c) : change (c) {}

            tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override
            {
                *obj = nullptr;
                return Steinberg::kNoInterface;
            }
            // The counts are fixed because the object belongs to its creator's scope and not to
            // its references, so addRef and release never delete it.
            Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
            Steinberg::uint32 PLUGIN_API release() override { return 1; }

            Vst::ParamID PLUGIN_API getParameterId() override { return change.first; }
            int32 PLUGIN_API getPointCount() override { return 1; }
            // Only index 0 exists. Any other index returns kResultFalse and leaves both outputs
            // untouched.
            tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override
            {
                if (index != 0)
                    return Steinberg::kResultFalse;
                sampleOffset = 0;
                value = change.second;
                return Steinberg::kResultTrue;
            }
            // The queue is read-only: the plug-in cannot append points, so this always fails.
            tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return Steinberg::kResultFalse; }

        private:
            const ParameterChange change;
        };

        /** The changes of one process call; lives on the caller's stack for
            that call. */
        class ChangeList final : public Vst::IParameterChanges
        {
        public:
            // Builds one queue per change. A duplicated parameter ID yields two queues, and both
            // are passed on.
            explicit ChangeList (const std::vector<ParameterChange>& changes) : queues (changes.begin(), changes.end())
            {
            }

            tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override
            {
                *obj = nullptr;
                return Steinberg::kNoInterface;
            }
            Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
            Steinberg::uint32 PLUGIN_API release() override { return 1; }

            int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }
            Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
            {
                // An index out of range, negative ones included, gets null instead of a read past
                // the vector.
                return index >= 0 && index < (int32) queues.size() ? &queues[(size_t) index] : nullptr;
            }
            Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override
            {
                return nullptr;
            }

        private:
            std::vector<OnePointQueue> queues;
        };

    } // namespace

    bool flushParameterChanges (Vst::IComponent& component, const std::vector<ParameterChange>& changes)
    {
        Vst::IAudioProcessor* processor = nullptr;

        // On success queryInterface adds a reference, which the release after process balances.
        if (component.queryInterface (Vst::IAudioProcessor::iid, (void**) &processor) != Steinberg::kResultOk
            || processor == nullptr)
            return false;

        ChangeList list (changes);
        // Apart from the mode, the sample size and the change list, the struct keeps its defaults,
        // so the call carries no samples and no audio buses.
        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.inputParameterChanges = &list;
        const bool processed = processor->process (data) == Steinberg::kResultOk;
        processor->release();
        return processed;
    }

} // namespace sonarith::host
