// info: identity, buses, accepted layouts, latency and every parameter.
#include "HostCommands.h"

namespace sonarith::host
{

    namespace
    {

        // One input and output pair to try on the plug-in's first input bus and first output bus.
        struct LayoutCase
        {
            juce::AudioChannelSet input, output;
        };

        const std::vector<LayoutCase>& layoutCases()
        {
            using Set = juce::AudioChannelSet;
            // Built once and reused; there are eight pairs, which cover mono, stereo, disabled
            // sides and 5.1 on either side.
            static const std::vector<LayoutCase> cases {
                // clang-format off
        { Set::mono(),       Set::stereo() },
        { Set::stereo(),     Set::stereo() },
        { Set::stereo(),     Set::mono() },
        { Set::mono(),       Set::mono() },
        { Set::disabled(),   Set::stereo() },
        { Set::stereo(),     Set::disabled() },
        { Set::stereo(),     Set::create5point1() },
        { Set::create5point1(), Set::stereo() } };
            // clang-format on
            return cases;
        }

        struct LayoutResult
        {
            juce::String input, output;
            bool accepted = false;
        };

        // Only asks whether each layout is supported; the instance's actual layout is never
        // changed.
        std::vector<LayoutResult> checkLayouts (juce::AudioPluginInstance& instance)
        {
            std::vector<LayoutResult> results;

            for (const auto& c : layoutCases())
            {
                // Starts again from the current layout on each pass, so buses other than the first
                // keep their current sets.
                auto layout = instance.getBusesLayout();
                LayoutResult r { layoutName (c.input), layoutName (c.output), false };

                // A plug-in with no input bus or no output bus has every case recorded as refused,
                // because accepted starts out false.
                if (! layout.inputBuses.isEmpty() && ! layout.outputBuses.isEmpty())
                {
                    layout.inputBuses.getReference (0) = c.input;
                    layout.outputBuses.getReference (0) = c.output;
                    r.accepted = instance.checkBusesLayoutSupported (layout);
                }

                results.push_back (r);
            }

            return results;
        }

        // Latency measured at one sample rate.
        struct LatencyResult
        {
            double sampleRate = 0.0;
            int blockSize = 0;
            int reported = 0;   // what the hosting layer tells the DAW
            // Starts at -1 so a value that was never filled in is distinguishable from a real
            // latency of 0.
            int component = -1; // what the plug-in's audio processor answers directly
        };

        std::vector<LatencyResult> measureLatency (juce::AudioPluginInstance& instance, const InfoOptions& options)
        {
            std::vector<LatencyResult> results;

            // Every rate is prepared with the same block size, then released and followed by a
            // message pass, so each measurement starts from an inactive instance.
            for (const double rate : options.sampleRates)
            {
                instance.prepareToPlay (rate, options.blockSize);
                // Lets the plug-in's latency report arrive before the value is read.
                waitForLatencyReport (instance);
                results.push_back (
                        { rate, options.blockSize, instance.getLatencySamples(), componentLatencySamples (instance) });
                instance.releaseResources();
                runPendingMessages();
            }

            return results;
        }

        // Converts JUCE's step count to the VST3 convention: continuous parameters, which carry
        // JUCE's default step count, give 0, and any other parameter gives steps minus 1, so a
        // two-state switch gives 1.
        int vstStepCount (const juce::AudioProcessorParameter& p)
        {
            const int steps = p.getNumSteps();
            return steps == juce::AudioProcessor::getDefaultNumParameterSteps() ? 0 : steps - 1;
        }

        void writeBuses (JsonWriter& json, juce::AudioPluginInstance& instance, bool isInput)
        {
            json.beginArray();

            // getBus is trusted to return a bus for every index below the count.
            for (int i = 0; i < instance.getBusCount (isInput); ++i)
            {
                const auto* bus = instance.getBus (isInput, i);
                json.beginObject();
                json.key ("name").value (bus->getName().toStdString());
                json.key ("defaultLayout").value (layoutName (bus->getDefaultLayout()).toStdString());
                json.key ("currentLayout").value (layoutName (bus->getCurrentLayout()).toStdString());
                json.key ("channels").value (bus->getNumberOfChannels());
                json.key ("enabledByDefault").value (bus->isEnabledByDefault());
                json.endObject();
            }

            json.endArray();
        }

