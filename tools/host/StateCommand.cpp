// state: save/restore round trip between two instances, or an arbitrary blob
// applied as the plug-in's state.
#include "HostCommands.h"

#include "core/AudioSummary.h"
#include "core/TestSignals.h"

#include <cmath>

namespace sonarith::host
{

    namespace
    {
        // Several times the plug-in's message-thread poll interval.
        constexpr int messageSettleMs = 60;

        bool sameParameter (const ParamSnapshot& a, const ParamSnapshot& b)
        {
            // The plain value as saved and the text are what a user sees; the
            // normalised value may differ by float rounding after a unit round trip.
            return a.text == b.text && a.plainText == b.plainText && a.savedWithValue == b.savedWithValue
                    && std::fabs (a.normalised - b.normalised) <= 1.0e-6f;
        }

        int paramsWithoutValue (const ProcessorState& state)
        {
            int count = 0;

            for (const auto& p : state.params)
                count += p.hasValue ? 0 : 1;

            return count;
        }

        void writeSavedParams (JsonWriter& json, const ProcessorState& state)
        {
            json.key ("params").beginArray();

            for (const auto& p : state.params)
            {
                json.beginObject();
                json.key ("id").value (p.id.toStdString());
                json.key ("value");
                p.hasValue ? json.value (p.valueText.toStdString()) : json.null();
                json.endObject();
            }

            json.endArray();
            json.key ("paramsWithoutValue").value (paramsWithoutValue (state));
        }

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

        // Processes a few blocks of noise to show the instance still works; returns
        // false when any output sample is not finite.
        bool processesCleanly (juce::AudioPluginInstance& instance, int& blocksProcessed)
        {
            constexpr int blockSize = 512;
            constexpr int blocks = 16;
            instance.prepareToPlay (44100.0, blockSize);
            runPendingMessages();

            const int channels = std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
            juce::AudioBuffer<float> io (channels, blockSize);
            juce::MidiBuffer midi;
            SeededRandom random (7);
            bool finite = true;

            for (int b = 0; b < blocks; ++b)
            {
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        io.setSample (ch, i, (float) (0.5 * (2.0 * random.nextUnit() - 1.0)));

                instance.processBlock (io, midi);
                runPendingMessages();

                for (int ch = 0; ch < instance.getTotalNumOutputChannels(); ++ch)
                    finite = finite && summariseChannel (io.getReadPointer (ch), blockSize, 0.0).nonFinite == 0;
            }

            instance.releaseResources();
            runPendingMessages();
            blocksProcessed = blocks;
            return finite;
        }

        int runLoad (const ParsedCommand& command, Output& out, PluginLoader& loader)
        {
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (command.state.loadFile);
            juce::MemoryBlock blob;

            if (! file.existsAsFile() || ! file.loadFileAsData (blob))
                return reportError ("cannot read " + file.getFullPathName().toStdString());

            HostedPlugin plugin;
            std::string error;

            if (! openPlugin (loader, 44100.0, 512, plugin, error)
                || ! applyAssignments (loader, plugin, command.state.assignments, error))
                return reportError (error);

            auto& instance = plugin.instance;
            const auto& directory = *plugin.directory;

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

            const auto before = snapshotParameters (*instance, directory);
            applyComponentState (*instance, blob);
            settle();
            const auto after = snapshotParameters (*instance, directory);
            const auto nextSave = readProcessorState (*instance);

            int blocksProcessed = 0;
            const bool finite = processesCleanly (*instance, blocksProcessed);
            settle();
            const auto saveAfterProcessing = readProcessorState (*instance);

            int changed = 0;

            for (size_t i = 0; i < after.size(); ++i)
                changed += sameParameter (before[i], after[i]) ? 0 : 1;

            if (command.json)
            {
                JsonWriter json;
                json.beginObject();
                json.key ("tool").value ("sonarith-host");
                json.key ("command").value ("state");
                json.key ("mode").value ("load");
                json.key ("bundle").value (loader.bundle().getFullPathName().toStdString());
                json.key ("file").value (file.getFullPathName().toStdString());
                json.key ("bytes").value ((std::int64_t) blob.getSize());
                json.key ("changedCount").value (changed);

                json.key ("parameters").beginArray();

                for (const auto& e : directory.entries())
                {
                    json.beginObject();
                    writeParameterIdentity (json, e);
                    json.key ("before");
                    writeSnapshot (json, before[(size_t) e.index]);
                    json.key ("after");
                    writeSnapshot (json, after[(size_t) e.index]);
                    json.key ("changed").value (! sameParameter (before[(size_t) e.index], after[(size_t) e.index]));
                    json.endObject();
                }

                json.endArray();

                json.key ("nextSave");
                writeStateSummary (json, nextSave);

                json.key ("afterProcessing").beginObject();
                json.key ("blocksProcessed").value (blocksProcessed);
                json.key ("allFinite").value (finite);
                json.key ("state");
                writeStateSummary (json, saveAfterProcessing);
                json.endObject();

                json.endObject();
                out.write (json.text());
                return exitOk;
            }

            juce::String text;
            auto line = [&text] (const juce::String& s) { text << s << "\n"; };
            line ("Applied " + juce::String ((int) blob.getSize()) + " bytes from " + file.getFullPathName()
                  + " as the plug-in's state: " + juce::String (changed) + " of "
                  + juce::String ((int) directory.entries().size()) + " parameters changed");

            for (const auto& e : directory.entries())
            {
                const auto& a = before[(size_t) e.index];
                const auto& b = after[(size_t) e.index];
                const auto label = parameterLabel (e).paddedRight (' ', 18);

                if (sameParameter (a, b))
                    line ("  " + label + " " + b.text);
                else
                    line ("  " + label + " " + a.text + " -> " + b.text + "   (changed)");
            }

            line ("Next save: "
                  + (nextSave.isXml ? "root \"" + nextSave.root + "\", " + juce::String ((int) nextSave.params.size())
                                     + " PARAM children, " + juce::String (paramsWithoutValue (nextSave))
                                     + " without a value"
                                    : juce::String ("not JUCE binary XML")));
            line ("Processing afterwards: " + juce::String (blocksProcessed) + " blocks, output "
                  + (finite ? "finite" : "NOT finite"));

            out.write (text.toStdString());
            return exitOk;
        }

