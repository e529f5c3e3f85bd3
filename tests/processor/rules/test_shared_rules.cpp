// SharedRules: an input is applied before its post returns when no other
// thread applies; an input reported under an older restore count is
// dropped; and several threads posting while one restores and others read:
// every read is one publication whole, nothing is lost, and nothing from
// before a restore is applied after it. The threaded tests also run under
// ThreadSanitizer (test.sh), so their counts are kept to about a second.

#include "processor/rules/SharedRules.h"
#include "rules_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace rules_test;
using qev::rules::Heard;
using qev::rules::SharedRules;

namespace
{
    constexpr float radius = 3.0f;

    /** A fresh instance's values with the source 3 m ahead. */
    Model threeAhead()
    {
        auto m = freshModel();
        m[(std::size_t) at ("z")] = radius;
        m[(std::size_t) at ("distance")] = radius;
        return m;
    }

    const qev::boost::Curve curves[] = { { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
                                         { 0, 0, 0, 0, 0, 0, 1, 5, 3, 4 },
                                         { 3, 3, 2, 1, 0, 0, 0, 0, 0, 0 },
                                         { 3, 3, 2, 1, 0, 0, 1, 3, 3, 4 } };

    qev::boost::Curve bandsOf (const Model& m)
    {
        qev::boost::Curve bands {};
        for (int band = 0; band < 10; ++band)
            bands[(std::size_t) band] = m[(std::size_t) at (qev::ids::eqBand[band])];
        return bands;
    }

    /** What one read must show, whatever publication it read: the source on
        the horizontal circle of 3 m, x, z and the azimuth of one point, and
        the bands the curve of the switches. Returns what is wrong, or "". */
    std::string wholeModel (const Model& m)
    {
        const double a = radians (value (m, "azimuth"));
        const float x = value (m, "x"), y = value (m, "y"), z = value (m, "z");
        if (std::abs (x - radius * std::sin (a)) > 1.0e-3 || std::abs (z - radius * std::cos (a)) > 1.0e-3 || y != 0.0f)
            return "x, y, z " + std::to_string (x) + " " + std::to_string (y) + " " + std::to_string (z)
                    + " with azimuth " + std::to_string (value (m, "azimuth"));
        const int curve = (value (m, "trebleBoost") >= 0.5f ? 1 : 0) + (value (m, "bassBoost") >= 0.5f ? 2 : 0);
        if (bandsOf (m) != curves[curve])
            return "bands not the curve of the switches";
        return {};
    }

    std::string wholeHeard (const Heard& h)
    {
        const auto& p = h.position;
        if (std::abs (std::sqrt (p.x * p.x + p.z * p.z) - radius) > 1.0e-3 || p.y != 0.0f || h.scale != 1.0f)
            return "position off the circle";
        for (const auto& curve : curves)
            if (h.bands == curve)
                return {};
        return "bands that are no curve";
    }

    Input in (const char* id, float v, qev::rules::Stretch stretch)
    {
        return { at (id), v, stretch, Input::Kind::host };
    }

    /** The azimuth of the k-th post: spread over the circle. */
    float azimuthFor (int k) { return (float) ((k * 37) % 358 - 179); }

    /** Every `every` posts a poster reports a marker on a parameter of its
        own and waits until the marker is applied or a restore has emptied
        the queue since, so that the posters never fill the queue (the
        applying thread is one, the posters are four). A marker that is
        neither applied nor restored away within seconds stayed queued. */
    constexpr int every = 32;

    bool markerThrough (SharedRules& shared, const char* marker, float v)
    {
        const auto since = shared.restores();
        shared.post (in (marker, v, 2), since);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds (20);
        Model m {};
        while (std::chrono::steady_clock::now() < limit)
        {
            if ((shared.readModel (m) && value (m, marker) >= v) || shared.restores() != since)
                return true;
            std::this_thread::yield();
        }
        return false;
    }

    /** Counts what readers found wrong and keeps the first. */
    struct Findings
    {
        std::atomic<int> count { 0 };
        std::atomic<int> reads { 0 };
        std::string first; // written by the one that counted first

        void note (const std::string& what)
        {
            if (count.fetch_add (1) == 0)
                first = what;
        }
    };

    /** Two threads reading the model and the heard values until stopped:
        each read must be whole; `check` looks further into a model read,
        given the restore count read just before it. */
    class Readers
    {
    public:
        using Check = std::function<void (const Model&, SharedRules::Restores countBefore)>;

        Readers (const SharedRules& shared, Findings& findings, Check check)
        {
            for (int r = 0; r < 2; ++r)
                threads.emplace_back (
                        [&shared, &findings, check, this]
                        {
                            Model m {};
                            Heard h;
                            while (running.load())
                            {
                                const auto count = shared.restores();
                                if (shared.readModel (m))
                                {
                                    ++findings.reads;
                                    if (const auto wrong = wholeModel (m); ! wrong.empty())
                                        findings.note ("model: " + wrong);
                                    check (m, count);
                                }
                                if (shared.readHeard (h))
                                    if (const auto wrong = wholeHeard (h); ! wrong.empty())
                                        findings.note ("heard: " + wrong);
                            }
                        });
        }

        ~Readers() { stop(); }

        void stop()
        {
            running = false;
            for (auto& t : threads)
                if (t.joinable())
                    t.join();
        }

    private:
        std::atomic<bool> running { true };
        std::vector<std::thread> threads;
    };
}

TEST (SharedRules, AnInputIsAppliedBeforeItsPostReturnsAndPublished)
{
    SharedRules shared (threeAhead());
    shared.post (in ("azimuth", 90.0f, 2), shared.restores());
    shared.post (in ("trebleBoost", 1.0f, 4), shared.restores());

    Model m {};
    ASSERT_TRUE (shared.readModel (m));
    EXPECT_EQ (value (m, "azimuth"), 90.0f);
    EXPECT_NEAR (value (m, "x"), 3.0f, 1.0e-5);
    EXPECT_EQ (bandsOf (m), curves[1]);
    Heard h;
    ASSERT_TRUE (shared.readHeard (h));
    EXPECT_NEAR (h.position.x, 3.0f, 1.0e-5);
    EXPECT_EQ (h.bands, curves[1]);
    EXPECT_EQ (shared.inputsCoalesced(), 0u);
}

TEST (SharedRules, AnInputReportedUnderAnOlderRestoreCountIsDropped)
{
    SharedRules shared (threeAhead());
    const auto before = shared.restores();
    auto held = threeAhead();
    held[(std::size_t) at ("master_gain")] = -12.0f;
    shared.restore (held);
    EXPECT_EQ (shared.restores(), before + 1);

    Model m {};
    ASSERT_TRUE (shared.readModel (m));
    EXPECT_EQ (m, held) << "the restore is published as held";

    shared.post (in ("master_gain", -3.0f, 2), before);
    shared.post (in ("azimuth", 45.0f, 4), before);
    ASSERT_TRUE (shared.readModel (m));
    EXPECT_EQ (m, held) << "inputs begun before the restore";

    shared.post (in ("master_gain", -3.0f, 6), shared.restores());
    ASSERT_TRUE (shared.readModel (m));
    EXPECT_EQ (value (m, "master_gain"), -3.0f);
}

TEST (SharedRules, ARoomValueChangedIsReportedOnce)
{
    SharedRules shared (threeAhead());
    EXPECT_FALSE (shared.takeRoomChanged());
    shared.post (in ("master_gain", -3.0f, 2), shared.restores());
    EXPECT_FALSE (shared.takeRoomChanged());
    shared.post (in ("width", 10.0f, 4), shared.restores());
    EXPECT_TRUE (shared.takeRoomChanged());
    EXPECT_FALSE (shared.takeRoomChanged());
    shared.post (in ("roomPreset", 2.0f, 6), shared.restores());
    EXPECT_TRUE (shared.takeRoomChanged());
}

TEST (SharedRules, ThreadsPostingWhileOthersReadLoseNothingAndEveryReadIsWhole)
{
    constexpr int posts = 20000;
    SharedRules shared (threeAhead());
    Findings findings;

    // Two values no rule reads rise 1, 2, 3 ... from their own threads.
    const char* rising[] = { "master_gain", "HRTFGain" };
    std::vector<std::thread> posters;
    for (int which = 0; which < 2; ++which)
        posters.emplace_back (
                [&, id = rising[which]]
                {
                    for (int k = 1; k <= posts; ++k)
                    {
                        shared.post (in (id, (float) k, 2), shared.restores());
                        if (k % every == 0 && ! markerThrough (shared, id, (float) k))
                            findings.note (std::string (id) + " stayed queued");
                    }
                });
    posters.emplace_back (
            [&]
            {
                for (int k = 0; k < posts; ++k)
                {
                    shared.post (in ("azimuth", azimuthFor (k), 2), shared.restores());
                    if (k % every == 0 && ! markerThrough (shared, "motionScaler", 1000.0f + (float) k))
                        findings.note ("an azimuth stayed queued");
                }
            });
    posters.emplace_back (
            [&]
            {
                for (int k = 0; k < posts; ++k)
                {
                    shared.post (in (k % 2 == 0 ? "trebleBoost" : "bassBoost", (float) ((k / 2) % 2), 2),
                                 shared.restores());
                    if (k % every == 0 && ! markerThrough (shared, "motionSpeed", 1000.0f + (float) k))
                        findings.note ("a switch stayed queued");
                }
            });

    // Each reader's own: the rising values never go back.
    Readers readers (
            shared, findings,
            [&rising, &findings, last = std::array<float, 2> {}] (const Model& m, SharedRules::Restores) mutable
            {
                for (std::size_t i = 0; i < last.size(); ++i)
                {
                    const float v = value (m, rising[i]);
                    if (v < last[i])
                        findings.note (std::string (rising[i]) + " went back");
                    last[i] = v;
                }
            });

    for (auto& t : posters)
        t.join();
    readers.stop();

    EXPECT_EQ (findings.count.load(), 0) << findings.first;
    EXPECT_GT (findings.reads.load(), 0);
    EXPECT_EQ (shared.inputsCoalesced(), 0u);

    // Each thread's last input is applied: nothing stays queued.
    Model m {};
    ASSERT_TRUE (shared.readModel (m));
    EXPECT_EQ (value (m, "master_gain"), (float) posts);
    EXPECT_EQ (value (m, "HRTFGain"), (float) posts);
    EXPECT_EQ (value (m, "azimuth"), azimuthFor (posts - 1));
    EXPECT_EQ (value (m, "trebleBoost"), (float) (((posts - 2) / 2) % 2));
    EXPECT_EQ (value (m, "bassBoost"), (float) (((posts - 1) / 2) % 2));
    EXPECT_EQ (wholeModel (m), "");
}

TEST (SharedRules, WhileOneThreadRestoresNothingFromBeforeARestoreIsAppliedAfterIt)
{
    constexpr int posts = 20000, restores = 2000;
    // The restored state: the gains at -1, the source at -45 degrees, both
    // switches on and their curve.
    auto held = threeAhead();
    held[(std::size_t) at ("master_gain")] = -1.0f;
    held[(std::size_t) at ("HRTFGain")] = -1.0f;
    held[(std::size_t) at ("azimuth")] = -45.0f;
    held[(std::size_t) at ("x")] = -radius * (float) std::sqrt (0.5);
    held[(std::size_t) at ("z")] = radius * (float) std::sqrt (0.5);
    held[(std::size_t) at ("trebleBoost")] = 1.0f;
    held[(std::size_t) at ("bassBoost")] = 1.0f;
    for (int band = 0; band < 10; ++band)
        held[(std::size_t) at (qev::ids::eqBand[band])] = curves[3][(std::size_t) band];
    ASSERT_EQ (wholeModel (held), "");

    SharedRules shared (threeAhead());
    shared.restore (held);
    const auto firstCount = shared.restores();
    Findings findings;

    std::vector<std::thread> threads;
    // The master gain carries the restore count its input was begun under.
    // Each poster's marker parameter, and what it posts.
    auto poster = [&] (const char* marker, std::function<void (int)> post)
    {
        threads.emplace_back (
                [&shared, &findings, marker, post]
                {
                    for (int k = 0; k < posts; ++k)
                    {
                        post (k);
                        if (k % every == 0 && ! markerThrough (shared, marker, 1000.0f + (float) k))
                            findings.note (std::string ("an input stayed queued before ") + marker);
                    }
                });
    };
    poster ("motionScaler",
            [&] (int)
            {
                const auto since = shared.restores();
                shared.post (in ("master_gain", (float) since, 2), since);
            });
    // Inputs begun before the first restore, reported all the while.
    poster ("input_balance", [&] (int) { shared.post (in ("HRTFGain", 99.0f, 2), firstCount - 1); });
    poster ("motionSpeed", [&] (int k) { shared.post (in ("azimuth", azimuthFor (k), 2), shared.restores()); });
    poster ("motionBeatSpeed",
            [&] (int k) {
                shared.post (in (k % 2 == 0 ? "trebleBoost" : "bassBoost", (float) ((k / 2) % 2), 2),
                             shared.restores());
            });
    threads.emplace_back (
            [&]
            {
                for (int r = 0; r < restores; ++r)
                {
                    shared.restore (held);
                    std::this_thread::yield();
                }
            });

    // A publication read after the count was read is at least that of the
    // restore before it (a restore counts first, then publishes).
    Readers readers (shared, findings,
                     [&findings] (const Model& m, SharedRules::Restores count)
                     {
                         if (value (m, "HRTFGain") == 99.0f)
                             findings.note ("an input from before the first restore was applied");
                         const float gain = value (m, "master_gain");
                         if (gain != -1.0f && gain < (float) (count - 1))
                             findings.note ("an input begun under restore " + std::to_string (gain)
                                            + " was applied after restore " + std::to_string (count));
                     });

    for (auto& t : threads)
        t.join();
    readers.stop();

    EXPECT_EQ (findings.count.load(), 0) << findings.first;
    EXPECT_GT (findings.reads.load(), 0);
    EXPECT_EQ (shared.inputsCoalesced(), 0u);
    EXPECT_EQ (shared.restores(), firstCount + (SharedRules::Restores) restores);

    // Once the restores are over: an input under the current count is
    // applied, one under the count before is not.
    const auto now = shared.restores();
    shared.post (in ("master_gain", 5.0f, 2), now);
    shared.post (in ("master_gain", 6.0f, 2), now - 1);
    Model m {};
    ASSERT_TRUE (shared.readModel (m));
    EXPECT_EQ (value (m, "master_gain"), 5.0f);
    EXPECT_NE (value (m, "HRTFGain"), 99.0f);
}

namespace
{
    /** Holds the thread applying the rules inside the application of an x
        input (the position rule holds its derived x), once per arming, until
        released: the rules' lock stays taken meanwhile. */
    class ApplyingHeldUp
    {
    public:
        static float hold (const void* context, int index, float plain) noexcept
        {
            auto& self = *const_cast<ApplyingHeldUp*> (static_cast<const ApplyingHeldUp*> (context));
            if (index == at ("x") && self.armed.exchange (false))
            {
                const int entry = self.entered.fetch_add (1) + 1;
                while (self.releases.load() < entry)
                    std::this_thread::yield();
            }
            return plain;
        }