        // Pads with spaces up to the width and never truncates; "ab" at width 4 becomes "ab  ",
        // and a longer string is left as it is.
        juce::String padded (const juce::String& s, int width)
        {
            return s.length() >= width ? s : s + juce::String::repeatedString (" ", width - s.length());
        }

        // The value every parameter's text is shown at beside its default.
        constexpr float probeNormalised = 0.3141592f;

        // Everything the report shows, gathered before it is written.
        struct InfoReport
        {
            // The first four members refer to objects owned by runInfo and its plugin, which must
            // outlive the report.
            const PluginLoader& loader;
            juce::AudioPluginInstance& instance;
            const ProcessorState& freshState;
            const ParameterDirectory& directory;
            FactoryInfo factory;
            std::vector<LayoutResult> layouts;
            std::vector<LatencyResult> latencies;
            std::vector<ProbedRange> ranges;
            std::vector<ParamSnapshot> current;
            juce::String manufacturerCode, pluginCode, componentCid;
        };

        // The audio module's class ID and the JUCE codes it carries.
        void findComponentClass (InfoReport& r)
        {
            // Takes the first class whose category is "Audio Module Class"; if there is none, the
            // ID and codes stay empty, the JSON writes null and the text report skips the codes
            // line.
            for (const auto& c : r.factory.classes)
            {
                if (c.category == "Audio Module Class")
                {
                    r.componentCid = c.cid;
                    std::tie (r.manufacturerCode, r.pluginCode) = juceCodesFromClassId (c.cid);
                    break;
                }
            }
        }

        void writePluginJson (JsonWriter& json, const InfoReport& r)
        {
            const auto& d = r.loader.description();
            json.key ("plugin").beginObject();
            json.key ("name").value (d.name.toStdString());
            json.key ("descriptiveName").value (d.descriptiveName.toStdString());
            json.key ("vendor").value (d.manufacturerName.toStdString());
            json.key ("version").value (d.version.toStdString());
            json.key ("category").value (d.category.toStdString());
            json.key ("format").value (d.pluginFormatName.toStdString());
            json.key ("isInstrument").value (d.isInstrument);
            // Written as eight hex digits with leading zeros, so 0x1a becomes "0000001a".
            json.key ("uniqueId").value (juce::String::toHexString (d.uniqueId).paddedLeft ('0', 8).toStdString());
            json.key ("deprecatedUid")
                    .value (juce::String::toHexString (d.deprecatedUid).paddedLeft ('0', 8).toStdString());
            json.key ("componentClassId");
            // The conditional is evaluated only for its effect: it writes either the value or null
            // after the key.
            r.componentCid.isNotEmpty() ? json.value (r.componentCid.toStdString()) : json.null();
            json.key ("manufacturerCode");
            r.manufacturerCode.isNotEmpty() ? json.value (r.manufacturerCode.toStdString()) : json.null();
            json.key ("pluginCode");
            r.pluginCode.isNotEmpty() ? json.value (r.pluginCode.toStdString()) : json.null();
            json.key ("acceptsMidi").value (r.instance.acceptsMidi());
            json.key ("producesMidi").value (r.instance.producesMidi());
            json.key ("tailSeconds").value (r.instance.getTailLengthSeconds());
            json.key ("numPrograms").value (r.instance.getNumPrograms());
            json.endObject();
        }

        void writeFactoryJson (JsonWriter& json, const FactoryInfo& factory)
        {
            json.key ("factory").beginObject();
            json.key ("ok").value (factory.ok);
            json.key ("error").value (factory.error.toStdString());
            json.key ("vendor").value (factory.vendor.toStdString());
            json.key ("url").value (factory.url.toStdString());
            json.key ("email").value (factory.email.toStdString());
            // Cast so the writer receives a plain int.
            json.key ("flags").value ((int) factory.flags);
            json.key ("classes").beginArray();

            for (const auto& c : factory.classes)
            {
                json.beginObject();
                json.key ("name").value (c.name.toStdString());
                json.key ("category").value (c.category.toStdString());
                json.key ("cid").value (c.cid.toStdString());
                json.key ("subCategories").value (c.subCategories.toStdString());
                json.key ("vendor").value (c.vendor.toStdString());
                json.key ("version").value (c.version.toStdString());
                json.key ("sdkVersion").value (c.sdkVersion.toStdString());
                json.key ("cardinality").value (c.cardinality);
                // Widened so the writer receives a 64-bit integer.
                json.key ("classFlags").value ((std::int64_t) c.classFlags);
                json.endObject();
            }

            json.endArray();
            json.endObject();
        }

