#include "processor/RuleKeeper.h"

#include "processor/rules/FloatBits.h"
#include "processor/HostGesture.h"
#include "shared/HostValueGate.h"

#include <cmath>
#include <limits>

namespace qev::rules
{
    namespace
    {
        /** How long the writer waits for inputs another thread is applying
            before it leaves its round for the next poll. */
        constexpr int writerPatienceMs = 50;

    }

    float heldAfterSetting (const juce::RangedAudioParameter& parameter, float normalised) noexcept
    {
        // setValue stores convertFrom0to1 (n); the raw value reads that back
        // through getValue (convertTo0to1) and convertFrom0to1 once more.
        const float stored = parameter.convertFrom0to1 (normalised);
        return parameter.convertFrom0to1 (parameter.convertTo0to1 (stored));
    }

    float heldAfterWriting (const juce::RangedAudioParameter& parameter, float plain) noexcept
    {
        return heldAfterSetting (parameter, parameter.convertTo0to1 (plain));
    }

    namespace
    {
        std::array<juce::RangedAudioParameter*, ids::parameterCount> parametersOf (juce::AudioProcessor& processor)
        {
            std::array<juce::RangedAudioParameter*, ids::parameterCount> found {};
            for (auto* parameter : processor.getParameters())
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                    if (const int index = ranged->getParameterIndex(); index >= 0 && index < ids::parameterCount)
                        found[(std::size_t) index] = ranged;
            return found;
        }

        Model heldOf (const std::array<juce::RangedAudioParameter*, ids::parameterCount>& parameters) noexcept
        {
            Model held {};
            for (std::size_t i = 0; i < held.size(); ++i)
                if (const auto* p = parameters[i])
                {
                    const float normalised = p->getValue();
                    held[i] = p->convertFrom0to1 (std::isfinite (normalised) ? normalised : p->getDefaultValue());
                }
            return held;
        }
    }

    RuleKeeper::RuleKeeper (juce::AudioProcessor& processor, BlockClock& clock)
        : owner (processor), blocks (clock), parameters (parametersOf (processor)),
          rules (heldOf (parameters), Quantiser (&holdWritten, this))
    {
        for (auto& last : hostLast)
            last.store (std::numeric_limits<float>::quiet_NaN());
        for (int i = 0; i < count; ++i)
            if (auto* p = parameterAt (i))
            {
                noteHeard (i);
                p->addListener (this);
            }
    }

    RuleKeeper::~RuleKeeper()
    {
        for (auto* p : parameters)
            if (p != nullptr)
                p->removeListener (this);
    }

    Model RuleKeeper::heldValues() const noexcept { return heldOf (parameters); }

    float RuleKeeper::holdWritten (const void* keeper, int index, float plain) noexcept
    {
        const auto* parameter = static_cast<const RuleKeeper*> (keeper)->parameterAt (index);
        return parameter != nullptr ? heldAfterWriting (*parameter, plain) : plain;
    }

    Model RuleKeeper::model() const noexcept
    {
        Model values {};
        rules.readModel (values);
        return values;
    }

    void RuleKeeper::noteHeard (int index) noexcept
    {
        if (const auto* p = parameterAt (index))
            heardBits[(std::size_t) index].store (bitsOf (p->getValue()));
    }

    bool RuleKeeper::heardAll (int index) const noexcept
    {
        const auto* p = parameterAt (index);
        return p != nullptr && heardBits[(std::size_t) index].load() == bitsOf (p->getValue());
    }

    //==============================================================================
    void RuleKeeper::parameterValueChanged (int index, float normalised)
    {
        auto* parameter = parameterAt (index);
        if (parameter == nullptr)
            return;

        // Read first: a restore that finishes while this runs comes after the
        // value reported here, which it overrides.
        const auto origin = ScopedWriteOrigin::of (&owner, index);
        const auto since = origin.source == WriteSource::host ? origin.restores : rules.restores();

        struct NoteOnReturn
        {
            RuleKeeper& keeper;
            int index;
            ~NoteOnReturn() { keeper.noteHeard (index); }
        } const noteOnReturn { *this, index };

        if (origin.source == WriteSource::restore || ! std::isfinite (normalised))
            return;

        // Every value the plug-in sets itself is reported to the host, which
        // may hand it back.
        if (origin.source != WriteSource::host)
            echoes.noteEdit (index, normalised, blocks.processed());

        Input input { index, heldAfterSetting (*parameter, normalised), blocks.now(), Input::Kind::host };
        auto poster = SharedRules::Poster::other;
        switch (origin.source)
        {
            case WriteSource::writer:
            case WriteSource::restore: return;
            case WriteSource::host:
                if (origin.way == HostPath::processCall)
                    poster = SharedRules::Poster::processCall;
                break;
            case WriteSource::motionPath:
                input.kind = Input::Kind::path;
                poster = SharedRules::Poster::processCall;
                break;
            case WriteSource::user:
                input.kind = Input::Kind::user;
                input.stretch = blocks.ownStretch();
                break;
        }
        if (origin.source != WriteSource::host)
            changedSinceHost[(std::size_t) index].store (true);
        rules.post (input, since, poster);
    }