        void arm() { armed = true; }

        /** Until the applying thread has been held up this many times. */
        bool waitUntilHeld (int times) const
        {
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds (20);
            while (entered.load() < times)
                if (std::chrono::steady_clock::now() > limit)
                    return false;
            return true;
        }

        void release() { ++releases; }

    private:
        std::atomic<bool> armed { false };
        std::atomic<int> entered { 0 }, releases { 0 };
    };

    Input fromProcessCall (const char* id, float v) { return in (id, v, 2); }
}

TEST (SharedRules, AProcessCallsInputsThatFindTheQueueFullKeepTheLatestOfEachParameterAndTheirOrder)
{
    // Another thread applies an x and is held up there: the process call's
    // inputs queue, 4096 of them, then find the queue full. Released, the
    // applying thread takes the queue; held up once more at the queued x,
    // it has made room for one more input, a newer master gain than the one
    // kept while the queue was full. Each parameter ends at its latest
    // value; the older master gain kept is not applied over the newer.
    ApplyingHeldUp held;
    SharedRules shared (threeAhead(), qev::rules::Quantiser (&ApplyingHeldUp::hold, &held));
    const auto audio = SharedRules::Poster::processCall;

    held.arm();
    std::thread other ([&] { shared.post (in ("x", 1.0f, 2), shared.restores()); });
    ASSERT_TRUE (held.waitUntilHeld (1));

    held.arm(); // for the queued x below
    shared.post (fromProcessCall ("x", 1.5f), shared.restores(), audio);
    for (int k = 1; k < 4096; ++k)
        shared.post (fromProcessCall ("motionSpeed", (float) k), shared.restores(), audio);
    EXPECT_EQ (shared.inputsCoalesced(), 0u);
    for (int k = 1; k <= 100; ++k)
    {
        shared.post (fromProcessCall ("master_gain", (float) -k), shared.restores(), audio);
        shared.post (fromProcessCall ("HRTFGain", (float) -k), shared.restores(), audio);
    }
    EXPECT_EQ (shared.inputsCoalesced(), 200u);

    held.release();
    ASSERT_TRUE (held.waitUntilHeld (2)) << "at the queued x";
    shared.post (fromProcessCall ("master_gain", 7.0f), shared.restores(), audio);
    EXPECT_EQ (shared.inputsCoalesced(), 200u) << "the queue had room again";
    held.release();
    other.join();

    ASSERT_TRUE (shared.waitForInputsSoFar (20000));
    Model m {};
    ASSERT_TRUE (shared.readModel (m));
    EXPECT_EQ (value (m, "master_gain"), 7.0f) << "the newest, queued after the one kept";
    EXPECT_EQ (value (m, "HRTFGain"), -100.0f) << "the latest of those kept";
    EXPECT_EQ (value (m, "motionSpeed"), 4095.0f);
    EXPECT_NEAR (value (m, "x"), 1.5f, 1.0e-6);
}

TEST (SharedRules, AProcessCallAppliesOnlyItsOwnInputsWhateverOtherThreadsReport)
{
    // Two threads report thousands of inputs while a process call reports
    // one per block: whatever it applies is its own (each once), never a
    // flood of theirs; nothing is lost, each thread's last value is held.
    constexpr int perThread = 20000, blocks = 400;
    SharedRules shared (threeAhead());
    std::vector<std::thread> hosts;
    for (const char* id : { "master_gain", "HRTFGain" })
        hosts.emplace_back (
                [&, id]
                {
                    for (int k = 1; k <= perThread; ++k)
                        shared.post (in (id, (float) k, 2), shared.restores());
                });
    std::thread audio (
            [&]
            {
                for (int k = 1; k <= blocks; ++k)
                {
                    shared.post (fromProcessCall ("motionSpeed", (float) k), shared.restores(),
                                 SharedRules::Poster::processCall);
                    std::this_thread::yield();
                }
            });
    for (auto& t : hosts)
        t.join();
    audio.join();

    EXPECT_LE (shared.appliedInProcessCalls(), (std::uint64_t) blocks);
    EXPECT_EQ (shared.inputsCoalesced(), 0u);
    ASSERT_TRUE (shared.waitForInputsSoFar (20000));
    Model m {};
    ASSERT_TRUE (shared.readModel (m));
    EXPECT_EQ (value (m, "master_gain"), (float) perThread);
    EXPECT_EQ (value (m, "HRTFGain"), (float) perThread);
    EXPECT_EQ (value (m, "motionSpeed"), (float) blocks);
}

TEST (SharedRules, AWaitForTheInputsReportedSoFarEndsOnlyOnceTheyArePublished)
{
    // A process call's x is taken from the queue and held up while it is
    // applied: a wait for the inputs reported so far does not end (its
    // patience runs out) until it is applied and published, and a model read
    // after the wait holds it.
    ApplyingHeldUp held;
    SharedRules shared (threeAhead(), qev::rules::Quantiser (&ApplyingHeldUp::hold, &held));
    held.arm();
    std::thread audio (
            [&] { shared.post (fromProcessCall ("x", 1.5f), shared.restores(), SharedRules::Poster::processCall); });
    ASSERT_TRUE (held.waitUntilHeld (1));

    EXPECT_FALSE (shared.waitForInputsSoFar (50)) << "the x is being applied";
    held.release();
    EXPECT_TRUE (shared.waitForInputsSoFar (20000));
    Model m {};
    ASSERT_TRUE (shared.readModel (m));
    EXPECT_NEAR (value (m, "x"), 1.5f, 1.0e-6);
    audio.join();
}