        // Buses, accepted layouts, latencies and the fresh state.
        void writeInstanceJson (JsonWriter& json, const InfoReport& r)
        {
            json.key ("buses").beginObject();
            json.key ("inputs");
            writeBuses (json, r.instance, true);
            json.key ("outputs");
            writeBuses (json, r.instance, false);
            json.endObject();

            json.key ("layouts").beginArray();

            for (const auto& l : r.layouts)
            {
                json.beginObject();
                json.key ("input").value (l.input.toStdString());
                json.key ("output").value (l.output.toStdString());
                json.key ("accepted").value (l.accepted);
                json.endObject();
            }

            json.endArray();

            json.key ("latency").beginArray();

            for (const auto& l : r.latencies)
            {
                json.beginObject();
                json.key ("sampleRate").value (l.sampleRate);
                json.key ("blockSize").value (l.blockSize);
                json.key ("samples").value (l.reported);
                json.key ("componentSamples").value (l.component);
                json.endObject();
            }

            json.endArray();

            const auto& state = r.freshState;
            json.key ("state").beginObject();
            json.key ("isXml").value (state.isXml);
            json.key ("root").value (state.root.toStdString());
            json.key ("paramCount").value ((int) state.params.size());
            // Sizes are widened to 64 bits before writing.
            json.key ("componentBytes").value ((std::int64_t) state.component.getSize());
            json.key ("processorBytes").value ((std::int64_t) state.processor.getSize());
            json.key ("juceTrailer").value (state.hadJuceTrailer);
            json.endObject();
        }

        void writeParametersJson (JsonWriter& json, const InfoReport& r)
        {
            // Entries are written in directory order; current and ranges must hold an element at
            // each entry's index, which runInfo ensures.
            json.key ("parameterCount").value ((int) r.directory.entries().size());
            json.key ("parameters").beginArray();

            for (const auto& e : r.directory.entries())
            {
                auto& p = *e.parameter;
                // Looked up by entry index rather than by loop position.
                const auto& now = r.current[(size_t) e.index];
                const auto& range = r.ranges[(size_t) e.index];
                // The default is shown as normalised, as text and, when the fresh state has it, in
                // units.
                const float def = p.getDefaultValue();

                json.beginObject();
                writeParameterIdentity (json, e);
                json.key ("label").value (p.getLabel().toStdString());
                json.key ("automatable").value (p.isAutomatable());
                json.key ("discrete").value (p.isDiscrete());
                json.key ("numSteps").value (p.getNumSteps());
                json.key ("vstStepCount").value (vstStepCount (p));

                json.key ("default").beginObject();
                json.key ("normalised").valueFloat (def);
                json.key ("text").value (parameterText (p, def).toStdString());
                json.key ("plain");
                // The plain default comes from the fresh state read when the plugin was opened,
                // before any parameter was changed; entries without a string ID get null.
                const auto defPlain = e.stringId.isNotEmpty() ? r.freshState.plainValue (e.stringId) : std::nullopt;
                defPlain ? json.value (*defPlain) : json.null();
                json.endObject();

                json.key ("current");
                writeSnapshot (json, now);

                json.key ("range").beginObject();
                json.key ("min");
                // Bounds are null unless a probe learned them; the texts at 0 and 1 are always
                // written.
                range.known ? json.value (range.min) : json.null();
                json.key ("max");
                range.known ? json.value (range.max) : json.null();
                json.key ("minText").value (parameterText (p, 0.0f).toStdString());
                json.key ("maxText").value (parameterText (p, 1.0f).toStdString());
                json.endObject();

                json.key ("probe").beginObject();
                // Without probing, this entry keeps the values it was constructed with.
                json.key ("normalised").valueFloat ((float) range.probeNormalised);
                json.key ("plain");
                range.probePlain ? json.value (*range.probePlain) : json.null();
                // The text always uses this file's probe value, even when the probe entry above is
                // empty.
                json.key ("text").value (parameterText (p, probeNormalised).toStdString());
                json.endObject();

                json.endObject();
            }

            json.endArray();
        }

