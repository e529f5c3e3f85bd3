/*
 * Hosts a VST3 bundle through JUCE on Linux and looks underneath JUCE where it needs to.
 * PluginLoader resolves a bundle folder and keeps its first description for createInstance. The
 * state functions unwrap JUCE's XML wrapper to reach the component bytes, split off a JUCE
 * trailer, and read PARAM elements; applyComponentState rewraps bytes the same way.
 * ParameterDirectory matches those saved string IDs to live parameters by hashed VST3 ID, and
 * probeRanges finds ranges by restoring edited copies of the state. The remaining functions read
 * the factory through dlopen, query latency straight from the component, and pump JUCE's message
 * queue.
 */
#include "PluginSession.h"

#include "core/CommandLine.h"
#include "core/JuceTrailer.h"
#include "core/ParameterIds.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <dlfcn.h>
#include <sys/utsname.h>

#include <cstring>
#include <map>

namespace juce
{
    // JUCE's Linux message loop step (juce_linux_Messaging.cpp): dispatches one
    // pending event and returns true, or returns false at once when none is
    // pending. It has no public declaration.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace sonarith::host
{

    //==============================================================================
    bool PluginLoader::load (const juce::String& bundlePath, juce::String& error)
    {
        // The bundle path is resolved against the current working directory.
        bundleFolder = juce::File::getCurrentWorkingDirectory().getChildFile (bundlePath);

        if (! bundleFolder.exists())
        {
            error = "no such bundle: " + bundleFolder.getFullPathName();
            return false;
        }

        // Existence is checked first, so a missing path and a wrong kind of path produce different
        // messages.
        if (! bundleFolder.isDirectory() || ! bundleFolder.hasFileExtension (".vst3"))
        {
            error = "not a VST3 bundle (expected a folder whose name ends in .vst3): " + bundleFolder.getFullPathName();
            return false;
        }

        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundleFolder.getFullPathName());

        if (found.isEmpty())
        {
            error = "the bundle could not be loaded or holds no audio effect: " + bundleFolder.getFullPathName();
            return false;
        }

        // Only the first description is kept; createInstance relies on this, so load must have
        // succeeded before it is called.
        desc = *found.getFirst();
        return true;
    }

    std::unique_ptr<juce::AudioPluginInstance> PluginLoader::createInstance (double sampleRate, int blockSize,
                                                                             juce::String& error)
    {
        auto instance = format.createInstanceFromDescription (desc, sampleRate, blockSize, error);

        // Fills in a message when JUCE returns no instance and leaves error empty, so callers
        // always get a reason with a null result.
        if (instance == nullptr && error.isEmpty())
            error = "the plug-in could not be instantiated";

        return instance;
    }

    //==============================================================================
    const SavedParam* ProcessorState::find (const juce::String& id) const
    {
        // Linear search; with duplicate IDs the first PARAM wins.
        for (const auto& p : params)
            if (p.id == id)
                return &p;

        return nullptr;
    }

    std::optional<double> ProcessorState::plainValue (const juce::String& id) const
    {
        const auto* p = find (id);
        // Empty both when the ID is absent and when its value text did not parse as a finite
        // number.
        return p != nullptr ? p->value : std::nullopt;
    }

    bool readComponentState (juce::AudioPluginInstance& instance, juce::MemoryBlock& out)
    {
        // The hosting layer wraps the component and controller states in XML;
        // the component part is what the plug-in itself wrote.
        juce::MemoryBlock wrapped;
        instance.getStateInformation (wrapped);

        const auto xml = juce::AudioProcessor::getXmlFromBinary (wrapped.getData(), (int) wrapped.getSize());

        if (xml == nullptr)
            return false;

        // Fails when there is no IComponent child or its text is not valid base64. out is reset
        // before decoding, so earlier contents never mix in.
        if (const auto* component = xml->getChildByName ("IComponent"))
        {
            out.reset();
            return out.fromBase64Encoding (component->getAllSubText());
        }

        return false;
    }

