// state: save/restore round trip between two instances, or an arbitrary blob
// applied as the plug-in's state.
#include "HostCommands.h"

#include "PluginEdits.h"
#include "PluginSession.h"
#include "core/AudioSummary.h"
#include "core/TestSignals.h"

#include <cmath>

namespace sonarith::host
{

    namespace
    {
        // Several times the plug-in's message-thread poll interval.
        constexpr int messageSettleMs = 60;

        // Two snapshots count as the same parameter only when text, plain text and the
        // saved-with-value flag match exactly and the normalised values lie within 1e-6 of each
        // other. For example, 0.5 and 0.5000004 agree, but 0.5 and 0.501 do not.
        bool sameParameter (const ParamSnapshot& a, const ParamSnapshot& b)
        {
            // The plain value as saved and the text are what a user sees; the
            // normalised value may differ by float rounding after a unit round trip.
            return a.text == b.text && a.plainText == b.plainText && a.savedWithValue == b.savedWithValue
                    && std::fabs (a.normalised - b.normalised) <= 1.0e-6f;
        }

        // Counts the saved PARAM entries that carry no value; an empty list gives 0. Both the JSON
        // summary and the text report print this count.
        int paramsWithoutValue (const ProcessorState& state)
        {
            int count = 0;

            for (const auto& p : state.params)
                count += p.hasValue ? 0 : 1;

            return count;
        }

        // Writes the "params" array with each id and either its value text or JSON null, then the
        // count of those nulls. A reader therefore sees the missing values both per entry and in
        // total.
        void writeSavedParams (JsonWriter& json, const ProcessorState& state)
        {
            json.key ("params").beginArray();

            for (const auto& p : state.params)
            {
                json.beginObject();
                json.key ("id").value (p.id.toStdString());
                json.key ("value");
                // The conditional only chooses which writer call runs; each branch is used for its
                // effect on json, not for a value.
                p.hasValue ? json.value (p.valueText.toStdString()) : json.null();
                json.endObject();
            }

            json.endArray();
            json.key ("paramsWithoutValue").value (paramsWithoutValue (state));
        }

        // Sizes are cast to int64 for the writer. The same summary shape serves the next save, the
        // save after processing, and both sides of a round trip.
        void writeStateSummary (JsonWriter& json, const ProcessorState& state)
        {
            json.beginObject();
            json.key ("componentBytes").value ((std::int64_t) state.component.getSize());
            json.key ("processorBytes").value ((std::int64_t) state.processor.getSize());
            json.key ("juceTrailer").value (state.hadJuceTrailer);
            json.key ("isXml").value (state.isXml);
            json.key ("root").value (state.root.toStdString());
            writeSavedParams (json, state);
            json.endObject();
        }

        // The keys both state reports start with.
        void writeReportStart (JsonWriter& json, const PluginLoader& loader, const char* mode)
        {
            // The tool and command keys are fixed, so the load and round-trip reports differ here
            // only in mode and bundle path.
            json.key ("tool").value ("sonarith-host");
            json.key ("command").value ("state");
            json.key ("mode").value (mode);
            json.key ("bundle").value (loader.bundle().getFullPathName().toStdString());
        }

        // How a report names a parameter's two values and the verdict on them.
        struct PairKeys
        {
            const char* first;
            const char* second;
            const char* verdict;
            // The load report passes "changed" with false, so a difference writes true; the round
            // trip passes "match" with true, so agreement writes true.
            bool verdictWhenSame; // true: the verdict says they agree; false: that they differ
        };