        std::string infoJson (const InfoReport& r)
        {
            // Sections are written in a fixed order: tool, command, bundle, plugin, factory,
            // instance data and then parameters.
            JsonWriter json;
            json.beginObject();
            json.key ("tool").value ("sonarith-host");
            json.key ("command").value ("info");
            json.key ("bundle").value (r.loader.bundle().getFullPathName().toStdString());
            writePluginJson (json, r);
            writeFactoryJson (json, r.factory);
            writeInstanceJson (json, r);
            writeParametersJson (json, r);
            json.endObject();
            return json.text();
        }

        // The text report, a line at a time.
        struct TextLines
        {
            // Collects the report; each call appends one line and a newline.
            juce::String text;

            void operator() (const juce::String& s) { text << s << "\n"; }
        };

        // Name, codes, the factory's classes, MIDI, tail and programs.
        void identityText (TextLines& line, const InfoReport& r)
        {
            const auto& d = r.loader.description();
            const auto& factory = r.factory;
            auto& instance = r.instance;

            // For example: "Name 1.0 by Vendor  (VST3, Fx)".
            line (d.name + " " + d.version + " by " + d.manufacturerName + "  (" + d.pluginFormatName + ", "
                  + d.category + ")");
            line ("  bundle:   " + r.loader.bundle().getFullPathName());

            if (r.manufacturerCode.isNotEmpty())
                line ("  codes:    manufacturer " + r.manufacturerCode + ", plug-in " + r.pluginCode);

            if (factory.ok)
            {
                line ("  factory:  vendor \"" + factory.vendor + "\""
                      + (factory.url.isNotEmpty() ? ", " + factory.url : juce::String()));

                // Category padded to 27 columns, then the class ID and the quoted name; optional
                // fields are added only when present.
                for (const auto& c : factory.classes)
                    line ("  class:    " + padded (c.category, 27) + c.cid + "  \"" + c.name + "\""
                          + (c.subCategories.isNotEmpty() ? "  " + c.subCategories : juce::String())
                          + (c.version.isNotEmpty() ? "  " + c.version : juce::String())
                          + (c.sdkVersion.isNotEmpty() ? "  " + c.sdkVersion : juce::String()));
            }
            else
            {
                line ("  factory:  not readable (" + factory.error + ")");
            }

            // MIDI is shown as yes/no pairs, for example "MIDI in/out: no/no, tail 0 s, programs
            // 1".
            line ("  MIDI in/out: " + juce::String (instance.acceptsMidi() ? "yes" : "no") + "/"
                  + (instance.producesMidi() ? "yes" : "no") + ", tail "
                  + juce::String (instance.getTailLengthSeconds()) + " s, programs "
                  + juce::String (instance.getNumPrograms()));
        }

        // Buses, accepted layouts and the latency at each rate and block size.
        void busesText (TextLines& line, const InfoReport& r)
        {
            auto& instance = r.instance;
            line ("");
            line ("Buses");

            // All input buses are listed first, then all output buses, each numbered from 0 within
            // its side.
            for (const bool isInput : { true, false })
                for (int i = 0; i < instance.getBusCount (isInput); ++i)
                {
                    const auto* bus = instance.getBus (isInput, i);
                    line (juce::String ("  ") + (isInput ? "input  " : "output ") + juce::String (i) + "  "
                          + padded ("\"" + bus->getName() + "\"", 10) + " default "
                          + layoutName (bus->getDefaultLayout())
                          + (bus->isEnabledByDefault() ? ", enabled" : ", disabled"));
                }

            line ("");
            line ("Layouts (input -> output)");

            for (const auto& l : r.layouts)
                line ("  " + padded (l.input + " -> " + l.output, 22) + (l.accepted ? "accepted" : "refused"));

            line ("");
            line ("Latency");

            // The processor's own figure is added only when it differs, for example "512 samples
            // (the plug-in's processor says 0)".
            for (const auto& l : r.latencies)
                line ("  " + padded (juce::String (l.sampleRate, 0) + " Hz", 10) + " block "
                      + padded (juce::String (l.blockSize), 6) + juce::String (l.reported) + " samples"
                      + (l.component != l.reported
                                 ? "  (the plug-in's processor says " + juce::String (l.component) + ")"
                                 : juce::String()));
        }

