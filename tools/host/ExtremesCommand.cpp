// sonarith-host extremes: every parameter sent values a careless or hostile
// host may send (not a number, infinities, values outside 0..1), unclamped,
// through the plug-in's edit controller and as a parameter change of a process
// call, with or without the plug-in's window open.
#include "ExtremesCommand.h"

#include "AudioWhileOpen.h"
#include "EditorSession.h"
#include "HostCommands.h"
#include "HostWindow.h"
#include "ParameterFlush.h"
#include "PrepareXServer.h"
#include "core/AssertionWatch.h"
#include "core/ExtremesOptions.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <optional>
#include <utility>

namespace sonarith::host
{

    namespace
    {

        namespace Vst = Steinberg::Vst;

        // A case fails when the plug-in's messages have not come to rest by
        // then: generous, since a plug-in that keeps posting never does.
        constexpr int restLimitMs = 30000;
        constexpr int blocksAfterEachCase = 4;
        constexpr double startValue = 0.5;

        /** Where a parameter starts before a value is sent: 0.5, or for a value
            that is not a number the end of its range further from its default,
            so that what it keeps (and the text of it) differs from its
            default and from the middle. */
        double startFor (const ParameterEntry& entry, double value)
        {
            if (! std::isnan (value))
                return startValue;
            return entry.parameter->getDefaultValue() < 0.5f ? 1.0 : 0.0;
        }

        /** An edit controller of the bundle's own controller class, connected to
            the instance's component as the host's controller is. JUCE's hosting
            gives no access to the controller it made; this one runs the same
            code for setParamNormalized and shows what it caches. Close it
            before the instance goes, destroy it after: its listener on the
            framework's bypass parameter stays registered until the processor
            is gone. */
        class SecondController
        {
        public:
            SecondController() = default;
            SecondController (const SecondController&) = delete;
            SecondController& operator= (const SecondController&) = delete;

            ~SecondController()
            {
                close();

                if (controller != nullptr)
                    controller->release();

                if (module != nullptr)
                    dlclose (module);
            }

            bool open (juce::AudioPluginInstance& instance, const juce::File& bundle, std::string& error)
            {
                auto* component = componentOf (instance);
                Steinberg::TUID controllerClass {};

                if (component == nullptr || component->getControllerClassId (controllerClass) != Steinberg::kResultOk)
                {
                    error = "the plug-in's component names no edit controller class";
                    return false;
                }

                // The bundle's library is loaded already; this keeps it loaded.
                module = dlopen (bundleLibrary (bundle).getFullPathName().toRawUTF8(),
                                 RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
                using FactoryFn = Steinberg::IPluginFactory* (*) ();
                auto getFactory = module != nullptr ? reinterpret_cast<FactoryFn> (dlsym (module, "GetPluginFactory"))
                                                    : nullptr;
                auto* factory = getFactory != nullptr ? getFactory() : nullptr;

                if (factory == nullptr)
                {
                    error = "the bundle's plug-in factory cannot be reached";
                    return false;
                }

                const auto made
                        = factory->createInstance (controllerClass, Vst::IEditController::iid, (void**) &controller);
                factory->release();

                if (made != Steinberg::kResultOk || controller == nullptr
                    || controller->initialize (nullptr) != Steinberg::kResultOk)
                {
                    error = "the bundle's edit controller class cannot be instantiated";
                    return false;
                }

                initialised = true;

                if (controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &ownPoint) != Steinberg::kResultOk
                    || component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint)
                            != Steinberg::kResultOk
                    || ownPoint->connect (componentPoint) != Steinberg::kResultOk)
                {
                    error = "the edit controller cannot be connected to the component";
                    return false;
                }

                connected = true;
                return true;
            }

            void close()
            {
                if (connected)
                    ownPoint->disconnect (componentPoint);
                connected = false;

                for (auto** point : { &ownPoint, &componentPoint })
                    if (*point != nullptr)
                        std::exchange (*point, nullptr)->release();

                if (initialised)
                    controller->terminate();
                initialised = false;
            }

            Vst::IEditController& get() { return *controller; }

            /** The text the controller gives for a normalised value of the
                parameter (getParamStringByValue); none when it gives none. */
            std::optional<std::string> textOf (Vst::ParamID id, double normalised)
            {
                Vst::String128 text {};
                if (controller->getParamStringByValue (id, normalised, text) != Steinberg::kResultOk)
                    return std::nullopt;
                return juce::String (juce::CharPointer_UTF16 (
                                             reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)))
                        .toStdString();
            }