        // Every parameter with its two values (null where the second instance
        // has no such parameter) and the verdict.
        void writeParameterPairs (JsonWriter& json, const ParameterDirectory& directory,
                                  const std::vector<ParamSnapshot>& first, const std::vector<ParamSnapshot>& second,
                                  const PairKeys& keys)
        {
            // The loop walks the directory's entries and uses e.index to pick snapshots. first[i]
            // is read without a bounds check, so first needs an entry for every directory index,
            // while second may be shorter.
            json.key ("parameters").beginArray();

            for (const auto& e : directory.entries())
            {
                const auto i = (size_t) e.index;
                // A parameter that second lacks counts as not the same. The load report then calls
                // it changed, and the round trip calls it a mismatch.
                const bool same = i < second.size() && sameParameter (first[i], second[i]);
                json.beginObject();
                writeParameterIdentity (json, e);
                json.key (keys.first);
                writeSnapshot (json, first[i]);
                json.key (keys.second);

                if (i < second.size())
                    writeSnapshot (json, second[i]);
                else
                    json.null();

                // The verdict is same compared with verdictWhenSame: for load, same=true writes
                // changed=false; for the round trip, same=true writes match=true.
                json.key (keys.verdict).value (same == keys.verdictWhenSame);
                json.endObject();
            }

            json.endArray();
        }

        // Processes a few blocks of noise to show the instance still works; returns
        // false when any output sample is not finite. The first process call
        // carries `handedBack` (when there is any), right before the first block.
        bool processesCleanly (juce::AudioPluginInstance& instance, const std::vector<ParameterChange>& handedBack,
                               int& blocksProcessed)
        {
            // 16 blocks of 512 frames at 44.1 kHz is 8192 frames, about 0.19 s of audio.
            constexpr int blockSize = 512;
            constexpr int blocks = 16;
            instance.prepareToPlay (44100.0, blockSize);
            // Pending messages run after prepareToPlay and after each block, so work the plug-in
            // queued for the message thread happens before the next step.
            runPendingMessages();

            // The handed-back edits are flushed once, before the first block, and only when the
            // instance has a component and the list is non-empty.
            if (auto* component = componentOf (instance); component != nullptr && ! handedBack.empty())
                flushParameterChanges (*component, handedBack);

            // The buffer takes the larger of the input and output channel counts, so processBlock
            // can work in place whichever side is wider.
            const int channels = std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
            juce::AudioBuffer<float> io (channels, blockSize);
            juce::MidiBuffer midi;
            // A fixed seed gives identical noise on every run. Each sample is 0.5*(2u-1), so u
            // from 0 to 1 maps to -0.5 to 0.5.
            SeededRandom random (7);
            bool finite = true;

            for (int b = 0; b < blocks; ++b)
            {
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        io.setSample (ch, i, (float) (0.5 * (2.0 * random.nextUnit() - 1.0)));

                instance.processBlock (io, midi);
                runPendingMessages();

                // Only output channels are checked. Once finite is false, && skips summarising
                // later channels, but the remaining blocks still process.
                for (int ch = 0; ch < instance.getTotalNumOutputChannels(); ++ch)
                    finite = finite && summariseChannel (io.getReadPointer (ch), blockSize, 0.0).nonFinite == 0;
            }

            instance.releaseResources();
            runPendingMessages();
            // blocksProcessed is set to the fixed count whether or not the output stayed finite.
            blocksProcessed = blocks;
            return finite;
        }

        // What a load shows: the parameters before and after the blob, the next
        // save, and how the instance processes afterwards.
        struct LoadReport
        {
            // These references point at the loader and the directory of the plugin that runLoad
            // owns, so a report must not outlive that call.
            const PluginLoader& loader;
            const ParameterDirectory& directory;
            juce::File file;
            std::int64_t bytes = 0;
            // changedCount walks after and reads before at the same position, so before must be at
            // least as long as after. runLoad takes both from snapshotParameters over the same
            // directory.
            std::vector<ParamSnapshot> before {}, after {};
            // nextSave is read right after the blob is applied and saveAfterProcessing after the
            // noise run; comparing them shows whether processing alone changed what the plug-in
            // saves.
            ProcessorState nextSave {}, saveAfterProcessing {};
            int blocksProcessed = 0;
            bool finite = true;
            // Stays empty without --hand-back; an engaged but empty vector means recording ran and
            // caught no edits.
            std::optional<std::vector<ParameterChange>> handedBack {}; // with --hand-back

            bool changedAt (size_t i) const { return ! sameParameter (before[i], after[i]); }

