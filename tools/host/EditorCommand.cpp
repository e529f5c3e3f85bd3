// sonarith-host editor: the plug-in's window opened in a real window as a
// host opens it, photographed after opening and after each parameter switch,
// then closed. The plug-in's view is a window of its own inside the host's,
// so the pictures come from the X server, not from the host's drawing.
#include "EditorCommand.h"

#include "AudioWhileOpen.h"
#include "EditorSession.h"
#include "GLFrames.h"
#include "HostCommands.h"
#include "PluginEdits.h"
#include "PrepareXServer.h"
#include "core/AssertionWatch.h"
#include "core/EditorOptions.h"

#include <iostream>
#include <optional>

namespace sonarith::host
{

    namespace
    {

        /** settle(), then, when the plug-in may draw with OpenGL, until two
            more frames have been shown (the second drawn wholly after the
            window settled), so that a picture never catches an empty scene.
            At most 30 seconds for the frames. */
        void settleAndDraw (juce::Component& editor, int minimumMs)
        {
            settle (editor, minimumMs);

            if (! glFrames::openGLLoaded())
                return;

            const auto start = juce::Time::getMillisecondCounter();
            const long settled = glFrames::swaps();
            while (glFrames::swaps() < settled + 2 && juce::Time::getMillisecondCounter() - start <= 30000)
                if (runPendingMessages() == 0)
                    juce::Thread::sleep (1);
        }

        struct Step
        {
            std::string name;
            int width = 0, height = 0;
            std::string screenshot; // file written, if any
            bool grabbed = false;
            std::vector<std::uint32_t> probes;     // ARGB, one per requested probe
            std::vector<ParamSnapshot> parameters; // as the host and the plug-in hold them
            std::vector<int> pluginEdits;          // per parameter: the plug-in's edits the step saw
        };

        // The plug-in's edits of each parameter since `before` (editCounts()).
        std::vector<int> editsSince (const PluginEditWatch& watch, const std::vector<int>& before)
        {
            auto counts = watch.editCounts();
            for (size_t i = 0; i < counts.size() && i < before.size(); ++i)
                counts[i] -= before[i];
            return counts;
        }

        struct PlayedAudio
        {
            int blocks = 0, nonFiniteBlocks = 0;
        };

        /** Audio plays from before the window opens until after it has closed,
            as in a DAW; the host hears of values the plug-in changes off its
            message thread through these process calls. */
        class PlayingWhileOpen
        {
        public:
            PlayingWhileOpen (juce::AudioPluginInstance& instance, double sampleRate, int blockSize)
            {
                instance.prepareToPlay (sampleRate, blockSize);
                audio.emplace (instance, sampleRate, blockSize);
            }

            /** See AudioWhileOpen::hold and handBack. */
            void hold() { audio->hold(); }
            void handBack (std::vector<ParameterChange> edits) { audio->handBack (std::move (edits)); }

            /** Stops the audio; the instance may be released afterwards. */
            PlayedAudio stop()
            {
                if (audio.has_value())
                    summary = { audio->blocksProcessed(), audio->nonFiniteBlockCount() };
                audio.reset();
                return summary;
            }

        private:
            std::optional<AudioWhileOpen> audio;
            PlayedAudio summary;
        };

        Step photograph (const x11::PreparedXServer& xServer, juce::Component& editor, const EditorOptions& options,
                         const std::string& name, int index)
        {
            Step step;
            step.name = name;
            step.width = editor.getWidth();
            step.height = editor.getHeight();

            const auto area = editor.getScreenBounds();
            std::vector<std::uint32_t> pixels;
            step.grabbed = xServer.grab (area.getX(), area.getY(), area.getWidth(), area.getHeight(), pixels);

            if (! step.grabbed)
            {
                reportWarning ("could not read the window's pixels for '" + name + "'");
                return step;
            }

            juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), false);
            {
                const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
                for (int y = 0; y < area.getHeight(); ++y)
                    for (int x = 0; x < area.getWidth(); ++x)
                        data.setPixelColour (x, y, juce::Colour (pixels[(size_t) (y * area.getWidth() + x)]));
            }