    ProcessorState decodeComponentState (const juce::MemoryBlock& component)
    {
        ProcessorState s;
        s.component = component;
        // Without a trailer the processor part is the whole component. When
        // lengthBeforeJuceTrailer finds one, it is cut down to the bytes before the trailer.
        s.processor = component;

        if (const auto length
            = lengthBeforeJuceTrailer (static_cast<const char*> (component.getData()), component.getSize()))
        {
            s.processor = juce::MemoryBlock (component.getData(), *length);
            s.hadJuceTrailer = true;
        }

        // If the processor part is not JUCE binary XML, isXml stays false and params stays empty.
        if (const auto xml
            = juce::AudioProcessor::getXmlFromBinary (s.processor.getData(), (int) s.processor.getSize()))
        {
            s.isXml = true;
            s.root = xml->getTagName();

            for (const auto* child : xml->getChildIterator())
            {
                if (! child->hasTagName ("PARAM"))
                    continue;

                SavedParam p;
                p.id = child->getStringAttribute ("id");
                // hasValue records that the attribute exists even when it does not parse:
                // value="abc" gives hasValue true and valueText "abc", but no value.
                p.hasValue = child->hasAttribute ("value");

                if (p.hasValue)
                {
                    p.valueText = child->getStringAttribute ("value");
                    double v = 0.0;

                    if (parseFiniteDouble (p.valueText.toStdString(), v))
                        p.value = v;
                }

                s.params.push_back (p);
            }
        }

        return s;
    }

    ProcessorState readProcessorState (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock component;

        // A state that cannot be read yields a default-constructed ProcessorState.
        if (! readComponentState (instance, component))
            return {};

        return decodeComponentState (component);
    }