            int changedCount() const
            {
                int changed = 0;

                for (size_t i = 0; i < after.size(); ++i)
                    changed += changedAt (i) ? 1 : 0;

                return changed;
            }
        };

        // The JSON holds the header, the file and size, the changed count, the before/after pairs,
        // the next save, the handed-back edits when recorded, and the result of processing.
        std::string loadJson (const LoadReport& r)
        {
            JsonWriter json;
            json.beginObject();
            writeReportStart (json, r.loader, "load");
            json.key ("file").value (r.file.getFullPathName().toStdString());
            json.key ("bytes").value (r.bytes);
            json.key ("changedCount").value (r.changedCount());

            writeParameterPairs (json, r.directory, r.before, r.after, { "before", "after", "changed", false });

            json.key ("nextSave");
            writeStateSummary (json, r.nextSave);

            if (r.handedBack)
                writeParameterChanges (json, "handedBack", r.directory, *r.handedBack);

            json.key ("afterProcessing").beginObject();
            json.key ("blocksProcessed").value (r.blocksProcessed);
            json.key ("allFinite").value (r.finite);
            json.key ("state");
            writeStateSummary (json, r.saveAfterProcessing);
            json.endObject();

            json.endObject();
            return json.text();
        }

        std::string loadText (const LoadReport& r)
        {
            juce::String text;
            auto line = [&text] (const juce::String& s) { text << s << "\n"; };
            line ("Applied " + juce::String ((int) r.bytes) + " bytes from " + r.file.getFullPathName()
                  + " as the plug-in's state: " + juce::String (r.changedCount()) + " of "
                  + juce::String ((int) r.directory.entries().size()) + " parameters changed");

            // Each line pads the label to 18 columns and shows either the single value or "old ->
            // new (changed)". It uses the same sameParameter test as changedCount, so the lines
            // and the count agree.
            for (const auto& e : r.directory.entries())
            {
                const auto& a = r.before[(size_t) e.index];
                const auto& b = r.after[(size_t) e.index];
                const auto label = parameterLabel (e).paddedRight (' ', 18);

                if (sameParameter (a, b))
                    line ("  " + label + " " + b.text);
                else
                    line ("  " + label + " " + a.text + " -> " + b.text + "   (changed)");
            }

            const auto& nextSave = r.nextSave;
            // When the next save is not XML, there is no root or PARAM count to show, so only "not
            // JUCE binary XML" is printed.
            line ("Next save: "
                  + (nextSave.isXml ? "root \"" + nextSave.root + "\", " + juce::String ((int) nextSave.params.size())
                                     + " PARAM children, " + juce::String (paramsWithoutValue (nextSave))
                                     + " without a value"
                                    : juce::String ("not JUCE binary XML")));
            line ("Processing afterwards: " + juce::String (r.blocksProcessed) + " blocks, output "
                  + (r.finite ? "finite" : "NOT finite"));

            return text.toStdString();
        }

