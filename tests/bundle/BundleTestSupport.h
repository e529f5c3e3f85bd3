// Running the headless host on the built bundle and reading what it reports.
// The host and bundle paths come from the build (SONARITH_HOST_PATH,
// SONARITH_BUNDLE_PATH); the environment variables SONARITH_HOST and
// SONARITH_BUNDLE override them, e.g. to test an installed bundle.
#pragma once

#include "core/Json.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bundletest
{

    using sonarith::host::JsonValue;

    std::string hostPath();
    std::string bundlePath();

    struct HostRun
    {
        int exitCode = -1; // -1 when the host did not exit normally (err then names a signal)
        bool timedOut = false;
        bool harnessFailure = false; // the test's screen could not be had (err says why)
        std::string out, err;
    };

    // Runs the host with these arguments (without the program name). With a
    // time limit (seconds, 0 for none) a host still running then is killed.
    // A command that opens windows gets the test screen first; when that
    // cannot be started or reached (before the host runs, or once a failed
    // host has ended), the test fails as a harness failure with the reason.
    HostRun runHost (const std::vector<std::string>& args, int timeLimitSeconds = 0);

    struct TracedHostRun
    {
        HostRun run;
        std::vector<std::string> connections; // strace's line for each connect() of any of its threads
    };

    // Runs the host under `strace -f -e trace=connect` with DISPLAY set to
    // `display`, or removed without one; the test's own environment stays.
    TracedHostRun runHostTracingConnections (const std::vector<std::string>& args,
                                             const std::optional<std::string>& display);

    // Runs the host with --json added; fails the current test unless it exits 0
    // and prints one valid JSON document.
    JsonValue runHostJson (std::vector<std::string> args);

    // The lines of a log in which the plug-in's JUCE reported an assertion.
    std::string juceAssertions (const std::string& log);

    // `info --json` of the bundle at 44100 Hz, run once per test process.
    const JsonValue& bundleInfo();

    // A folder for one test's files, removed with the object.
    class TempDir
    {
    public:
        TempDir();
        ~TempDir();
        std::string file (const std::string& name) const;
        std::string write (const std::string& name, const std::string& bytes) const;

    private:
        std::string path;
    };

    std::string readFile (const std::string& path);

    // The framework's binary XML form: magic "VC2!", 32-bit little-endian text
    // length, the text, a zero byte.
    std::string binaryXml (const std::string& xmlText);
    std::string binaryXmlWithLength (const std::string& xmlText, std::int32_t lengthField);

    // A saved-state document: root tag and (id, value) PARAM children in order; a
    // value of nullptr writes a PARAM without a value.
    struct ParamValue
    {
        std::string id;
        const char* value;
    };

    std::string stateXml (const std::string& root, const std::vector<ParamValue>& params);

    // A state a host may hand back that the plug-in must keep as it is: all
    // 58 parameters, the defaults but for the case's own values.
    struct RestoredState
    {
        std::string what;
        std::vector<std::pair<std::string, double>> values; // every parameter, in host order
        std::string blob;                                   // the saved state's bytes
    };

    // A full saved state: the defaults but for `changes` (by ID).
    RestoredState restoredState (const std::string& what, const std::map<std::string, double>& changes);

    // The cases of tests/support/RestoredStates.h as full saved states.
    std::vector<RestoredState> restoredStates();

    // Fails the current test where a saved state's params (a JSON array of
    // {id, value}) differ from the state's values (`when` names the save).
    void expectSavedAs (const JsonValue& params, const RestoredState& state, const std::string& when);

    // The plug-in's own part of a component state: JUCE's VST3 layer appends a
    // private trailer ending in "JUCEPrivateData", which is cut off here.
    std::string withoutJuceTrailer (const std::string& componentState);

    struct WavData
    {
        int channels = 0;
        double sampleRate = 0;
        int formatTag = 0;
        int bitsPerSample = 0;
        std::vector<std::vector<float>> samples;
    };

    // Reads a 32-bit float WAV file (any chunk order); false if it is not one.
    bool readFloatWav (const std::string& path, WavData& out);

    // The bytes of a 32-bit float WAV file holding these channels.
    std::string floatWav (const std::vector<std::vector<float>>& channels, int sampleRate);

    std::uint32_t vstIdFor (const std::string& parameterId);

} // namespace bundletest