    void RuleKeeper::userGestureEnded() noexcept
    {
        rules.post ({ ids::indexOf (ids::x), 0.0f, blocks.ownStretch(), Input::Kind::gestureEnd }, rules.restores());
    }

    bool RuleKeeper::takesHostValue (HostPath path, int index, float normalised, float heldNormalised) noexcept
    {
        auto* parameter = parameterAt (index);
        if (parameter == nullptr)
            return normalised != heldNormalised;

        // What the listeners will want of this value, noted in its origin.
        const auto restoresNow = rules.restores();
        if (auto* origin = ScopedWriteOrigin::current (&owner))
            origin->restores = restoresNow;
        const int way = path == HostPath::processCall ? 1 : 0;
        if (echoes.takeEcho (way, index, normalised, blocks.processed()))
            return false;

        // A value the host repeats (the last it sent for the parameter)
        // changes nothing: a host sends every playing lane's value with every
        // block, and a lane that holds still must not take the lead from
        // another that moves. It stands again only where the user, a motion
        // path or a restore changed the parameter since (a playing lane owns
        // its parameter against the window's dial). Decided from the host's
        // own values alone, never from the clock or from when the writer last
        // wrote, so that the same automation renders the same every time.
        auto& changed = changedSinceHost[(std::size_t) index];
        if (hostLast[(std::size_t) index].exchange (normalised) == normalised)
        {
            if (! changed.exchange (false))
                return false;
        }
        else
        {
            changed.store (false);
        }

        noteHostSet (index, normalised);
        if (normalised != heldNormalised)
            return true;

        // The value the parameter holds already: the rules take it here.
        rules.post ({ index, heldAfterSetting (*parameter, normalised), blocks.now(), Input::Kind::host }, restoresNow,
                    way == 1 ? SharedRules::Poster::processCall : SharedRules::Poster::other);
        return false;
    }

    void RuleKeeper::noteHostSet (int index, float normalised) noexcept
    {
        hostValues[(std::size_t) index].store (normalised);
        hostSets[(std::size_t) index].fetch_add (1);
    }

    //==============================================================================
    void RuleKeeper::writeDerivedValues()
    {
        // The host values let through so far: one that comes while a value
        // is written below stands over it.
        std::array<std::uint32_t, count> hostSetsBefore {};
        for (std::size_t i = 0; i < hostSetsBefore.size(); ++i)
            hostSetsBefore[i] = hostSets[i].load();

        // The model read must hold every input reported so far: one still
        // queued (another thread applying) would be written over otherwise.
        Model wanted {};
        if (! rules.waitForInputsSoFar (writerPatienceMs) || ! rules.readModel (wanted))
            return;

        for (int i = 0; i < count; ++i)
        {
            auto* parameter = parameterAt (i);
            if (parameter == nullptr || ! ParameterRules::isDerived (i))
                continue;
            const float normalised = parameter->convertTo0to1 (wanted[(std::size_t) i]);
            const float held = parameter->getValue();
            if (std::isfinite (held) && parameter->convertFrom0to1 (held) == heldAfterSetting (*parameter, normalised))
                continue;
            // A value its listeners have not heard yet is one the rules do not
            // know: it is left for a later poll, once they have.
            if (! heardAll (i))
                continue;

            {
                const ScopedWriteOrigin writer (&owner, { WriteSource::writer });
                writeAsGesture (*parameter, normalised);
            }
            if (hostSets[(std::size_t) i].load() != hostSetsBefore[(std::size_t) i])
            {
                const float hostValue = hostValues[(std::size_t) i].load();
                if (parameter->getValue() != hostValue)
                {
                    const ScopedWriteOrigin writer (&owner, { WriteSource::writer });
                    writeAsGesture (*parameter, hostValue);
                }
            }
        }
    }

    void RuleKeeper::takeRestoredValues() noexcept
    {
        rules.restore (heldValues());
        // A value the host repeats after the restore stands again: a playing
        // lane owns its parameter.
        for (int i = 0; i < count; ++i)
        {
            noteHeard (i);
            changedSinceHost[(std::size_t) i].store (true);
        }
    }
}