        int runLoad (const ParsedCommand& command, Output& out, PluginLoader& loader)
        {
            // A relative path resolves against the current working directory.
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (command.state.loadFile);
            juce::MemoryBlock blob;

            // A missing or unreadable file ends the command before any plug-in is opened.
            if (! file.existsAsFile() || ! file.loadFileAsData (blob))
                return reportError ("cannot read " + file.getFullPathName().toStdString());

            HostedPlugin plugin;
            std::string error;

            if (! openPlugin (loader, 44100.0, 512, plugin, error))
                return reportError (error);

            // With --hand-back, the plug-in's edits until the state is applied
            // are recorded (those its saves write among them).
            std::optional<PluginEditWatch> watch;
            // The watch is engaged only with --hand-back; later calls receive its address or
            // nullptr, so they also work without one.
            if (command.state.handBack)
            {
                watch.emplace (*plugin.instance);
                watch->startRecording();
            }

            // The command-line assignments are applied before the blob, and the watch, when
            // present, is passed along.
            if (! applyAssignments (loader, plugin, command.state.assignments, error, watch ? &*watch : nullptr))
                return reportError (error);

            auto& instance = *plugin.instance;
            // Aggregate initialisation fills loader, directory, file and bytes; the remaining
            // members keep their defaults until the steps below fill them.
            LoadReport report { loader, *plugin.directory, file, (std::int64_t) blob.getSize() };

            // The plug-in's own message thread runs meanwhile (a plug-in on
            // Linux keeps its own): with --settle-ms it has time to.
            auto settle = [&command]
            {
                if (command.state.settleMs > 0)
                {
                    juce::Thread::sleep (command.state.settleMs);
                    runPendingMessages();
                }
            };

            // Recording stops after the before snapshot and before setComponentState, so edits
            // caused by the blob itself never reach handedBack.
            report.before = snapshotParameters (instance, report.directory);
            if (watch)
                report.handedBack = watch->stopRecording();
            {
                // The guard is scoped to the setComponentState call alone, built from the watch or
                // nullptr and the everyParameter flag, and ends when the block closes.
                const PluginEditWatch::HostChange restore (watch ? &*watch : nullptr,
                                                           PluginEditWatch::HostChange::everyParameter);
                setComponentState (instance, blob);
            }
            // Pending messages and the optional settle both run before after and nextSave are
            // read, so asynchronous updates from the state load are included.
            runPendingMessages();
            settle();
            report.after = snapshotParameters (instance, report.directory);
            report.nextSave = readProcessorState (instance);

            // Without --hand-back an empty vector is passed, so processesCleanly flushes no
            // changes.
            report.finite = processesCleanly (instance, report.handedBack.value_or (std::vector<ParameterChange>()),
                                              report.blocksProcessed);
            // A second settle runs before the final save is read, so work triggered during
            // processing has had its turn.
            settle();
            report.saveAfterProcessing = readProcessorState (instance);

            // The load mode returns exitOk even when parameters changed or the output was not
            // finite; those results appear only in the report.
            out.write (command.json ? loadJson (report) : loadText (report));
            return exitOk;
        }

        // What a round trip shows: the source's parameters and save, and what a
        // fresh instance restored from the host-side state.
        struct RoundTripReport
        {
            // These references point into runRoundTrip's locals. directory belongs to the source,
            // while after is snapshotted through the target's own directory.
            const PluginLoader& loader;
            const ParameterDirectory& directory; // the source's
            std::string saveFile;
            std::int64_t hostStateBytes = 0;
            ProcessorState savedState {}, targetState {};
            std::vector<ParamSnapshot> before {}, after {};

            // An index past the end of after counts as a mismatch; before[i] is read unchecked, so
            // i must lie within before.
            bool matchAt (size_t i) const { return i < after.size() && sameParameter (before[i], after[i]); }

            int mismatches() const
            {
                int count = 0;

                for (size_t i = 0; i < before.size(); ++i)
                    count += matchAt (i) ? 0 : 1;

                // Each non-matching before entry counts once, and surplus entries in after count
                // too. For example, 10 before, 12 after and 9 matches give 1 + 2 = 3.
                return count + (after.size() > before.size() ? (int) (after.size() - before.size()) : 0);
            }
        };

        // ok and mismatches both come from separate calls to mismatches(), which recounts each
        // time; the pairs use "saved"/"restored" with the verdict "match".
        std::string roundTripJson (const RoundTripReport& r)
        {
            JsonWriter json;
            json.beginObject();
            writeReportStart (json, r.loader, "roundTrip");
            json.key ("ok").value (r.mismatches() == 0);
            json.key ("mismatches").value (r.mismatches());
            json.key ("hostStateBytes").value (r.hostStateBytes);
            json.key ("saved");
            writeStateSummary (json, r.savedState);
            json.key ("restoredSave");
            writeStateSummary (json, r.targetState);

            writeParameterPairs (json, r.directory, r.before, r.after, { "saved", "restored", "match", true });
            json.endObject();
            return json.text();
        }