        private:
            void* module = nullptr;
            Vst::IEditController* controller = nullptr;
            Vst::IConnectionPoint* ownPoint = nullptr;
            Vst::IConnectionPoint* componentPoint = nullptr;
            bool initialised = false, connected = false;
        };

        /** The framework's bypass as the plug-in saved it in its private
            trailer (a value tree with a "Bypass" property). */
        std::optional<double> savedBypass (const ProcessorState& state)
        {
            constexpr size_t identifierLength = 15; // "JUCEPrivateData"
            const auto total = state.component.getSize(), own = state.processor.getSize();

            if (! state.hadJuceTrailer || total < own + 2 * sizeof (juce::int64) + identifierLength)
                return std::nullopt;

            const auto* privateData = static_cast<const char*> (state.component.getData()) + own + sizeof (juce::int64);
            const auto tree = juce::ValueTree::readFromData (privateData,
                                                             total - own - 2 * sizeof (juce::int64) - identifierLength);

            if (! tree.hasProperty ("Bypass"))
                return std::nullopt;

            return (bool) tree["Bypass"] ? 1.0 : 0.0;
        }

        /** What the plug-in holds, in the parameter's own units, as it saves it. */
        std::optional<double> heldValue (juce::AudioPluginInstance& instance, const ParameterEntry& entry)
        {
            const auto state = readProcessorState (instance);

            if (entry.isBypass)
                return savedBypass (state);

            return entry.stringId.isNotEmpty() ? state.plainValue (entry.stringId) : std::nullopt;
        }

        bool sameValue (std::optional<double> a, std::optional<double> b)
        {
            return a && b && std::fabs (*a - *b) <= 1.0e-6 * std::max (1.0, std::fabs (*b));
        }

        enum class Path
        {
            controller,
            process
        };

        struct Case
        {
            const ParameterEntry* entry = nullptr;
            Path path = Path::controller;
            double sent = 0.0;
            std::optional<double> before, after, expected;
            std::optional<double> controllerValue, controllerExpected; // controller path only
            std::optional<std::string> text, textExpected;             // controller path only
            bool outputFinite = true;
            std::optional<double> restMs;
            bool ok = false;
        };

        class Sweep
        {
        public:
            Sweep (juce::AudioPluginInstance& p, SecondController& c, int blockSize, std::vector<ProbedRange> r)
                : instance (p), component (*componentOf (p)), controller (c), blocks (p, blockSize),
                  ranges (std::move (r))
            {
            }

            /** Where a value the plug-in holds (in its own units) lies in 0..1,
                as the host sees it; none where the range is unknown. */
            std::optional<double> normalisedOf (const ParameterEntry& entry, std::optional<double> plain) const
            {
                if (! plain)
                    return std::nullopt;
                if (entry.isBypass)
                    return plain;
                const auto& range = ranges[(size_t) entry.index];
                if (! range.known || range.max == range.min)
                    return std::nullopt;
                return (*plain - range.min) / (range.max - range.min);
            }

            bool send (Path path, const ParameterEntry& entry, double value)
            {
                // The flush a host makes to pass a change on without audio.
                if (path == Path::process)
                    return flushParameterChanges (component, { { entry.vstId, value } });

                return controller.get().setParamNormalized (entry.vstId, value) == Steinberg::kResultOk;
            }

            /** One value: the parameter at its start (startFor) first, then the
                value, then its messages and a few blocks of audio. */
            Case run (Path path, const ParameterEntry& entry, double value, std::optional<double> atZero,
                      std::optional<double> atOne)
            {
                Case c;
                c.entry = &entry;
                c.path = path;
                c.sent = value;

                send (path, entry, startFor (entry, value));
                c.before = heldValue (instance, entry);
                const double controllerBefore = controller.get().getParamNormalized (entry.vstId);

                send (path, entry, value);
                c.after = heldValue (instance, entry);

                if (std::isnan (value))
                    c.expected = c.before;
                else if (value >= 1.0)
                    c.expected = atOne;
                else if (value <= 0.0)
                    c.expected = atZero;

                if (path == Path::controller)
                {
                    // The controller holds what the plug-in holds: the value
                    // kept, the end of the range, or where a rule of the
                    // plug-in's moved it (a position kept inside the room).
                    c.controllerValue = controller.get().getParamNormalized (entry.vstId);
                    c.controllerExpected = std::isnan (value) ? std::optional<double> (controllerBefore)
                                                              : normalisedOf (entry, c.after);

                    // The text of the value as sent: that of the value kept,
                    // or of the end of the range it lies beyond.
                    c.text = controller.textOf (entry.vstId, value);
                    c.textExpected = controller.textOf (
                            entry.vstId, std::isnan (value) ? controllerBefore : juce::jlimit (0.0, 1.0, value));
                }

                c.restMs = runMessagesUntilAtRest (restLimitMs);

                for (int i = 0; i < blocksAfterEachCase; ++i)
                    c.outputFinite = blocks.processOne() && c.outputFinite;

                const bool keptOrClamped = std::isnan (value) || value <= 0.0 || value >= 1.0;
                const bool tookRightValue = keptOrClamped ? sameValue (c.after, c.expected) : c.after.has_value();
                const bool controllerRight = path != Path::controller
                        || (c.controllerValue && std::isfinite (*c.controllerValue)
                            && sameValue (c.controllerValue, c.controllerExpected) && c.text && c.textExpected
                            && ! c.text->empty() && *c.text == *c.textExpected);
                c.ok = tookRightValue && controllerRight && c.outputFinite && c.restMs.has_value();
                return c;
            }

            /** Every value for one parameter along one path, the parameter
                back at its default afterwards. Stops after a case whose
                messages did not come to rest. */
            bool runParameter (Path path, const ParameterEntry& entry, const std::vector<double>& values,
                               std::vector<Case>& cases)
            {
                // A block first: the values sent before (the previous
                // parameter put back at its default) and those sent now fall
                // into stretches of their own. The plug-in hears two
                // coordinate sets changed between the same two blocks as set
                // together, each keeping what it was given.
                // Each end is sent after the other, so that it is news to the
                // plug-in (a value a host sends again changes nothing).
                blocks.processOne();
                send (path, entry, 0.0);
                send (path, entry, 1.0);
                const auto atOne = heldValue (instance, entry);
                send (path, entry, 0.0);
                const auto atZero = heldValue (instance, entry);

                for (const double value : values)
                {
                    cases.push_back (run (path, entry, value, atZero, atOne));

                    if (! cases.back().restMs)
                        return false;
                }

                send (path, entry, entry.parameter->getDefaultValue());
                return runMessagesUntilAtRest (restLimitMs).has_value();
            }

        private:
            juce::AudioPluginInstance& instance;
            Vst::IComponent& component;
            SecondController& controller;
            NoiseBlocks blocks;
            const std::vector<ProbedRange> ranges; // by the host's index
        };

        const char* pathName (Path path) { return path == Path::controller ? "controller" : "process"; }

        template <typename T>
        void writeOptional (JsonWriter& json, const char* key, const std::optional<T>& v)
        {
            json.key (key);
            v ? json.value (*v) : json.null();
        }

        struct Outcome
        {
            std::vector<Case> cases;
            bool stopped = false;          // a case's messages did not come to rest
            std::optional<double> closeMs; // with a window: closing it and the messages after
            bool windowOpen = false;
        };

        int failures (const Outcome& o)
        {
            int count = o.stopped ? 1 : 0;
            for (const auto& c : o.cases)
                count += c.ok ? 0 : 1;
            return count;
        }

        void report (Output& out, const ExtremesOptions& options, const Outcome& o)
        {
            if (! options.json)
            {
                std::string text;
                for (const auto& c : o.cases)
                    if (! c.ok)
                        text += parameterLabel (*c.entry).toStdString() + " " + pathName (c.path) + " sent "
                                + formatNumber (c.sent) + ": held " + (c.after ? formatNumber (*c.after) : "?")
                                + ", expected " + (c.expected ? formatNumber (*c.expected) : "?")
                                + (c.controllerValue ? ", controller " + formatNumber (*c.controllerValue) : "")
                                + (c.text ? ", text \"" + *c.text + "\"" : "")
                                + (c.textExpected ? " (expected \"" + *c.textExpected + "\")" : "")
                                + (c.outputFinite ? "" : ", output not finite")
                                + (c.restMs ? "" : ", messages not at rest") + "\n";
                text += std::to_string (o.cases.size()) + " cases, " + std::to_string (failures (o)) + " failed";
                text += o.stopped ? " (stopped: the plug-in's messages did not come to rest)" : "";
                if (o.windowOpen)
                    text += o.closeMs ? "; window closed in " + formatNumber (*o.closeMs, 4) + " ms"
                                      : "; window not closed within the limit";
                out.write (text + "\n");
                return;
            }

            JsonWriter json;
            json.beginObject();
            json.key ("window").value (o.windowOpen);
            json.key ("cases").beginArray();
            for (const auto& c : o.cases)
            {
                json.beginObject();
                writeParameterIdentity (json, *c.entry);
                json.key ("path").value (pathName (c.path));
                json.key ("sent").value (formatNumber (c.sent));
                writeOptional (json, "before", c.before);
                writeOptional (json, "after", c.after);
                writeOptional (json, "expected", c.expected);
                writeOptional (json, "controller", c.controllerValue);
                writeOptional (json, "controllerExpected", c.controllerExpected);
                writeOptional (json, "text", c.text);
                writeOptional (json, "textExpected", c.textExpected);
                json.key ("outputFinite").value (c.outputFinite);
                writeOptional (json, "restMs", c.restMs);
                json.key ("ok").value (c.ok);
                json.endObject();
            }
            json.endArray();
            json.key ("failures").value (failures (o));
            json.key ("stopped").value (o.stopped);
            writeOptional (json, "closeMs", o.closeMs);
            json.endObject();
            out.write (json.text() + "\n");
        }

        int runExtremes (const ExtremesOptions& options, Output& out)
        {
            PluginLoader loader;
            juce::String loadError;

            if (! loader.load (options.bundlePath, loadError))
                return reportError (loadError.toStdString());

            constexpr double sampleRate = 44100.0;
            constexpr int blockSize = 512;
            SecondController controller; // outlives the instance (see the class)
            HostedPlugin plugin;
            std::string error;

            if (! openPlugin (loader, sampleRate, blockSize, plugin, error))
                return reportError (error);

            std::vector<const ParameterEntry*> entries;
            for (const auto& name : options.parameters)
            {
                const auto* entry = plugin.directory->find (name, error);
                if (entry == nullptr)
                    return reportError (error);
                entries.push_back (entry);
            }
            if (options.parameters.empty())
                for (const auto& entry : plugin.directory->entries())
                    entries.push_back (&entry);

            // The ranges in the parameters' own units, learnt on an instance of
            // their own, through which a held value is seen as the host sees it.
            std::vector<int> named;
            for (const auto* entry : entries)
                if (! entry->isBypass && entry->stringId.isNotEmpty())
                    named.push_back (entry->index);
            std::vector<ProbedRange> ranges;
            if (! probeRangesOnThrowAwayInstance (loader, sampleRate, blockSize, named, 0.5f, ranges, error))
                return reportError (error);

            auto& instance = *plugin.instance;
            instance.prepareToPlay (sampleRate, blockSize);

            if (! controller.open (instance, loader.bundle(), error))
                return reportError (error);

            Outcome outcome;
            std::unique_ptr<juce::AudioProcessorEditor> editor;
            std::unique_ptr<HostWindow> window;

            if (options.window)
            {
                editor.reset (instance.createEditorIfNeeded());
                if (editor == nullptr)
                    return reportError ("the plug-in made no editor");
                window = std::make_unique<HostWindow> (*editor);
                outcome.windowOpen = true;
                settle (*editor, 0);
            }

            {
                Sweep sweep (instance, controller, blockSize, std::move (ranges));
                std::vector<Path> paths;
                if (options.throughController)
                    paths.push_back (Path::controller);
                if (options.throughProcess)
                    paths.push_back (Path::process);

                for (const auto path : paths)
                    for (const auto* entry : entries)
                        if (! outcome.stopped && ! sweep.runParameter (path, *entry, options.values, outcome.cases))
                            outcome.stopped = true;
            }

            if (window != nullptr)
            {
                const auto start = juce::Time::getMillisecondCounterHiRes();
                window->clearContentComponent();
                window.reset();
                editor.reset();
                if (runMessagesUntilAtRest (restLimitMs))
                    outcome.closeMs = juce::Time::getMillisecondCounterHiRes() - start;
            }

            controller.close();
            instance.releaseResources();
            report (out, options, outcome);
            plugin.instance.reset();
            runPendingMessages();

            return failures (outcome) == 0 && (! outcome.windowOpen || outcome.closeMs) ? exitOk : exitFailure;
        }

    } // namespace

    int runExtremesCommand (const std::vector<std::string>& args, Output& out)
    {
        ExtremesOptions options;
        std::string error;

        if (! parseExtremesCommandLine (args, options, error))
        {
            std::cerr << "sonarith-host: " << error << "\n\n" << extremesUsage();
            return exitUsage;
        }

        // With a window, before JUCE starts, as a host prepares its X connection.
        std::optional<x11::PreparedXServer> xServer;

        if (options.window)
        {
            xServer.emplace();

            if (! xServer->isOpen())
                return reportError ("extremes --window needs an X display (set DISPLAY, e.g. run it under xvfb-run)");
        }

        // Until the plug-in is unloaded with the runtime.
        AssertionWatch watch;
        int result = runWithJuce ([&] { return runExtremes (options, out); });

        if (const int assertions = watch.stop(); assertions > 0)
        {
            reportError ("the plug-in logged " + std::to_string (assertions) + " JUCE assertion(s)");
            result = exitFailure;
        }

        return result;
    }

} // namespace sonarith::host