        // A fresh instance's saved state, then a table of every parameter.
        void parametersText (TextLines& line, const InfoReport& r)
        {
            const auto& state = r.freshState;
            line ("");
            // Prints the XML root and PARAM count when the state is XML; the byte count is the
            // processor part's size.
            line ("State: "
                  + (state.isXml ? "XML root \"" + state.root + "\" with " + juce::String ((int) state.params.size())
                                     + " PARAM children, "
                                 : juce::String ("not JUCE binary XML, "))
                  + juce::String ((int) state.processor.getSize()) + " bytes");
            line ("");
            line ("Parameters (" + juce::String ((int) r.directory.entries().size()) + ")");
            line ("  " + padded ("#", 4) + padded ("ID", 17) + padded ("name", 19) + padded ("default", 14)
                  + padded ("current", 14) + padded ("range", 20) + padded ("unit", 5) + padded ("auto", 5) + "steps");

            for (const auto& e : r.directory.entries())
            {
                auto& p = *e.parameter;
                const auto& range = r.ranges[(size_t) e.index];
                // The ID column shows the string ID, then "(bypass)" for a bypass entry without
                // one, otherwise "vst:" followed by the VST ID.
                const auto id = e.stringId.isNotEmpty()
                        ? e.stringId
                        : (e.isBypass ? juce::String ("(bypass)") : "vst:" + juce::String (e.vstId));
                // A known range shows its numbers in units; otherwise the column shows the
                // parameter's texts at 0 and at 1.
                const auto rangeText = range.known
                        ? juce::String (formatNumber (range.min)) + ".." + juce::String (formatNumber (range.max))
                        : parameterText (p, 0.0f) + ".." + parameterText (p, 1.0f);
                const int steps = vstStepCount (p);

                line ("  " + padded (juce::String (e.index), 4) + padded (id, 17) + padded ("\"" + e.name + "\"", 19)
                      + padded (parameterText (p, p.getDefaultValue()), 14)
                      + padded (r.current[(size_t) e.index].text, 14) + padded (rangeText, 20)
                      + padded (p.getLabel(), 5) + padded (p.isAutomatable() ? "yes" : "no", 5)
                      + (steps == 0 ? juce::String ("cont.") : juce::String (steps)));
            }
        }

        std::string infoText (const InfoReport& r)
        {
            TextLines line;
            identityText (line, r);
            busesText (line, r);
            parametersText (line, r);
            return line.text.toStdString();
        }

    } // namespace

    // Steps run in a fixed order: open (which leaves the instance inactive), check layouts,
    // measure latency (prepare and release per rate), optionally probe on a separate instance,
    // then snapshot the current values.
    int runInfo (const ParsedCommand& command, PluginLoader& loader, Output& out)
    {
        const auto& options = command.info;
        HostedPlugin plugin;
        std::string error;

        // Opens at the first sample rate, so the options must list at least one.
        if (! openPlugin (loader, options.sampleRates.front(), options.blockSize, plugin, error))
            return reportError (error);

        // A fresh instance's saved state gives the string IDs and the defaults in units.
        InfoReport report { loader, *plugin.instance, plugin.freshState, *plugin.directory, {}, {}, {}, {}, {}, {}, {},
                            {} };
        report.factory = queryFactory (loader.bundle());
        report.layouts = checkLayouts (report.instance);
        report.latencies = measureLatency (report.instance, options);
        // Sized to the directory so the writers can index it by entry even when ranges are not
        // probed.
        report.ranges.resize (report.directory.entries().size());

        if (options.probeRanges)
        {
            std::vector<int> all;

            for (const auto& e : report.directory.entries())
                all.push_back (e.index);

            // Every parameter is probed at this file's probe value; a failure ends the command
            // with no report.
            if (! probeRangesOnThrowAwayInstance (loader, options.sampleRates.front(), options.blockSize, all,
                                                  probeNormalised, report.ranges, error))
                return reportError (error);
        }

        // Taken after latency measurement, so the values reflect the instance after being prepared
        // and released at each rate.
        report.current = snapshotParameters (report.instance, report.directory);
        findComponentClass (report);

        // Writes a single report, as JSON or as text, to the report stream.
        out.write (command.json ? infoJson (report) : infoText (report));
        return exitOk;
    }

} // namespace sonarith::host