            for (const auto& probe : options.probes)
                step.probes.push_back (probe.x < image.getWidth() && probe.y < image.getHeight()
                                               ? image.getPixelAt (probe.x, probe.y).getARGB()
                                               : 0u);

            if (! options.screenshotFolder.empty())
            {
                const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (options.screenshotFolder);
                folder.createDirectory();
                const auto safeName = juce::File::createLegalFileName (juce::String (name).replaceCharacter ('=', '-'));
                const auto file = folder.getChildFile ("editor-" + juce::String (index) + "-" + safeName + ".png");
                file.deleteFile();
                juce::FileOutputStream stream (file);
                juce::PNGImageFormat png;

                if (stream.openedOk() && png.writeImageToStream (image, stream))
                    step.screenshot = file.getFullPathName().toStdString();
                else
                    reportWarning ("could not write " + file.getFullPathName().toStdString());
            }

            return step;
        }

        std::string hexColour (std::uint32_t argb)
        {
            return juce::String::toHexString ((juce::int64) argb).paddedLeft ('0', 8).toStdString();
        }

        // The saved parameters before and after the window opened.
        struct StateReport
        {
            SavedValues before, after;
            SavedValues afterRestore; // with a restore while open, once the window has settled again
            SavedValues afterClosing; // once the plug-in's own polls have run after the window closed
        };

        std::string stateDifferences (const StateReport& state)
        {
            std::string text;

            if (state.before.size() != state.after.size())
                return "the saved state has " + std::to_string (state.before.size()) + " values before and "
                        + std::to_string (state.after.size()) + " after opening\n";

            for (size_t i = 0; i < state.before.size(); ++i)
                if (state.before[i] != state.after[i])
                    text += state.before[i].first + ": " + state.before[i].second + " -> " + state.after[i].second
                            + "\n";

            return text;
        }

        void writeSavedValues (JsonWriter& json, const char* key, const SavedValues& values)
        {
            json.key (key).beginArray();

            for (const auto& [id, value] : values)
            {
                json.beginObject();
                json.key ("id").value (id);
                json.key ("value").value (value);
                json.endObject();
            }

            json.endArray();
        }

        // What the command saw besides its pictures.
        struct Seen
        {
            double firstFrameMs = -1.0; // from the window showing to the first OpenGL frame
            PlayedAudio audio;
            StateReport state;
            std::vector<ParameterChange> handedBack; // the edits handed back after the restore
        };

        void report (Output& out, const EditorOptions& options, const ParameterDirectory& directory,
                     const std::vector<Step>& steps, const Seen& seen, bool closed)
        {
            const auto& state = seen.state;
            if (! options.json)
            {
                std::string text;
                if (seen.firstFrameMs >= 0.0)
                    text += "first frame: " + std::to_string (juce::roundToInt (seen.firstFrameMs))
                            + " ms after the window showed\n";
                for (const auto& step : steps)
                {
                    text += step.name + ": " + std::to_string (step.width) + " x " + std::to_string (step.height);
                    if (! step.screenshot.empty())
                        text += ", " + step.screenshot;
                    for (size_t i = 0; i < step.probes.size(); ++i)
                        text += ", (" + std::to_string (options.probes[i].x) + ","
                                + std::to_string (options.probes[i].y) + ") " + hexColour (step.probes[i]);
                    for (const auto& e : directory.entries())
                        if (const int edits = step.pluginEdits[(size_t) e.index]; edits > 0)
                            text += ", " + parameterLabel (e).toStdString() + " edited " + std::to_string (edits) + "x";
                    text += "\n";
                }
                if (options.reportState)
                {
                    const auto changed = stateDifferences (state);
                    text += changed.empty() ? "saved state unchanged by opening\n"
                                            : "saved state changed by opening:\n" + changed;
                }
                if (options.handBack)
                    text += "edits handed back after the restore: " + std::to_string (seen.handedBack.size()) + "\n";
                text += "cycles: " + std::to_string (options.cycles) + "\n";
                text += "audio: " + std::to_string (seen.audio.blocks) + " blocks, "
                        + std::to_string (seen.audio.nonFiniteBlocks) + " with samples that are not finite\n";
                text += closed ? "closed\n" : "not closed\n";
                out.write (text);
                return;
            }

            JsonWriter json;
            json.beginObject();
            json.key ("steps").beginArray();
            for (const auto& step : steps)
            {
                json.beginObject();
                json.key ("name").value (step.name);
                json.key ("width").value (step.width);
                json.key ("height").value (step.height);
                json.key ("grabbed").value (step.grabbed);
                json.key ("screenshot").value (step.screenshot);
                json.key ("probes").beginArray();
                for (size_t i = 0; i < step.probes.size(); ++i)
                {
                    json.beginObject();
                    json.key ("x").value (options.probes[i].x);
                    json.key ("y").value (options.probes[i].y);
                    json.key ("argb").value (hexColour (step.probes[i]));
                    json.endObject();
                }
                json.endArray();
                writeParameterValues (json, "parameters", directory, step.parameters);
                json.key ("pluginEdits").beginArray();
                for (const auto& e : directory.entries())
                    if (const int edits = step.pluginEdits[(size_t) e.index]; edits > 0)
                    {
                        json.beginObject();
                        writeParameterIdentity (json, e);
                        json.key ("count").value (edits);
                        json.endObject();
                    }
                json.endArray();
                json.endObject();
            }
            json.endArray();
            json.key ("firstFrameMs").value (seen.firstFrameMs);
            if (options.handBack)
                writeParameterChanges (json, "handedBack", directory, seen.handedBack);
            if (options.reportState)
            {
                writeSavedValues (json, "stateBefore", state.before);
                writeSavedValues (json, "stateAfter", state.after);
                if (options.restoreWhileOpen)
                    writeSavedValues (json, "stateAfterRestore", state.afterRestore);
                writeSavedValues (json, "stateAfterClosing", state.afterClosing);
            }
            json.key ("cycles").value (options.cycles);
            json.key ("audio").beginObject();
            json.key ("blocks").value (seen.audio.blocks);
            json.key ("nonFiniteBlocks").value (seen.audio.nonFiniteBlocks);
            json.endObject();
            json.key ("closed").value (closed);
            json.endObject();
            out.write (json.text() + "\n");
        }

        std::string describe (const Assignment& a) { return a.parameter + "=" + formatNumber (a.value); }

        // The restore while the window is open, and the host's changes made
        // just before it (resolved beforehand: learning a range makes an
        // instance, which may run messages).
        struct RestoreWhileOpen
        {
            const juce::MemoryBlock& saved;       // the state saved before opening
            const juce::MemoryBlock& restoreFile; // restored instead when given
            std::vector<ResolvedAssignment> changesBefore;
        };

        // The host's changes, then the restore, with no message run between
        // (unless the window is to settle first). Handing back: the audio is
        // held meanwhile, and the first process call after the restore
        // carries the edits the plug-in reported before it.
        std::vector<ParameterChange> changeThenRestore (juce::AudioPluginInstance& instance,
                                                        const EditorOptions& options, const RestoreWhileOpen& restore,
                                                        PlayingWhileOpen& playing, PluginEditWatch& watch,
                                                        const std::function<void()>& settleWindow)
        {
            if (options.handBack)
            {
                playing.hold();
                watch.startRecording();
            }

            for (const auto& change : restore.changesBefore)
            {
                const PluginEditWatch::HostChange own (&watch, change.entry->index);
                setParameterAsHost (*change.entry->parameter, change.normalised);
            }

            if (options.settleBeforeRestore)
                settleWindow();

            const auto editsBefore = options.handBack ? watch.stopRecording() : std::vector<ParameterChange>();
            {
                const PluginEditWatch::HostChange own (&watch, PluginEditWatch::HostChange::everyParameter);
                if (options.restoreFile.empty())
                    instance.setStateInformation (restore.saved.getData(), (int) restore.saved.getSize());
                else
                    setComponentState (instance, restore.restoreFile);
            }

            if (options.handBack)
                playing.handBack (editsBefore);
            runPendingMessages();
            return editsBefore;
        }

        // Opens the window (with the options' probe, random writes and restore),
        // photographs it after opening and after each switch, and closes it.
        bool openAndPhotograph (PluginLoader& loader, HostedPlugin& plugin, const EditorOptions& options,
                                const x11::PreparedXServer& xServer, const RestoreWhileOpen& restore,
                                PlayingWhileOpen& playing, std::vector<Step>& steps, Seen& seen, std::string& error)
        {
            auto& instance = *plugin.instance;
            PluginEditWatch watch (instance);
            auto editsBefore = watch.editCounts();
            std::unique_ptr<RandomWriter> writer;

            if (options.randomWrites)
                writer = std::make_unique<RandomWriter> (instance, options.seed);

            // Timed from the moment the window shows to the plug-in's first
            // OpenGL frame (if it draws any).
            glFrames::mark();
            const OpenWindow window (instance, options.probeFirst, options.attachDelayMs, writer.get());

            if (window.editor() == nullptr)
            {
                error = "the plug-in made no editor";
                return false;
            }

            // Random values switch the window's size too: it never holds still.
            auto& editor = *window.editor();
            auto wait = [&]
            { writer != nullptr ? settleMessages (options.settleMs) : settleAndDraw (editor, options.settleMs); };
            wait();
            seen.firstFrameMs = glFrames::firstSwapAfterMarkMs();
            steps.push_back (photograph (xServer, editor, options, "open", 0));
            steps.back().parameters = snapshotParameters (instance, *plugin.directory);
            steps.back().pluginEdits = editsSince (watch, editsBefore);

            if (options.reportState)
                seen.state.after = savedValues (instance);

            if (options.restoreWhileOpen)
            {
                seen.handedBack = changeThenRestore (instance, options, restore, playing, watch, wait);
                wait();
                if (options.reportState)
                    seen.state.afterRestore = savedValues (instance);
            }

            for (const auto& change : options.switches)
            {
                editsBefore = watch.editCounts();
                if (! applyAssignments (loader, plugin, { change }, error, &watch))
                {
                    writer.reset();
                    return false;
                }

                wait();
                steps.push_back (photograph (xServer, editor, options, describe (change), (int) steps.size()));
                steps.back().parameters = snapshotParameters (instance, *plugin.directory);
                steps.back().pluginEdits = editsSince (watch, editsBefore);
            }

            writer.reset();
            return checkHostThreadMoves (window, error);
        }

        bool runCycles (PluginLoader& loader, HostedPlugin& plugin, const EditorOptions& options,
                        const juce::MemoryBlock& saved, std::string& error)
        {
            std::uint32_t seed = options.seed;

            for (const auto& cycle : drawEditorCycles (options.cycles, options.seed))
                if (! runEditorCycle (loader, plugin, cycle, saved, ++seed, error))
                    return false;

            return true;
        }

        int runEditor (const EditorOptions& options, const x11::PreparedXServer& xServer, Output& out)
        {
            juce::MemoryBlock restoreFile, loadFile;
            for (const auto& [name, bytes] :
                 { std::pair { &options.restoreFile, &restoreFile }, std::pair { &options.loadFile, &loadFile } })
                if (! name->empty())
                {
                    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (*name);
                    if (! file.existsAsFile() || ! file.loadFileAsData (*bytes))
                        return reportError ("cannot read " + file.getFullPathName().toStdString());
                }

            PluginLoader loader;
            juce::String loadError;

            if (! loader.load (options.bundlePath, loadError))
                return reportError (loadError.toStdString());

            constexpr double sampleRate = 44100.0;
            constexpr int blockSize = 512;
            // Several times the plug-in's message-thread poll interval: what it
            // does by itself after the host's values is done before the window opens.
            constexpr int pollSettleMs = 200;
            HostedPlugin plugin;
            std::string error;

            std::vector<ResolvedAssignment> changesBefore;
            if (! openPlugin (loader, sampleRate, blockSize, plugin, error))
                return reportError (error);
            // A session's saved state first, as a DAW reopens one.
            if (loadFile.getSize() > 0)
                setComponentState (*plugin.instance, loadFile);
            if (! applyAssignments (loader, plugin, options.assignments, error)
                || ! resolveAssignments (loader, *plugin.directory, options.setBeforeRestore, changesBefore, error))
                return reportError (error);

            auto& instance = *plugin.instance;
            PlayingWhileOpen playing (instance, sampleRate, blockSize);
            settleMessages (pollSettleMs);

            Seen seen;
            if (options.reportState)
                seen.state.before = savedValues (instance);

            juce::MemoryBlock saved;
            instance.getStateInformation (saved);

            RestoreWhileOpen restore { saved, restoreFile, std::move (changesBefore) };
            std::vector<Step> steps;
            if (! openAndPhotograph (loader, plugin, options, xServer, restore, playing, steps, seen, error))
                return reportError (error);

            if (options.reportState)
            {
                settleMessages (pollSettleMs);
                seen.state.afterClosing = savedValues (instance);
            }

            if (! runCycles (loader, plugin, options, saved, error))
                return reportError (error);

            seen.audio = playing.stop();
            instance.releaseResources();
            report (out, options, *plugin.directory, steps, seen, true);
            plugin.instance.reset();
            runPendingMessages();

            for (const auto& step : steps)
                if (! step.grabbed)
                    return exitFailure;

            return exitOk;
        }

        /** Without an X display the host asks the plug-in for its view all
            the same, as a host with no display of its own may (JUCE's hosting
            does in hasEditor()), and lets go of whatever it was given unopened:
            the plug-in must neither crash nor reach for an X server of its own
            choosing. Says what the plug-in answered and fails. */
        int askForTheViewWithoutADisplay (const EditorOptions& options)
        {
            PluginLoader loader;
            juce::String loadError;

            if (! loader.load (options.bundlePath, loadError))
                return reportError (loadError.toStdString());

            HostedPlugin plugin;
            std::string error;

            if (! openPlugin (loader, 44100.0, 512, plugin, error))
                return reportError (error);

            const bool given = plugin.instance->hasEditor();
            std::cerr << "sonarith-host: without an X display the plug-in "
                      << (given ? "gave its view (let go unopened)" : "refused its view") << std::endl;
            plugin.instance.reset();
            runPendingMessages();
            return reportError ("editor needs an X display (set DISPLAY, e.g. run it under xvfb-run)");
        }

    } // namespace

    int runEditorCommand (const std::vector<std::string>& args, Output& out)
    {
        EditorOptions options;
        std::string error;

        if (! parseEditorCommandLine (args, options, error))
        {
            std::cerr << "sonarith-host: " << error << "\n\n" << editorUsage();
            return exitUsage;
        }

        // Before JUCE starts, as a host prepares its X connection.
        const x11::PreparedXServer xServer;

        AssertionWatch watch;
        int result = runWithJuce (
                [&] {
                    return xServer.isOpen() ? runEditor (options, xServer, out)
                                            : askForTheViewWithoutADisplay (options);
                });

        // Until the plug-in is unloaded with the runtime.
        if (const int assertions = watch.stop(); assertions > 0)
        {
            reportError ("the plug-in logged " + std::to_string (assertions) + " JUCE assertion(s)");
            result = exitFailure;
        }

        return result;
    }

} // namespace sonarith::host
