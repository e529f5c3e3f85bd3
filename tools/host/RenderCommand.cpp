// render: audio through the plug-in, block by block, with a host play head
// and parameter changes at chosen times.
#include "HostCommands.h"

#include "AllocationCounter.h"

#include "core/AudioSummary.h"
#include "core/BlockPlan.h"
#include "core/PlayHeadClock.h"
#include "core/TestSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace sonarith::host
{

    namespace
    {

        // The transport a DAW would report: tempo, musical position, playing and
        // looping, advanced by the host after every processed block; the host
        // stops, starts and moves it.
        class HostPlayHead : public juce::AudioPlayHead
        {
        public:
            // The clock is built from the render's play-head options and the input's sample rate,
            // and every position this play head reports is read from it.
            HostPlayHead (const PlayHeadOptions& options, double sampleRate) : clock (options, sampleRate) {}

            // A fresh PositionInfo is built from the clock on every call, so a plug-in asking
            // twice within one block gets the same answer. Recording is always false. Tempo and
            // loop points are set only in the cases checked below, and are otherwise left empty.
            juce::Optional<PositionInfo> getPosition() const override
            {
                const auto& o = clock.options();
                PositionInfo info;

                // A tempo of zero or below leaves the tempo unset, so the plug-in sees no tempo at
                // all rather than a zero tempo.
                if (o.bpm > 0.0)
                    info.setBpm (o.bpm);

                // The time signature is reported whether or not a tempo is.
                info.setTimeSignature (TimeSignature { o.timeSigNumerator, o.timeSigDenominator });
                info.setTimeInSamples (clock.samples());
                info.setTimeInSeconds (clock.seconds());
                info.setPpqPosition (clock.ppq());
                info.setPpqPositionOfLastBarStart (clock.lastBarStartPpq());
                info.setIsPlaying (clock.isPlaying());
                info.setIsRecording (false);
                info.setIsLooping (o.looping);

                // Loop points go out only while looping is on; start and end values given without
                // looping are not reported.
                if (o.looping)
                    info.setLoopPoints (LoopPoints { o.loopStartPpq, o.loopEndPpq });

                return info;
            }

            // The render loop calls this after each processed block with that block's length, so
            // during a block the plug-in sees the position of that block's first sample.
            void advance (int samples) { clock.advance (samples); }
            void setPlaying (bool playing) { clock.setPlaying (playing); }
            bool isPlaying() const { return clock.isPlaying(); }
            void locate (double ppq) { clock.locate (ppq); }

        private:
            PlayHeadClock clock;
        };

        // The samples to feed the plug-in, one vector per channel. The render takes its length
        // from the first channel, so all channels are expected to be equally long; the tail of
        // silence is added to each of them.
        struct InputAudio
        {
            std::vector<std::vector<float>> channels;
            double sampleRate = 44100.0;
            juce::String description;
        };

        // Fills `in` from the input file or from a generated test signal, then appends the tail.
        // On any refusal it returns false with a one-line reason and leaves `in` partly filled.
        bool loadInput (const RenderOptions& o, InputAudio& in, std::string& error)
        {
            // A length in samples wins over one in seconds, and either wins over the source's own
            // length. Example: lengthSeconds 2.5 at 48000 Hz gives llround(120000) = 120000
            // samples.
            auto lengthFor = [&o] (double rate, std::int64_t natural)
            {
                // A negative value means that option was not given.
                if (o.lengthSamples >= 0)
                    return o.lengthSamples;

                if (o.lengthSeconds >= 0.0)
                    return (std::int64_t) std::llround (o.lengthSeconds * rate);

                return natural;
            };

            // A relative input path is resolved against the working directory.
            if (! o.inputPath.empty())
            {
                const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (o.inputPath);
                juce::AudioFormatManager formats;
                formats.registerBasicFormats();
                std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

                if (reader == nullptr)
                {
                    error = "cannot read " + file.getFullPathName().toStdString() + " as audio";
                    return false;
                }

                // Only one or two channels are taken, because setInputLayout below can offer the
                // plug-in only mono or stereo.
                if (reader->numChannels < 1 || reader->numChannels > 2)
                {
                    error = "the input has " + std::to_string (reader->numChannels)
                            + " channels; the host feeds mono or stereo";
                    return false;
                }

                // A rate of zero or below means "use the file's rate". Otherwise the two rates
                // must agree to within a millionth of a hertz, because nothing here converts
                // between rates.
                if (o.sampleRate > 0.0 && std::abs (o.sampleRate - reader->sampleRate) > 1.0e-6)
                {
                    error = "the input is " + formatNumber (reader->sampleRate) + " Hz but --rate is "
                            + formatNumber (o.sampleRate) + " Hz; the host does not resample";
                    return false;
                }

                in.sampleRate = reader->sampleRate;
                const auto length = lengthFor (in.sampleRate, reader->lengthInSamples);

                // AudioBuffer sizes are ints, so longer inputs are refused rather than truncated.
                if (length > (std::int64_t) std::numeric_limits<int>::max())
                {
                    error = "the input is too long";
                    return false;
                }

                // The buffer is cleared first so that a requested length longer than the file
                // leaves the rest silent. Example: a 1000-sample file asked for 1500 samples reads
                // 1000 and keeps 500 zeros.
                juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) length);
                buffer.clear();
                reader->read (&buffer, 0, (int) std::min<std::int64_t> (length, reader->lengthInSamples), 0, true,
                              true);

                // Each channel is copied out at exactly the requested length, zeros included.
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    in.channels.emplace_back (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + length);

                in.description = "file " + file.getFullPathName();
            }
            else
            {
                // Without a rate from either the file or --rate, the signal is generated at 44100
                // Hz.
                in.sampleRate = o.sampleRate > 0.0 ? o.sampleRate : 44100.0;

                SignalSpec wanted;
                wanted.kind = o.signal;
                wanted.channels = o.channels;
                // A generated signal's own length is one second of samples, e.g. 48000 at 48000
                // Hz, unless a length was given.
                wanted.samples = lengthFor (in.sampleRate, (std::int64_t) std::llround (in.sampleRate));
                wanted.sampleRate = in.sampleRate;
                wanted.frequency = o.frequency;
                wanted.amplitude = o.amplitude;
                wanted.seed = o.seed;
                wanted.impulseOffset = o.impulseOffset;
                in.channels = generateSignal (wanted);
                in.description = juce::String (signalName (o.signal));
            }

            // The tail is appended as zeros to every channel, so output that continues after the
            // input ends is still captured. Example: 0.5 s at 44100 Hz adds 22050 samples.
            const auto tail = (size_t) std::llround (o.tailSeconds * in.sampleRate);

            for (auto& ch : in.channels)
                ch.resize (ch.size() + tail, 0.0f);

            return true;
        }

        // A host event together with the sample it falls on.
        struct ScheduledHostEvent
        {
            std::int64_t sample = 0;
            TimedHostEvent event;
        };

        // The host events in the order they fall (those at one sample in the
        // order given).
        std::vector<ScheduledHostEvent> timedHostEvents (const RenderOptions& o, double rate)
        {
            // Times are rounded to the nearest sample. The sort is stable, so events at the same
            // sample keep the order they were given in, and the render loop applies them in that
            // order.
            std::vector<ScheduledHostEvent> events;
            for (const auto& e : o.hostEvents)
                events.push_back ({ (std::int64_t) std::llround (e.atSeconds * rate), e });
            std::stable_sort (events.begin(), events.end(),
                              [] (const ScheduledHostEvent& a, const ScheduledHostEvent& b)
                              { return a.sample < b.sample; });
            return events;
        }

        // A resolved parameter change and the sample it is due at.
        struct TimedChange
        {
            std::int64_t sample = 0;
            ResolvedAssignment assignment;
        };

        // Writes the channels as a 32-bit WAV at `rate`. Each channel must hold as many samples as
        // the first, because that count is used for all of them.
        bool writeWav (const juce::File& file, const std::vector<std::vector<float>>& channels, double rate,
                       std::string& error)
        {
            // The old file is removed first, since a JUCE FileOutputStream opened on an existing
            // file writes after its end.
            file.deleteFile();
            auto stream = std::make_unique<juce::FileOutputStream> (file);

            if (stream->failedToOpen())
            {
                error = "cannot write " + file.getFullPathName().toStdString() + ": "
                        + stream->getStatus().getErrorMessage().toStdString();
                return false;
            }

            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                    wav.createWriterFor (stream.get(), rate, (unsigned int) channels.size(), 32, {}, 0));

            if (writer == nullptr)
            {
                error = "cannot create a 32-bit float WAV writer for " + file.getFullPathName().toStdString();
                return false;
            }

            // The stream is handed over only once a writer exists. If creation fails, the
            // unique_ptr still owns the stream and frees it.
            stream.release(); // the writer owns the stream now

            std::vector<const float*> pointers;

            for (const auto& ch : channels)
                pointers.push_back (ch.data());

            // With no channels, or empty ones, no samples are written and the file holds only what
            // the writer puts around them.
            const int samples = channels.empty() ? 0 : (int) channels.front().size();

            if (samples > 0 && ! writer->writeFromFloatArrays (pointers.data(), (int) pointers.size(), samples))
            {
                error = "writing " + file.getFullPathName().toStdString() + " failed";
                return false;
            }

            return true;
        }

        // When each timed change falls, in samples.
        std::vector<std::int64_t> changeSamplesOf (const RenderOptions& o, double rate)
        {
            // The result lines up index by index with o.changes, not in time order, because
            // resolveTimedChanges pairs them by index. A sample position of zero or above wins
            // over seconds. Example: atSeconds 0.25 at 48000 Hz gives 12000.
            std::vector<std::int64_t> samples;

            for (const auto& c : o.changes)
                samples.push_back (c.atSample >= 0 ? c.atSample : (std::int64_t) std::llround (c.atSeconds * rate));

            return samples;
        }

        // A state restored during the render: its bytes, read before playing, and
        // where it falls.
        struct TimedLoad
        {
            std::int64_t sample = 0;
            std::string path;
            juce::MemoryBlock bytes;
        };

        // Every state file is read before the render starts, so the block loop does no file input.
        // The first file that cannot be read stops the command. The loads are then sorted stably
        // by sample, keeping the given order at ties.
        bool readTimedLoads (const RenderOptions& o, double rate, std::vector<TimedLoad>& loads, std::string& error)
        {
            for (const auto& l : o.stateLoads)
            {
                TimedLoad load { (std::int64_t) std::llround (l.atSeconds * rate), l.path, {} };
                const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (l.path);
                if (! file.existsAsFile() || ! file.loadFileAsData (load.bytes))
                {
                    error = "cannot read " + file.getFullPathName().toStdString();
                    return false;
                }
                loads.push_back (std::move (load));
            }

            std::stable_sort (loads.begin(), loads.end(),
                              [] (const TimedLoad& a, const TimedLoad& b) { return a.sample < b.sample; });
            return true;
        }

        // Gives the instance's input bus the input's channel count.
        bool setInputLayout (juce::AudioPluginInstance& instance, int inputChannels, std::string& error)
        {
            // The current layout is copied and only its first input bus is changed, so every other
            // bus keeps what the plug-in chose.
            auto layout = instance.getBusesLayout();

            if (layout.inputBuses.isEmpty())
            {
                error = "the plug-in has no input bus";
                return false;
            }

            // One channel asks for mono and any other count asks for stereo.
            layout.inputBuses.getReference (0)
                    = inputChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();

            // When the plug-in turns the layout down, the reason names both the input asked for
            // and the plug-in's first output bus, or "disabled" if it has no output bus.
            if (! instance.setBusesLayout (layout))
            {
                error = "the plug-in refuses a " + layoutName (layout.inputBuses[0]).toStdString() + " input with a "
                        + layoutName (layout.outputBuses.isEmpty() ? juce::AudioChannelSet::disabled()
                                                                   : layout.outputBuses[0])
                                  .toStdString()
                        + " output";
                return false;
            }

            return true;
        }

        // The changes during the render, resolved and in the order they fall; warns
        // about those beyond the end.
        bool resolveTimedChanges (PluginLoader& loader, const ParameterDirectory& directory, const RenderOptions& o,
                                  const std::vector<std::int64_t>& changeSamples, std::int64_t total,
                                  std::vector<TimedChange>& changes, std::string& error)
        {
            // The assignments are gathered in the order of o.changes, and the loop below pairs
            // resolvedChanges[i] with changeSamples[i] and o.changes[i] by position.
            std::vector<Assignment> changeAssignments;

            for (const auto& c : o.changes)
                changeAssignments.push_back (c.assignment);

            std::vector<ResolvedAssignment> resolvedChanges;

            if (! resolveAssignments (loader, directory, changeAssignments, resolvedChanges, error))
                return false;

            for (size_t i = 0; i < resolvedChanges.size(); ++i)
            {
                // A change at or past the last sample is only warned about and still kept. The
                // render loop never reaches it, so its appliedAt stays -1.
                if (changeSamples[i] >= total)
                    reportWarning ("the change of '" + o.changes[i].assignment.parameter + "' at sample "
                                   + std::to_string (changeSamples[i]) + " lies beyond the render's end");

                changes.push_back ({ changeSamples[i], resolvedChanges[i] });
            }

            // Sorting happens after pairing, so warnings come out in the given order while the
            // changes are applied in time order, with ties in the given order.
            std::stable_sort (changes.begin(), changes.end(),
                              [] (const TimedChange& a, const TimedChange& b) { return a.sample < b.sample; });
            return true;
        }

        // Preroll: silent blocks before the render proper, with the transport
        // stopped at the start as a DAW's stands before it plays; it starts with
        // the render proper. Waits between them let a plug-in finish work that it
        // runs on its own message thread.
        void preroll (juce::AudioPluginInstance& instance, const RenderOptions& o, int maxBlock, HostPlayHead& playHead)
        {
            // The transport stands still during preroll. The guard sets it to the requested
            // playing state on every way out. The play head is never advanced here, so preroll
            // does not move its position.
            playHead.setPlaying (false);
            const juce::ScopeGuard start { [&] { playHead.setPlaying (o.playHead.playing); } };

            // With no preroll blocks, one sleep still gives the plug-in's own threads time before
            // the render proper.
            if (o.prerollBlocks == 0 && o.settleMs > 0)
                juce::Thread::sleep (o.settleMs);

            for (int b = 0; b < o.prerollBlocks; ++b)
            {
                // The block is processed in place, so the buffer needs as many channels as the
                // larger of the input and output counts.
                juce::AudioBuffer<float> silence (
                        std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), maxBlock);
                silence.clear();
                juce::MidiBuffer noMidi;
                instance.processBlock (silence, noMidi);

                if (o.settleMs > 0)
                    juce::Thread::sleep (o.settleMs);

                // Messages are run after each block so that work the plug-in posted while
                // processing it is done before the next block.
                runPendingMessages();
            }
        }

        // Parameters traced through what the plug-in saves: JUCE's VST3 layer
        // carries changes a plug-in makes on its audio thread only as output
        // parameter changes, which JUCE's hosting hands to the plug-in's edit
        // controller without updating the host's parameter objects; the saved state
        // shows the values the plug-in holds.
        class ParameterTraces
        {
        public:
            // One traced parameter. samples[i] and values[i] are one reading.
            struct Trace
            {
                std::string parameter;
                std::vector<std::int64_t> samples;
                std::vector<double> values;
            };

            // Every ID must lead to an entry whose string ID was recovered, because readings come
            // from the saved state by string ID. The first ID that fails stops the selection.
            bool select (const ParameterDirectory& directory, const std::vector<std::string>& ids, std::string& error)
            {
                for (const auto& id : ids)
                {
                    std::string traceError;
                    const auto* entry = directory.find (id, traceError);

                    if (entry == nullptr || entry->stringId.isEmpty())
                    {
                        // The directory's own reason is used when it gave one. Otherwise the entry
                        // was found but its string ID is unknown.
                        error = traceError.empty() ? "cannot trace '" + id + "': its ID is unknown" : traceError;
                        return false;
                    }

                    traces.push_back ({ entry->stringId.toStdString(), {}, {} });
                }

                return true;
            }

            // Does nothing when no parameter is traced, so a render without traces never reads the
            // plug-in's state between blocks.
            void record (juce::AudioPluginInstance& instance, std::int64_t sample)
            {
                if (traces.empty())
                    return;

                // A single state read serves all traces, so each reading in one call reflects the
                // same moment. A parameter missing from the state is recorded as NaN.
                const auto state = readProcessorState (instance);

                for (auto& t : traces)
                {
                    t.samples.push_back (sample);
                    t.values.push_back (
                            state.plainValue (t.parameter).value_or (std::numeric_limits<double>::quiet_NaN()));
                }
            }

            const std::vector<Trace>& all() const { return traces; }

        private:
            std::vector<Trace> traces;
        };

        // What the block loop produced.
        struct RenderRun
        {
            // One vector per output channel, each as long as the input including its tail.
            std::vector<std::vector<float>> output; // per output channel
            int blocks = 0;
            // These three are indexed like the sorted changes, loads and events passed to
            // renderBlocks, and hold the block-start sample each was applied at.
            std::vector<std::int64_t> appliedAt; // per change, -1 when never applied
            std::vector<std::int64_t> loadedAt;  // per state load, -1 when never applied
            std::vector<std::int64_t> eventAt;   // per host event, -1 when never applied

            // Heap allocations made inside the plug-in's process calls (on the
            // thread that calls them) with the plug-in's code on the stack, and
            // those the host's own hosting layer made around them.
            bool allocationsCounted = false;
            long allocations = 0;
            int blocksWithAllocations = 0;
            int firstBlockWithAllocation = -1;
            long hostAllocations = 0;
            long resetAllocations = 0; // the plug-in's, inside the host's reset calls
        };

        // A host event before a block: the plug-in's reset (the host's flush) or a
        // move of the transport.
        void applyHostEvent (juce::AudioPluginInstance& instance, const TimedHostEvent& event, HostPlayHead& playHead,
                             RenderRun& run)
        {
            // Runs a single host event at the current block boundary. Stop, play and locate only
            // change the play head, which the plug-in reads on its next block.
            switch (event.kind)
            {
                case HostEventKind::reset:
                {
                    // Only allocations with the plug-in's own code on the stack are counted for a
                    // reset, separate from those in process calls.
                    const ScopedAllocationCount allocationsOfReset;
                    instance.reset();
                    run.resetAllocations += allocationsOfReset.countInWatchedModule();
                    break;
                }
                case HostEventKind::stop: playHead.setPlaying (false); break;
                case HostEventKind::play: playHead.setPlaying (true); break;
                case HostEventKind::locate: playHead.locate (event.ppq); break;
                // The plug-in is asked for its state and the bytes are thrown away, so a save
                // happens in the middle of playback as it would when a DAW saves.
                case HostEventKind::save:
                {
                    juce::MemoryBlock state;
                    instance.getStateInformation (state);
                    break;
                }
            }
        }

        // The render proper: block by block as the plan cuts them, each change set
        // at the start of the first block at or after its sample, the play head
        // advanced and the host's messages run after every block.
        RenderRun renderBlocks (juce::AudioPluginInstance& instance, const RenderOptions& o, const InputAudio& input,
                                BlockPlan& plan, const std::vector<TimedChange>& changes,
                                const std::vector<TimedLoad>& loads, const std::vector<ScheduledHostEvent>& events,
                                HostPlayHead& playHead, ParameterTraces& traces)
        {
            // Returns the output and the bookkeeping. The loop keeps three cursors into the sorted
            // events, loads and changes, and advances each one only past entries due at or before
            // the current block's start.
            const double rate = input.sampleRate;
            // The total includes the tail of silence.
            const auto total = input.channels.empty() ? (std::int64_t) 0 : (std::int64_t) input.channels.front().size();
            const int inputChannels = (int) input.channels.size();
            const int maxBlock = plan.maximumBlockSize();
            const auto renderStart = juce::Time::getMillisecondCounterHiRes();

            const int outputChannels = instance.getTotalNumOutputChannels();
            const int bufferChannels = std::max (instance.getTotalNumInputChannels(), outputChannels);

            RenderRun run;
            // The whole output is allocated before the loop, so blocks only copy into it.
            run.output.assign ((size_t) outputChannels, std::vector<float> ((size_t) total, 0.0f));
            run.appliedAt.assign (changes.size(), -1);
            run.loadedAt.assign (loads.size(), -1);
            run.eventAt.assign (events.size(), -1);
            // The buffer is allocated once at the largest block size. The setSize call below, with
            // avoidReallocating set, only shrinks its view for shorter blocks.
            juce::AudioBuffer<float> io (bufferChannels, maxBlock);
            juce::MidiBuffer midi;

            std::int64_t position = 0;
            size_t nextChange = 0, nextLoad = 0, nextEvent = 0;

            while (position < total)
            {
                // At each block start the order is: host events, then state loads, then parameter
                // changes. A change at the same sample as a load therefore overrides the loaded
                // value. Without splitting, an item lands at the next block start: with fixed
                // 512-sample blocks, a change at 1000 is applied at 1024.
                while (nextEvent < events.size() && events[nextEvent].sample <= position)
                {
                    applyHostEvent (instance, events[nextEvent].event, playHead, run);
                    run.eventAt[nextEvent] = position;
                    ++nextEvent;
                }

                while (nextLoad < loads.size() && loads[nextLoad].sample <= position)
                {
                    applyComponentState (instance, loads[nextLoad].bytes);
                    run.loadedAt[nextLoad] = position;
                    ++nextLoad;
                }

                while (nextChange < changes.size() && changes[nextChange].sample <= position)
                {
                    setParameterAsHost (*changes[nextChange].assignment.entry->parameter,
                                        changes[nextChange].assignment.normalised);
                    run.appliedAt[nextChange] = position;
                    ++nextChange;
                }

                // The plan picks this block's length from the position and the number of samples
                // left.
                const int n = plan.nextBlock (position, total - position);
                io.setSize (bufferChannels, n, false, false, true);

                // Channels the input does not fill are cleared, because the buffer still holds the
                // previous block's output. Example: a mono input with stereo output clears channel
                // 1 on every block.
                for (int ch = 0; ch < bufferChannels; ++ch)
                {
                    if (ch < inputChannels)
                        io.copyFrom (ch, 0, input.channels[(size_t) ch].data() + position, n);
                    else
                        io.clear (ch, 0, n);
                }

                // No MIDI is sent; the buffer is cleared because the plug-in may have left events
                // in it.
                midi.clear();
                {
                    // The count covers only the processBlock call. It is split into allocations
                    // made while the plug-in's module is on the stack and the rest, which are
                    // charged to the host.
                    const ScopedAllocationCount allocationsOfBlock;
                    instance.processBlock (io, midi);
                    const long ofPlugin = allocationsOfBlock.countInWatchedModule();
                    run.hostAllocations += allocationsOfBlock.count() - ofPlugin;
                    if (ofPlugin > 0)
                    {
                        run.allocations += ofPlugin;
                        // The post-increment checks the count before this block, so
                        // firstBlockWithAllocation gets the zero-based index of the first block
                        // that allocated.
                        if (run.blocksWithAllocations++ == 0)
                            run.firstBlockWithAllocation = run.blocks;
                    }
                }

                // Only the output channels are copied. Extra input channels in the buffer are
                // dropped.
                for (int ch = 0; ch < outputChannels; ++ch)
                    std::copy (io.getReadPointer (ch), io.getReadPointer (ch) + n,
                               run.output[(size_t) ch].data() + position);

                // The play head moves only after the block, so the next block sees its own
                // starting position.
                playHead.advance (n);
                position += n;
                ++run.blocks;
                runPendingMessages();

                // Readings are taken after every traceEvery-th block, at the position where the
                // next block begins. Example: traceEvery 4 with 256-sample blocks reads at 1024,
                // 2048 and so on.
                if (run.blocks % o.traceEvery == 0)
                    traces.record (instance, position);

                // Real-time pacing: each block is held back until the wall clock catches up with
                // the audio rendered. Example: position 24000 at 48000 Hz is due 500 ms after the
                // start, so at 420 ms the loop sleeps 80 ms. A render running late never sleeps.
                if (o.realtime)
                {
                    const double due = renderStart + 1000.0 * (double) position / rate;
                    const double now = juce::Time::getMillisecondCounterHiRes();
                    if (due > now)
                        juce::Thread::sleep ((int) (due - now));
                }
            }

            return run;
        }

        // Everything the render's report shows.
        struct RenderReport
        {
            // The report holds references to runRender's locals, so it is valid only while they
            // are.
            const RenderOptions& options;
            const PluginLoader& loader;
            juce::AudioPluginInstance& instance;
            const ParameterDirectory& directory;
            const InputAudio& input;
            int maxBlock = 0;
            // This can differ from maxBlock when the command asks for a different prepared size.
            int preparedBlock = 0; // what prepareToPlay was told
            int latency = 0;
            const HostedPlugin& plugin; // the initial assignments
            const std::vector<TimedChange>& changes;
            const std::vector<TimedLoad>& loads;
            const std::vector<ScheduledHostEvent>& events;
            const RenderRun& run;
            const ParameterTraces& traces;
            std::vector<ParamSnapshot> parametersAfter;
            std::vector<ChannelSummary> summaries;
            bool allFinite = true;

            double rate() const { return input.sampleRate; }
            int inputChannels() const { return (int) input.channels.size(); }
            std::int64_t total() const
            {
                return input.channels.empty() ? (std::int64_t) 0 : (std::int64_t) input.channels.front().size();
            }
        };

        /** Sets the plug-in's processing up again for blocks of blockSize,
            as a host changing its block size while the plug-in is active
            does, without deactivating and activating it around the call
            (JUCE's hosting always does both). */
        bool setUpProcessingAgain (juce::AudioPluginInstance& instance, double rate, int blockSize, bool offline)
        {
            namespace Vst = Steinberg::Vst;
            // Calls setupProcessing on the VST3 processor directly, skipping JUCE's hosting.
            // Returns false if the processor interface cannot be reached or the plug-in does not
            // answer kResultOk.
            auto* component = componentOf (instance);
            Vst::IAudioProcessor* processor = nullptr;

            if (component == nullptr
                || component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor) != Steinberg::kResultOk
                || processor == nullptr)
                return false;

            Vst::ProcessSetup setup {};
            setup.processMode = offline ? Vst::kOffline : Vst::kRealtime;
            setup.symbolicSampleSize = Vst::kSample32;
            setup.maxSamplesPerBlock = blockSize;
            setup.sampleRate = rate;
            const bool done = processor->setupProcessing (setup) == Steinberg::kResultOk;
            // queryInterface hands back a counted reference, so it is released whether or not
            // setup succeeded.
            processor->release();
            return done;
        }

        const char* blockModeName (BlockMode mode)
        {
            return mode == BlockMode::fixed ? "fixed" : (mode == BlockMode::pattern ? "pattern" : "random");
        }

        // The run as a whole: sizes, block mode, latency and preroll.
        void writeRunJson (JsonWriter& json, const RenderReport& r)
        {
            // Writes the run-level keys; the block mode name comes from blockModeName.
            const auto& o = r.options;
            json.key ("tool").value ("sonarith-host");
            json.key ("command").value ("render");
            json.key ("bundle").value (r.loader.bundle().getFullPathName().toStdString());
            json.key ("sampleRate").value (r.rate());
            json.key ("maxBlockSize").value (r.maxBlock);
            json.key ("preparedBlockSize").value (r.preparedBlock);
            json.key ("setupBlockSize").value (o.setupBlockSize);
            json.key ("blockMode").value (blockModeName (o.blocks.mode));
            json.key ("blocksProcessed").value (r.run.blocks);
            json.key ("latencySamples").value (r.latency);
            json.key ("offline").value (o.offline);
            json.key ("prerollBlocks").value (o.prerollBlocks);
            json.key ("settleMs").value (o.settleMs);
        }

        // The counts are widened to 64 bits for the writer. When counted is false the numbers stay
        // at their zero and -1 defaults.
        void writeAllocationsJson (JsonWriter& json, const RenderRun& run)
        {
            json.key ("allocations").beginObject();
            json.key ("counted").value (run.allocationsCounted);
            json.key ("total").value ((std::int64_t) run.allocations);
            json.key ("blocks").value (run.blocksWithAllocations);
            json.key ("firstBlock").value (run.firstBlockWithAllocation);
            json.key ("hostTotal").value ((std::int64_t) run.hostAllocations);
            json.key ("inResets").value ((std::int64_t) run.resetAllocations);
            json.endObject();
        }

        void writeInputJson (JsonWriter& json, const RenderReport& r)
        {
            const auto& o = r.options;
            json.key ("input").beginObject();
            // The source is "file" for an input file, otherwise the generated signal's name, and
            // path is null when nothing was read.
            json.key ("source").value (! o.inputPath.empty() ? std::string ("file")
                                                             : std::string (signalName (o.signal)));
            json.key ("path");
            ! o.inputPath.empty() ? json.value (o.inputPath) : json.null();
            json.key ("channels").value (r.inputChannels());
            // This reports the layout the plug-in ended up with on input bus 0 after
            // setInputLayout.
            json.key ("layout").value (layoutName (r.instance.getChannelLayoutOfBus (true, 0)).toStdString());
            json.key ("samples").value (r.total());
            json.endObject();
        }

        void writeOutputJson (JsonWriter& json, const RenderReport& r)
        {
            const auto& o = r.options;
            json.key ("output").beginObject();
            json.key ("path");
            ! o.outputPath.empty() ? json.value (o.outputPath) : json.null();
            json.key ("channels").value ((int) r.run.output.size());
            json.key ("layout").value (layoutName (r.instance.getChannelLayoutOfBus (false, 0)).toStdString());
            json.key ("samples").value (r.total());
            json.key ("allFinite").value (r.allFinite);
            json.key ("channelSummaries").beginArray();

            // One object per output channel, in channel order, with peak and RMS as both linear
            // values and decibels.
            for (const auto& s : r.summaries)
            {
                json.beginObject();
                json.key ("peak").value (s.peak);
                json.key ("peakDb").value (toDecibels (s.peak));
                json.key ("rms").value (s.rms);
                json.key ("rmsDb").value (toDecibels (s.rms));
                json.key ("firstNonSilent").value (s.firstNonSilent);
                json.key ("nonFinite").value (s.nonFinite);
                json.endObject();
            }

            json.endArray();
            json.endObject();
        }

        void writePlayHeadJson (JsonWriter& json, const PlayHeadOptions& playHead)
        {
            json.key ("playHead").beginObject();
            json.key ("present").value (playHead.present);
            json.key ("playing").value (playHead.playing);
            json.key ("bpm").value (playHead.bpm);
            json.key ("ppqStart").value (playHead.ppqStart);
            json.key ("looping").value (playHead.looping);
            json.key ("loopStartPpq").value (playHead.loopStartPpq);
            json.key ("loopEndPpq").value (playHead.loopEndPpq);
            json.key ("timeSignature")
                    .value (std::to_string (playHead.timeSigNumerator) + "/"
                            + std::to_string (playHead.timeSigDenominator));
            json.endObject();
        }

        // The assignments made before the render and what the plug-in made of them.
        void writeAssignmentsJson (JsonWriter& json, const HostedPlugin& plugin)
        {
            // applied and appliedPlain are read with the same index, so they are expected to have
            // the same length.
            json.key ("assignments").beginArray();

            for (size_t i = 0; i < plugin.applied.size(); ++i)
            {
                const auto& a = plugin.applied[i];
                json.beginObject();
                json.key ("parameter").value (parameterLabel (*a.entry).toStdString());
                json.key ("index").value (a.entry->index);
                json.key ("requested").value (a.requested);
                json.key ("requestedNormalised").value (a.requestedNormalised);
                json.key ("normalised").valueFloat (a.normalised);
                json.key ("clamped").value (a.clamped);
                json.key ("appliedPlain");
                // A missing plain value, one not found in the saved state, is written as null.
                plugin.appliedPlain[i] ? json.value (*plugin.appliedPlain[i]) : json.null();
                json.endObject();
            }

            json.endArray();
        }

        // The timed changes and state loads, each with the sample it took effect at.
        void writeTimedEventsJson (JsonWriter& json, const RenderReport& r)
        {
            json.key ("changes").beginArray();

            for (size_t i = 0; i < r.changes.size(); ++i)
            {
                const auto& c = r.changes[i];
                json.beginObject();
                json.key ("parameter").value (parameterLabel (*c.assignment.entry).toStdString());
                json.key ("index").value (c.assignment.entry->index);
                json.key ("sample").value (c.sample);
                // sample is when the change was due and appliedAtSample is the block start where
                // it was applied, or -1 if the render ended first.
                json.key ("appliedAtSample").value (r.run.appliedAt[i]);
                json.key ("requested").value (c.assignment.requested);
                json.key ("requestedNormalised").value (c.assignment.requestedNormalised);
                json.key ("normalised").valueFloat (c.assignment.normalised);
                json.key ("clamped").value (c.assignment.clamped);
                json.endObject();
            }

            json.endArray();

            json.key ("stateLoads").beginArray();

            for (size_t i = 0; i < r.loads.size(); ++i)
            {
                json.beginObject();
                json.key ("path").value (r.loads[i].path);
                json.key ("sample").value (r.loads[i].sample);
                json.key ("appliedAtSample").value (r.run.loadedAt[i]);
                json.endObject();
            }

            json.endArray();

            json.key ("hostEvents").beginArray();

            for (size_t i = 0; i < r.events.size(); ++i)
            {
                const auto& e = r.events[i];
                json.beginObject();
                json.key ("kind").value (hostEventName (e.event.kind));
                json.key ("sample").value (e.sample);
                json.key ("appliedAtSample").value (r.run.eventAt[i]);
                json.key ("ppq");
                // ppq means something only for a locate, so every other event kind gets null.
                e.event.kind == HostEventKind::locate ? json.value (e.event.ppq) : json.null();
                json.endObject();
            }

            json.endArray();
        }

        void writeTracesJson (JsonWriter& json, const ParameterTraces& traces)
        {
            json.key ("traces").beginArray();

            for (const auto& t : traces.all())
            {
                json.beginObject();
                json.key ("parameter").value (t.parameter);
                json.key ("samples").beginArray();
                for (auto s : t.samples)
                    json.value (s);
                json.endArray();
                json.key ("values").beginArray();
                for (auto v : t.values)
                    std::isfinite (v) ? json.value (v) : json.null();
                json.endArray();
                json.endObject();
            }

            json.endArray();
        }

        // Sections are written in a fixed order, ending with the parameter values read after
        // release.
        std::string renderJson (const RenderReport& r)
        {
            JsonWriter json;
            json.beginObject();
            writeRunJson (json, r);
            writeAllocationsJson (json, r.run);
            writeInputJson (json, r);
            writeOutputJson (json, r);
            writePlayHeadJson (json, r.options.playHead);
            writeAssignmentsJson (json, r.plugin);
            writeTimedEventsJson (json, r);
            writeTracesJson (json, r.traces);
            writeParameterValues (json, "parametersAfter", r.directory, r.parametersAfter);
            json.endObject();
            return json.text();
        }

        std::string renderText (const RenderReport& r)
        {
            const auto& o = r.options;
            const auto total = r.total();
            const int inputChannels = r.inputChannels();
            juce::String text;
            auto line = [&text] (const juce::String& s) { text << s << "\n"; };

            // The duration in seconds counts the tail as well.
            line ("Rendered " + juce::String (total) + " samples (" + formatNumber ((double) total / r.rate())
                  + " s) at " + formatNumber (r.rate()) + " Hz in " + juce::String (r.run.blocks)
                  + " blocks of at most " + juce::String (r.maxBlock) + "; the plug-in reports a latency of "
                  + juce::String (r.latency) + " samples");
            line ("  input:  " + r.input.description + ", " + juce::String (inputChannels)
                  + (inputChannels == 1 ? " channel" : " channels"));
            line ("  output: "
                  + (! o.outputPath.empty() ? juce::String (o.outputPath) + " (32-bit float WAV)"
                                            : juce::String ("not written"))
                  + ", " + juce::String ((int) r.run.output.size()) + " channels");

            if (o.playHead.present)
                line ("  play head: " + juce::String (formatNumber (o.playHead.bpm)) + " bpm from "
                      + formatNumber (o.playHead.ppqStart) + " ppq, " + (o.playHead.playing ? "playing" : "stopped")
                      + (o.playHead.looping ? juce::String (", looping " + formatNumber (o.playHead.loopStartPpq) + ".."
                                                            + formatNumber (o.playHead.loopEndPpq))
                                            : juce::String()));
            else
                line ("  play head: none");

            // The allocation line appears only when counting was active for this render.
            if (r.run.allocationsCounted)
                line ("  allocations by the plug-in in its process calls: " + juce::String (r.run.allocations) + " in "
                      + juce::String (r.run.blocksWithAllocations)
                      + " blocks (by the host around them: " + juce::String (r.run.hostAllocations) + ")");

            for (size_t i = 0; i < r.changes.size(); ++i)
                line ("  change: " + parameterLabel (*r.changes[i].assignment.entry) + " at sample "
                      + juce::String (r.run.appliedAt[i]));

            for (size_t i = 0; i < r.loads.size(); ++i)
                line ("  state loaded: " + juce::String (r.loads[i].path) + " at sample "
                      + juce::String (r.run.loadedAt[i]));

            for (size_t i = 0; i < r.events.size(); ++i)
                line ("  host event: " + juce::String (hostEventName (r.events[i].event.kind)) + " at sample "
                      + juce::String (r.run.eventAt[i]));

            line ("");
            line ("  channel  peak           peak dB   RMS            RMS dB    first sound  non-finite");

            for (size_t ch = 0; ch < r.summaries.size(); ++ch)
            {
                const auto& s = r.summaries[ch];
                // Each column is padded on the right to its width so the rows line up under the
                // header.
                auto col = [] (const std::string& v, int w) { return juce::String (v).paddedRight (' ', w); };
                line ("  " + col (std::to_string (ch), 9) + col (formatNumber (s.peak), 15)
                      + col (formatNumber (toDecibels (s.peak), 4), 10) + col (formatNumber (s.rms), 15)
                      + col (formatNumber (toDecibels (s.rms), 4), 10)
                      + col (s.firstNonSilent < 0 ? std::string ("silent") : std::to_string (s.firstNonSilent), 13)
                      + std::to_string (s.nonFinite));
            }

            return text.toStdString();
        }

    } // namespace

    // The steps run in order: input, timings, block plan, plug-in, layout and assignments,
    // prepare, preroll, traces, render, release, WAV file, report. The first failure returns
    // through reportError, and nothing is written after it.
    int runRender (const ParsedCommand& command, PluginLoader& loader, Output& out)
    {
        const auto& o = command.render;
        InputAudio input;
        std::string error;

        if (! loadInput (o, input, error))
            return reportError (error);

        const double rate = input.sampleRate;
        const auto total = input.channels.empty() ? (std::int64_t) 0 : (std::int64_t) input.channels.front().size();
        // Change times are converted using the input's rate, which for a file is the file's own
        // rate.
        const auto changeSamples = changeSamplesOf (o, rate);
        std::vector<TimedLoad> loads;

        if (! readTimedLoads (o, rate, loads, error))
            return reportError (error);

        // The block plan is given every change, load and event sample. With splitAtChanges it cuts
        // blocks there so each takes effect exactly on its sample; otherwise it gets no split
        // points.
        auto splitSamples = changeSamples;

        for (const auto& l : loads)
            splitSamples.push_back (l.sample);

        const auto events = timedHostEvents (o, rate);

        for (const auto& e : events)
            splitSamples.push_back (e.sample);

        BlockPlan plan (o.blocks, o.splitAtChanges ? splitSamples : std::vector<std::int64_t> {});
        // The plan's largest block sets the size the plug-in is opened with and the size of the
        // preroll buffers.
        const int maxBlock = plan.maximumBlockSize();

        // The instance, its input layout and the assignments set before playing.
        HostedPlugin plugin;

        if (! openPlugin (loader, rate, maxBlock, plugin, error))
            return reportError (error);

        auto& instance = *plugin.instance;
        const auto& directory = *plugin.directory;
        std::vector<TimedChange> changes;

        // The layout is set before the assignments, and the timed changes are resolved last. The
        // || chain stops at the first failure, which leaves its reason in `error`.
        if (! setInputLayout (instance, (int) input.channels.size(), error)
            || ! applyAssignments (loader, plugin, o.assignments, error)
            || ! resolveTimedChanges (loader, directory, o, changeSamples, total, changes, error))
            return reportError (error);

        // Playing: prepared, prerolled, rendered, released.
        HostPlayHead playHead (o.playHead, rate);

        // The play head is attached only when requested. It is still moved during the render
        // either way, but the plug-in then sees no play head.
        if (o.playHead.present)
            instance.setPlayHead (&playHead);

        // A contract-breaking host may prepare fewer samples than it plays.
        const int preparedBlock = o.preparedBlockSize >= 0 ? o.preparedBlockSize : maxBlock;
        // The offline flag is set before prepareToPlay so the plug-in is prepared in that mode.
        instance.setNonRealtime (o.offline);
        instance.prepareToPlay (rate, preparedBlock);
        // The wait comes before the latency is read, so a latency the plug-in reports from its own
        // message thread is seen.
        waitForLatencyReport (instance);

        // Only a positive setupBlockSize triggers the second setup, and it happens after the
        // plug-in is prepared and active.
        if (o.setupBlockSize > 0 && ! setUpProcessingAgain (instance, rate, o.setupBlockSize, o.offline))
            return reportError ("the plug-in refused to set processing up again for "
                                + std::to_string (o.setupBlockSize) + "-sample blocks");

        // The latency is read once, before the preroll; changes the plug-in reports later are not
        // reflected here.
        const int latency = instance.getLatencySamples();
        preroll (instance, o, maxBlock, playHead);

        ParameterTraces traces;

        if (! traces.select (directory, o.traced, error))
            return reportError (error);

        // The first reading is taken before any block at sample 0, so traces start from the state
        // after the assignments and preroll.
        traces.record (instance, 0);
        // Allocations are the plug-in's when its binary (inside the bundle) is
        // on the stack.
        const bool allocationsCounted = allocationCountingWorks()
                && watchModuleAllocations (loader.bundle().getFullPathName().toStdString() + "/");
        auto run = renderBlocks (instance, o, input, plan, changes, loads, events, playHead, traces);
        run.allocationsCounted = allocationsCounted;

        // Leftover messages are run after release, and the play head is detached before it goes
        // out of scope with this function.
        instance.releaseResources();
        runPendingMessages();
        instance.setPlayHead (nullptr);

        // The results: the WAV file and the report.
        RenderReport report { o,        loader,        instance, directory, input,
                              maxBlock, preparedBlock, latency,  plugin,    changes,
                              loads,    events,        run,      traces,    snapshotParameters (instance, directory),
                              {},       true };

        // The WAV is written before the summaries. A write failure ends the command without any
        // report.
        if (! o.outputPath.empty()
            && ! writeWav (juce::File::getCurrentWorkingDirectory().getChildFile (o.outputPath), run.output, rate,
                           error))
            return reportError (error);

        // One summary per output channel. allFinite turns false as soon as any channel holds a NaN
        // or infinite sample.
        for (const auto& ch : run.output)
        {
            report.summaries.push_back (summariseChannel (ch.data(), (std::int64_t) ch.size(), o.silenceThreshold));
            report.allFinite = report.allFinite && report.summaries.back().nonFinite == 0;
        }

        // The whole report is written at once, as JSON or text depending on the command.
        out.write (command.json ? renderJson (report) : renderText (report));
        return exitOk;
    }

} // namespace sonarith::host