    void applyComponentState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& componentBytes)
    {
        // Rebuilds the wrapper that readComponentState unwraps, holding only the IComponent part.
        juce::XmlElement wrapper ("VST3PluginState");
        wrapper.createNewChildElement ("IComponent")->addTextElement (componentBytes.toBase64Encoding());

        juce::MemoryBlock wrapped;
        juce::AudioProcessor::copyXmlToBinary (wrapper, wrapped);
        instance.setStateInformation (wrapped.getData(), (int) wrapped.getSize());
        // Runs the messages the restore posted, so callers that read the instance afterwards see
        // its updates.
        runPendingMessages();
    }

    //==============================================================================
    ParameterDirectory::ParameterDirectory (juce::AudioPluginInstance& instance, const ProcessorState* state)
    {
        // Maps each saved string ID by its VST3 hash. If two IDs hash alike, the later one wins.
        std::map<std::uint32_t, juce::String> idsByHash;

        if (state != nullptr)
            for (const auto& p : state->params)
                idsByHash[vst3ParamIdForString (p.id.toStdString())] = p.id;

        const auto* bypass = instance.getBypassParameter();
        const auto& params = instance.getParameters();

        for (int i = 0; i < params.size(); ++i)
        {
            ParameterEntry e;
            e.index = i;
            e.parameter = params[i];
            e.name = params[i]->getName (1024);
            // The bypass parameter is identified by pointer identity with JUCE's bypass parameter.
            e.isBypass = params[i] == bypass;

            if (auto* hosted = instance.getHostedParameter (i))
                e.vstId = (std::uint32_t) hosted->getParameterID().getLargeIntValue();

            const auto it = idsByHash.find (e.vstId);

            if (it != idsByHash.end())
                e.stringId = it->second;

            list.push_back (e);
        }
    }

    const ParameterEntry* ParameterDirectory::find (const std::string& name, std::string& error) const
    {
        // Accepts "#N" as an index. A lone "#" is too short for this branch and falls through to
        // the ID and name lookups.
        if (name.size() > 1 && name[0] == '#')
        {
            std::int64_t index = -1;

            if (parseInteger (name.substr (1), index) && index >= 0 && index < (std::int64_t) list.size())
                return &list[(size_t) index];

            error = "no parameter with index " + name.substr (1) + " (the plug-in has " + std::to_string (list.size())
                    + ")";
            return nullptr;
        }

        const auto hash = vst3ParamIdForString (name);

        // A string ID or a hashed ID matches here, but the bypass entry is never matched by hash.
        // That entry is reached by "byps" only when no other entry matched first.
        for (const auto& e : list)
            if (e.stringId.toStdString() == name || (! e.isBypass && e.vstId == hash))
                return &e;

        if (name == "byps")
            for (const auto& e : list)
                if (e.isBypass)
                    return &e;

        std::vector<const ParameterEntry*> byName;

        for (const auto& e : list)
            if (e.name.toStdString() == name)
                byName.push_back (&e);

        // Display names are a last resort, and only a unique exact match is accepted.
        if (byName.size() == 1)
            return byName.front();

        if (byName.size() > 1)
        {
            // For example: "the name 'Gain' is shared by parameters #2 #5; use the ID or #index".
            error = "the name '" + name + "' is shared by parameters";

            for (const auto* e : byName)
                error += " #" + std::to_string (e->index);

            error += "; use the ID or #index";
            return nullptr;
        }

        error = "no parameter with ID or name '" + name + "' (IDs are case-sensitive)";
        return nullptr;
    }

    //==============================================================================
    void setParameterAsHost (juce::AudioProcessorParameter& parameter, float normalised)
    {
        // The gesture brackets make the change look like a complete user edit, with a begin and
        // end pair around it.
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (normalised);
        parameter.endChangeGesture();
    }

    namespace
    {
        /** Restores the instance's own state with one PARAM's value replaced
            and reads back what the parameter holds then: in its own units from
            the saved state, and normalised from the host's view of it. A
            restore derives nothing from the values it sets (a plug-in that
            keeps one value in step with another, or inside the bounds that
            another sets, does that only after a change the host or the user
            makes), and clamps a value beyond the range to its end. */
        struct Restored
        {
            std::optional<double> plain;
            float normalised = 0.0f;
        };

        Restored restoreHolding (juce::AudioPluginInstance& instance, const juce::MemoryBlock& processorPart,
                                 const ParameterEntry& entry, double value)
        {
            Restored restored;
            const auto xml
                    = juce::AudioProcessor::getXmlFromBinary (processorPart.getData(), (int) processorPart.getSize());
            // Input that is not XML returns no plain value and a normalised value of 0.
            if (xml == nullptr)
                return restored;
            for (auto* child : xml->getChildIterator())
                if (child->hasTagName ("PARAM") && child->getStringAttribute ("id") == entry.stringId)
                    child->setAttribute ("value", value);

            juce::MemoryBlock bytes;
            juce::AudioProcessor::copyXmlToBinary (*xml, bytes);
            applyComponentState (instance, bytes);
            // The plain value is read back from the saved state, while the normalised value comes
            // from the live parameter after the restore.
            restored.plain = readProcessorState (instance).plainValue (entry.stringId);
            restored.normalised = entry.parameter->getValue();
            return restored;
        }
    }

    std::vector<ProbedRange> probeRanges (juce::AudioPluginInstance& instance, const ParameterDirectory& directory,
                                          const std::vector<int>& indices, float probeNormalised)
    {
        // One slot per directory entry; entries not listed in indices keep their default
        // ProbedRange.
        std::vector<ProbedRange> result (directory.entries().size());
        const auto original = readProcessorState (instance);
        // Probing needs an XML state to edit, so without one nothing is probed.
        if (! original.isXml)
            return result;

        // Far beyond any range on either side: the restore clamps each to its end.
        constexpr double beyond = 1.0e30;

        for (const int index : indices)
        {
            // Each index must be a valid position in the directory's entries.
            const auto& e = directory.entries()[(size_t) index];
            auto& r = result[(size_t) index];
            r.probeNormalised = probeNormalised;

            // An entry with no string ID has no PARAM to edit, so only its probeNormalised is set.
            if (e.stringId.isEmpty())
                continue;

            // Each restore starts from the original processor part, so the probes never build on
            // one another.
            const auto lo = restoreHolding (instance, original.processor, e, -beyond).plain;
            const auto hi = restoreHolding (instance, original.processor, e, beyond).plain;

            if (lo && hi)
            {
                r.known = true;
                r.min = *lo;
                r.max = *hi;

                // The value that lies at the probe on a linear range, as the
                // parameter holds it (snapped to its step), and where that
                // lies in 0..1 as the host sees it.
                const auto probe = restoreHolding (instance, original.processor, e,
                                                   *lo + (double) probeNormalised * (*hi - *lo));
                r.probePlain = probe.plain;
                r.probeNormalised = probe.normalised;
            }
        }

        // Puts back the original processor part once all probes are done.
        applyComponentState (instance, original.processor);
        runPendingMessages();
        return result;
    }

    //==============================================================================
    juce::String layoutName (const juce::AudioChannelSet& set)
    {
        // clang-format off
    if (set.isDisabled())                                   return "disabled";
    if (set == juce::AudioChannelSet::mono())               return "mono";
    if (set == juce::AudioChannelSet::stereo())             return "stereo";
    if (set == juce::AudioChannelSet::create5point1())      return "5.1";
    if (set == juce::AudioChannelSet::create7point1())      return "7.1";
    if (set == juce::AudioChannelSet::createLCR())          return "LCR";
    if (set == juce::AudioChannelSet::quadraphonic())       return "quad";
        // clang-format on

        return set.getDescription() + " (" + juce::String (set.size()) + " channels)";
    }

    Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& instance)
    {
        struct Visitor : juce::ExtensionsVisitor
        {
            // Set only for a VST3 instance; for any other format the visitor leaves component
            // null.
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
            Steinberg::Vst::IComponent* component = nullptr;
        };

        Visitor visitor;
        instance.getExtensions (visitor);
        return visitor.component;
    }

    juce::File bundleLibrary (const juce::File& bundle)
    {
        struct utsname machine
        {
        };
        uname (&machine);

        // Builds Contents/<machine>-linux/<name>.so; on an x86_64 machine, Foo.vst3 gives
        // Foo.vst3/Contents/x86_64-linux/Foo.so.
        return bundle.getChildFile ("Contents")
                .getChildFile (juce::String (machine.machine) + "-linux")
                .getChildFile (bundle.getFileNameWithoutExtension() + ".so");
    }

    namespace
    {

        juce::String hexOfClassId (const Steinberg::TUID cid)
        {
            juce::String s;

            for (int i = 0; i < 16; ++i)
                s += juce::String::toHexString ((int) (unsigned char) cid[i]).paddedLeft ('0', 2).toUpperCase();

            return s;
        }

        juce::String fixedText (const char* text, size_t capacity)
        {
            // strnlen stops at the field's capacity, so a field filled without a terminator is not
            // read past its end.
            return juce::String::fromUTF8 (text, (int) strnlen (text, capacity));
        }

        // Class i of the factory, from its extended class info where the factory
        // has it; false when the factory gives neither kind.
        bool readFactoryClass (Steinberg::IPluginFactory& factory, Steinberg::IPluginFactory2* factory2,
                               Steinberg::int32 i, FactoryClass& c)
        {
            Steinberg::PClassInfo2 ci2 {};
            Steinberg::PClassInfo ci {};

            // Extended info is preferred; hasClassInfo2 marks it. When only basic info is
            // available, the extended-only fields keep their defaults.
            if (factory2 != nullptr && factory2->getClassInfo2 (i, &ci2) == Steinberg::kResultOk)
            {
                c.hasClassInfo2 = true;
                c.cid = hexOfClassId (ci2.cid);
                c.name = fixedText (ci2.name, sizeof (ci2.name));
                c.category = fixedText (ci2.category, sizeof (ci2.category));
                c.cardinality = ci2.cardinality;
                c.classFlags = ci2.classFlags;
                c.subCategories = fixedText (ci2.subCategories, sizeof (ci2.subCategories));
                c.vendor = fixedText (ci2.vendor, sizeof (ci2.vendor));
                c.version = fixedText (ci2.version, sizeof (ci2.version));
                c.sdkVersion = fixedText (ci2.sdkVersion, sizeof (ci2.sdkVersion));
                return true;
            }

            if (factory.getClassInfo (i, &ci) == Steinberg::kResultOk)
            {
                c.cid = hexOfClassId (ci.cid);
                c.name = fixedText (ci.name, sizeof (ci.name));
                c.category = fixedText (ci.category, sizeof (ci.category));
                c.cardinality = ci.cardinality;
                return true;
            }

            return false;
        }

        // The factory's own info and its classes.
        void readFactory (Steinberg::IPluginFactory& factory, FactoryInfo& info)
        {
            Steinberg::PFactoryInfo fi {};

            // If the factory gives no info, the vendor, URL, email and flags fields keep their
            // defaults.
            if (factory.getFactoryInfo (&fi) == Steinberg::kResultOk)
            {
                info.vendor = fixedText (fi.vendor, sizeof (fi.vendor));
                info.url = fixedText (fi.url, sizeof (fi.url));
                info.email = fixedText (fi.email, sizeof (fi.email));
                info.flags = fi.flags;
            }

            Steinberg::IPluginFactory2* factory2 = nullptr;
            // On success the query adds a reference, which the release at the end balances.
            // Classes the factory cannot describe are skipped.
            factory.queryInterface (Steinberg::IPluginFactory2::iid, (void**) &factory2);

            const auto count = factory.countClasses();

            for (Steinberg::int32 i = 0; i < count; ++i)
            {
                FactoryClass c;

                if (readFactoryClass (factory, factory2, i, c))
                    info.classes.push_back (c);
            }

            if (factory2 != nullptr)
                factory2->release();
        }

    } // namespace

    int componentLatencySamples (juce::AudioPluginInstance& instance)
    {
        auto* component = componentOf (instance);

        if (component == nullptr)
            return -1;

        Steinberg::Vst::IAudioProcessor* processor = nullptr;

        // Asks the component directly instead of using JUCE's cached value. Returns -1 when the
        // instance is not VST3 or has no processor.
        if (component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, (void**) &processor)
                    != Steinberg::kResultOk
            || processor == nullptr)
            return -1;

        const auto latency = (int) processor->getLatencySamples();
        processor->release();
        return latency;
    }

    void waitForLatencyReport (juce::AudioPluginInstance& instance, int timeoutMs)
    {
        const auto start = juce::Time::getMillisecondCounter();

        for (;;)
        {
            runPendingMessages();
            const int direct = componentLatencySamples (instance);

            // Stops once JUCE's latency matches the component's, when the direct query fails, or
            // on timeout. The unsigned subtraction stays correct across a wrap of the millisecond
            // counter.
            if (direct < 0 || instance.getLatencySamples() == direct
                || juce::Time::getMillisecondCounter() - start > (juce::uint32) timeoutMs)
                return;

            juce::Thread::sleep (1);
        }
    }

    //==============================================================================
    FactoryInfo queryFactory (const juce::File& bundle)
    {
        FactoryInfo info;
        const auto library = bundleLibrary (bundle);

        // RTLD_LOCAL keeps the library's symbols out of the global namespace.
        void* handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_LOCAL);

        if (handle == nullptr)
        {
            info.error = "cannot open " + library.getFullPathName() + ": " + juce::String (dlerror());
            return info;
        }

        using EntryFn = bool (*) (void*);
        using ExitFn = bool (*)();
        using FactoryFn = Steinberg::IPluginFactory* (*) ();

        auto entry = reinterpret_cast<EntryFn> (dlsym (handle, "ModuleEntry"));
        auto exit = reinterpret_cast<ExitFn> (dlsym (handle, "ModuleExit"));
        auto getFactory = reinterpret_cast<FactoryFn> (dlsym (handle, "GetPluginFactory"));

        if (getFactory == nullptr)
        {
            info.error = "the library exports no GetPluginFactory";
            dlclose (handle);
            return info;
        }

        // ModuleEntry is optional and receives the handle. If it fails, the library is closed
        // without calling ModuleExit.
        if (entry != nullptr && ! entry (handle))
        {
            info.error = "ModuleEntry failed";
            dlclose (handle);
            return info;
        }

        if (auto* factory = getFactory())
        {
            readFactory (*factory, info);
            // The factory is released before ModuleExit, so the module is torn down with no
            // factory reference outstanding.
            factory->release();
            info.ok = true;
        }
        else
        {
            info.error = "GetPluginFactory returned no factory";
        }

        // ModuleExit runs only when ModuleEntry existed, so entry and exit stay paired.
        if (entry != nullptr && exit != nullptr)
            exit();

        dlclose (handle);
        return info;
    }

    std::pair<juce::String, juce::String> juceCodesFromClassId (const juce::String& cidHex)
    {
        // Requires exactly 32 hex digits. Digits 16 to 23 and 24 to 31 are read as two 32-bit
        // codes and passed to fourCharText; if either result is empty, the pair is empty.
        if (cidHex.length() != 32 || ! cidHex.containsOnly ("0123456789abcdefABCDEF"))
            return {};

        auto code = [&] (int start) { return (std::uint32_t) cidHex.substring (start, start + 8).getHexValue64(); };
        const auto manufacturer = fourCharText (code (16));
        const auto plugin = fourCharText (code (24));

        if (manufacturer.empty() || plugin.empty())
            return {};

        return { juce::String (manufacturer), juce::String (plugin) };
    }

    //==============================================================================
    int runPendingMessages()
    {
        // Bounded so that a plug-in that keeps re-posting cannot hang the host.
        int ran = 0;
        while (ran < 100000 && juce::dispatchNextMessageOnSystemQueue (true))
            ++ran;
        // Returns the number of messages dispatched, which is 0 when the queue was already empty.
        return ran;
    }

    std::optional<double> runMessagesUntilAtRest (int limitMs)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();

        for (;;)
        {
            const bool dispatched = juce::dispatchNextMessageOnSystemQueue (true);
            const auto took = juce::Time::getMillisecondCounterHiRes() - start;

            // Returns the elapsed milliseconds once the queue is empty: if it empties after 12 ms
            // under a 50 ms limit, the result is 12.
            if (! dispatched)
                return took;

            // Time is checked only after a dispatch, so one long message can carry the total past
            // limitMs before nullopt is returned.
            if (took >= limitMs)
                return std::nullopt;
        }
    }

    void settleMessages (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
        // Keeps pumping for the whole span even after the queue empties, sleeping 1 ms between
        // empty checks. Zero or a negative span returns at once.
        while (juce::Time::getMillisecondCounterHiRes() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }

} // namespace sonarith::host