        int runRoundTrip (const ParsedCommand& command, Output& out, PluginLoader& loader)
        {
            HostedPlugin plugin;
            std::string error;

            if (! openPlugin (loader, 44100.0, 512, plugin, error)
                || ! applyAssignments (loader, plugin, command.state.assignments, error))
                return reportError (error);
            settleMessages (messageSettleMs);

            auto& source = plugin.instance;
            const auto& directory = *plugin.directory;

            const auto before = snapshotParameters (*source, directory);
            const auto savedState = readProcessorState (*source);

            // The whole host-side state (component and controller), as a DAW stores it.
            juce::MemoryBlock hostState;
            source->getStateInformation (hostState);

            if (! command.state.saveFile.empty())
            {
                const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (command.state.saveFile);

                if (! file.replaceWithData (savedState.component.getData(), savedState.component.getSize()))
                    return reportError ("cannot write " + file.getFullPathName().toStdString());
            }

            HostedPlugin target;

            if (! openPlugin (loader, 44100.0, 512, target, error))
                return reportError (error);

            target.instance->setStateInformation (hostState.getData(), (int) hostState.getSize());
            runPendingMessages();
            settleMessages (messageSettleMs);

            const auto targetState = readProcessorState (*target.instance);
            const auto after = snapshotParameters (*target.instance, *target.directory);

            int mismatches = 0;

            for (size_t i = 0; i < before.size(); ++i)
                mismatches += (i < after.size() && sameParameter (before[i], after[i])) ? 0 : 1;

            mismatches += after.size() > before.size() ? (int) (after.size() - before.size()) : 0;

            if (command.json)
            {
                JsonWriter json;
                json.beginObject();
                json.key ("tool").value ("sonarith-host");
                json.key ("command").value ("state");
                json.key ("mode").value ("roundTrip");
                json.key ("bundle").value (loader.bundle().getFullPathName().toStdString());
                json.key ("ok").value (mismatches == 0);
                json.key ("mismatches").value (mismatches);
                json.key ("hostStateBytes").value ((std::int64_t) hostState.getSize());
                json.key ("saved");
                writeStateSummary (json, savedState);
                json.key ("restoredSave");
                writeStateSummary (json, targetState);

                json.key ("parameters").beginArray();

                for (const auto& e : directory.entries())
                {
                    const auto i = (size_t) e.index;
                    json.beginObject();
                    writeParameterIdentity (json, e);
                    json.key ("saved");
                    writeSnapshot (json, before[i]);
                    json.key ("restored");

                    if (i < after.size())
                        writeSnapshot (json, after[i]);
                    else
                        json.null();

                    json.key ("match").value (i < after.size() && sameParameter (before[i], after[i]));
                    json.endObject();
                }

                json.endArray();
                json.endObject();
                out.write (json.text());
            }
            else
            {
                juce::String text;
                auto line = [&text] (const juce::String& s) { text << s << "\n"; };
                line ("Saved " + juce::String ((int) savedState.processor.getSize()) + " bytes of plug-in state ("
                      + (savedState.isXml ? "root \"" + savedState.root + "\", "
                                         + juce::String ((int) savedState.params.size()) + " PARAM children"
                                          : juce::String ("not JUCE binary XML"))
                      + "), restored it into a fresh instance:");

                for (const auto& e : directory.entries())
                {
                    const auto i = (size_t) e.index;
                    const bool match = i < after.size() && sameParameter (before[i], after[i]);
                    const auto label = parameterLabel (e).paddedRight (' ', 18);
                    line ("  " + label + " " + before[i].text.paddedRight (' ', 14)
                          + (match ? juce::String ("same")
                                   : "DIFFERS: " + (i < after.size() ? after[i].text : juce::String ("missing"))));
                }

                line (mismatches == 0 ? juce::String ("Every parameter matches.")
                                      : juce::String (mismatches) + " parameters differ.");

                if (! command.state.saveFile.empty())
                    line ("State written to " + juce::String (command.state.saveFile));

                out.write (text.toStdString());
            }

            if (mismatches != 0)
                return reportError (std::to_string (mismatches) + " parameters differ after the round trip");

            return exitOk;
        }

    } // namespace

    int runState (const ParsedCommand& command, PluginLoader& loader, Output& out)
    {
        if (! command.state.loadFile.empty())
            return runLoad (command, out, loader);

        return runRoundTrip (command, out, loader);
    }

} // namespace sonarith::host