        std::string roundTripText (const RoundTripReport& r)
        {
            const auto& saved = r.savedState;
            juce::String text;
            auto line = [&text] (const juce::String& s) { text << s << "\n"; };
            // The byte count here is the processor blob from savedState, not hostStateBytes.
            line ("Saved " + juce::String ((int) saved.processor.getSize()) + " bytes of plug-in state ("
                  + (saved.isXml ? "root \"" + saved.root + "\", " + juce::String ((int) saved.params.size())
                                     + " PARAM children"
                                 : juce::String ("not JUCE binary XML"))
                  + "), restored it into a fresh instance:");

            // Each line pads the label to 18 columns and the source value to 14. It then shows
            // "same" or "DIFFERS:" with the restored text, or "missing" when the target has no
            // entry at that index.
            for (const auto& e : r.directory.entries())
            {
                const auto i = (size_t) e.index;
                const auto label = parameterLabel (e).paddedRight (' ', 18);
                line ("  " + label + " " + r.before[i].text.paddedRight (' ', 14)
                      + (r.matchAt (i)
                                 ? juce::String ("same")
                                 : "DIFFERS: " + (i < r.after.size() ? r.after[i].text : juce::String ("missing"))));
            }

            const int mismatches = r.mismatches();
            line (mismatches == 0 ? juce::String ("Every parameter matches.")
                                  : juce::String (mismatches) + " parameters differ.");

            // The written-file line appears only when a save file was requested.
            if (! r.saveFile.empty())
                line ("State written to " + juce::String (r.saveFile));

            return text.toStdString();
        }

        // The source is opened, assigned, settled, snapshotted and saved, and its component blob
        // is optionally written. A second instance then restores the full host state, and the two
        // are compared entry by entry.
        int runRoundTrip (const ParsedCommand& command, Output& out, PluginLoader& loader)
        {
            HostedPlugin plugin;
            std::string error;

            if (! openPlugin (loader, 44100.0, 512, plugin, error)
                || ! applyAssignments (loader, plugin, command.state.assignments, error))
                return reportError (error);
            // The settle gives the source time to finish asynchronous updates before it is
            // snapshotted and saved.
            settleMessages (messageSettleMs);

            auto& source = *plugin.instance;
            RoundTripReport report { loader, *plugin.directory, command.state.saveFile };
            report.before = snapshotParameters (source, report.directory);
            report.savedState = readProcessorState (source);

            // The whole host-side state (component and controller), as a DAW stores it.
            juce::MemoryBlock hostState;
            // This full getStateInformation blob, not savedState's parts, is what the target
            // restores from.
            source.getStateInformation (hostState);
            report.hostStateBytes = (std::int64_t) hostState.getSize();

            if (! report.saveFile.empty())
            {
                const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (report.saveFile);
                // The file receives only the component part of the save, the same form runLoad
                // applies through setComponentState.
                const auto& component = report.savedState.component;

                // The write happens before the target is opened, so a failed write ends the
                // command with no comparison.
                if (! file.replaceWithData (component.getData(), component.getSize()))
                    return reportError ("cannot write " + file.getFullPathName().toStdString());
            }

            HostedPlugin target;

            if (! openPlugin (loader, 44100.0, 512, target, error))
                return reportError (error);

            // The target is opened with the same 44100 Hz and 512-frame setup as the source and
            // gets the host state right away.
            target.instance->setStateInformation (hostState.getData(), (int) hostState.getSize());
            runPendingMessages();
            settleMessages (messageSettleMs);

            report.targetState = readProcessorState (*target.instance);
            report.after = snapshotParameters (*target.instance, *target.directory);

            out.write (command.json ? roundTripJson (report) : roundTripText (report));

            // The report is written first, so the output still exists when a nonzero mismatch
            // count turns the exit into an error.
            if (const int mismatches = report.mismatches(); mismatches != 0)
                return reportError (std::to_string (mismatches) + " parameters differ after the round trip");

            return exitOk;
        }

    } // namespace

    // A non-empty load file selects the load mode; otherwise the command runs the round trip.
    int runState (const ParsedCommand& command, PluginLoader& loader, Output& out)
    {
        if (! command.state.loadFile.empty())
            return runLoad (command, out, loader);

        return runRoundTrip (command, out, loader);
    }

} // namespace sonarith::host
