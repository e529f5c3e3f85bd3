/*
 * Helpers for tests that run the plug-in bundle through a separate host program and check what it
 * produces. `runHost` starts the host as a child process, prepares a screen first for commands
 * that open windows, and reports screen trouble as a test-harness failure rather than a host
 * failure. The other run helpers build on it, either parsing JSON output or wrapping the host in
 * strace to record its connect calls. The remaining helpers build inputs: temporary files, tagged
 * binary XML state blobs built from the parameter table, and 32-bit float WAV files. They also
 * read outputs back, such as float WAVs and saved parameter values.
 */
#include "BundleTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestScreen.h"

#include "core/JuceTrailer.h"
#include "core/ParameterIds.h"
#include "tests/support/ParameterTable.h"
#include "tests/support/RestoredStates.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace bundletest
{

    namespace
    {

        // Returns the fallback when the variable is unset or set to an empty string, so an empty
        // export does not override the built-in path.
        std::string fromEnvironment (const char* name, const char* fallback)
        {
            const char* value = std::getenv (name);
            return value != nullptr && *value != 0 ? std::string (value) : std::string (fallback);
        }

        void appendLittleEndian32 (std::string& s, std::uint32_t v)
        {
            // Writes the least significant byte first: 0x12345678 appends bytes 0x78, 0x56, 0x34,
            // 0x12.
            for (int i = 0; i < 4; ++i)
                s += (char) ((v >> (8 * i)) & 0xff);
        }

        std::uint32_t littleEndian32 (const std::string& s, size_t at)
        {
            std::uint32_t v = 0;

            // Reads the four bytes from the last to the first, so s[at] ends up as the low byte;
            // the caller must ensure at + 4 <= s.size().
            for (int i = 3; i >= 0; --i)
                v = (v << 8) | (unsigned char) s[at + (size_t) i];

            return v;
        }

    } // namespace

    std::string hostPath() { return fromEnvironment ("SONARITH_HOST", SONARITH_HOST_PATH); }
    std::string bundlePath() { return fromEnvironment ("SONARITH_BUNDLE", SONARITH_BUNDLE_PATH); }

    namespace
    {
        // The host's commands that open windows, and so need a screen.
        bool opensWindows (const std::vector<std::string>& args)
        {
            // True when "editor" is the first argument or "--window" appears anywhere in the list.
            return (! args.empty() && args[0] == "editor")
                    || std::find (args.begin(), args.end(), "--window") != args.end();
        }

        HostRun hostRunOf (const qev::test::ChildRun& child)
        {
            HostRun run;
            run.exitCode = child.exitCode;
            run.timedOut = child.timedOut;
            run.out = child.out;
            // When the child could not be started, its start error takes the place of stderr, so
            // checks that print run.err show why the host never ran.
            run.err = child.startError.empty() ? child.err : child.startError;
            // A host ended by a signal prints nothing itself: name the signal
            // where every failing check shows the host's stderr.
            if (child.signal != 0 && ! child.timedOut)
                run.err += "\n[the host was ended by signal " + std::to_string (child.signal) + " ("
                        + strsignal (child.signal) + ")]\n";
            return run;
        }

        /** A run that failed for want of a screen: a fault of the test
            harness, reported as one, not as the plug-in's or the host's. */
        void failForTheScreen (HostRun& run, const std::string& problem)
        {
            run.harnessFailure = true;
            // The marker is put in front of the host's stderr, and ADD_FAILURE records a non-fatal
            // failure, so the calling test keeps running.
            run.err = "[test harness, not the plug-in or the host: " + problem + "]\n" + run.err;
            ADD_FAILURE() << "test harness, not the plug-in or the host: " << problem;
        }
    } // namespace

    HostRun runHost (const std::vector<std::string>& args, int timeLimitSeconds)
    {
        // The windows a host opens must fit on the screen it reads them from.
        const bool needsScreen = opensWindows (args);
        // When the screen cannot be made to fit, the host is never started and the returned run
        // carries only the harness failure.
        if (needsScreen)
            if (const auto problem = qev::test::makeScreenFitTheWindows(); ! problem.empty())
            {
                HostRun run;
                failForTheScreen (run, problem);
                return run;
            }

        // The host binary comes first as argv[0], followed by the caller's arguments unchanged.
        std::vector<std::string> argv { hostPath() };
        argv.insert (argv.end(), args.begin(), args.end());
        auto run = hostRunOf (qev::test::runChild (argv, {}, timeLimitSeconds));

        // A host that failed beside a screen that is gone failed for it.
        if (needsScreen && run.exitCode != 0)
            if (const auto problem = qev::test::screenProblemNow(); ! problem.empty())
                failForTheScreen (run, problem);
        // Only runs with a non-zero exit are checked against the screen, so a successful run is
        // never blamed on it.
        return run;
    }

    TracedHostRun runHostTracingConnections (const std::vector<std::string>& args,
                                             const std::optional<std::string>& display)
    {
        // The directory and its trace file are removed when this function returns, after the trace
        // has been read into memory.
        TempDir dir;
        const auto trace = dir.file ("connections");
        // -f follows child processes and threads, -qq quiets strace's own messages, trace=connect
        // records only connect calls, and -o keeps the trace out of the host's stderr.
        std::vector<std::string> argv { "strace", "-f", "-qq", "-e", "trace=connect", "-o", trace, hostPath() };
        argv.insert (argv.end(), args.begin(), args.end());

        TracedHostRun traced;
        traced.run = hostRunOf (qev::test::runChild (argv, { { "DISPLAY", display } }));
        // Every trace line that contains "connect(" is kept whole; all other lines are dropped.
        std::istringstream lines (readFile (trace));
        for (std::string line; std::getline (lines, line);)
            if (line.find ("connect(") != std::string::npos)
                traced.connections.push_back (line);
        return traced;
    }

    JsonValue runHostJson (std::vector<std::string> args)
    {
        // The arguments are taken by value, so adding --json does not change the caller's vector.
        args.push_back ("--json");
        const auto run = runHost (args);
        JsonValue value;
        std::string error;

        std::string command;

        for (const auto& a : args)
            command += " " + a;

        // EXPECT rather than ASSERT lets both the exit code and the JSON be reported, and the
        // value is returned even when a check fails.
        EXPECT_EQ (run.exitCode, 0) << "host" << command << "\nstderr:\n" << run.err;
        EXPECT_TRUE (JsonValue::parse (run.out, value, error))
                << "host" << command << " printed no valid JSON: " << error << "\nstdout:\n"
                << run.out.substr (0, 2000);
        return value;
    }

    std::string juceAssertions (const std::string& log)
    {
        std::string lines;
        size_t start = 0;

        while (start < log.size())
        {
            // When no newline remains, find returns npos and min clamps it to the size. This keeps
            // a last line without a newline, and start then passes the end and stops the loop. For
            // "a\nb", both "a" and "b" are examined.
            const auto end = std::min (log.find ('\n', start), log.size());
            const auto line = log.substr (start, end - start);

            if (line.find ("JUCE Assertion failure") != std::string::npos)
                lines += line + "\n";

            start = end + 1;
        }

        return lines;
    }

    const JsonValue& bundleInfo()
    {
        // The static local runs the host only on the first call; every later call returns the same
        // parsed result.
        static const JsonValue info = runHostJson ({ "info", bundlePath() });
        return info;
    }

    //==============================================================================
    TempDir::TempDir()
    {
        // mkdtemp replaces XXXXXX in place and needs a writable, nul-terminated buffer, hence the
        // vector copy; on failure, path stays empty.
        std::string pattern = std::filesystem::temp_directory_path().string() + "/sonarith-bundle-XXXXXX";
        std::vector<char> buffer (pattern.begin(), pattern.end());
        buffer.push_back (0);

        if (mkdtemp (buffer.data()) != nullptr)
            path = buffer.data();
    }

    TempDir::~TempDir()
    {
        std::error_code ignored;

        // An empty path means mkdtemp failed, so there is nothing to remove.
        if (! path.empty())
            std::filesystem::remove_all (path, ignored);
    }

    std::string TempDir::file (const std::string& name) const { return path + "/" + name; }

    std::string TempDir::write (const std::string& name, const std::string& bytes) const
    {
        const auto p = file (name);
        // Opens in binary mode and replaces any existing file; write errors are not reported, and
        // the path is returned either way.
        std::ofstream out (p, std::ios::binary);
        out.write (bytes.data(), (std::streamsize) bytes.size());
        return p;
    }

    std::string readFile (const std::string& path)
    {
        // A file that cannot be opened reads back as an empty string.
        std::ifstream in (path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    //==============================================================================
    std::string binaryXmlWithLength (const std::string& xmlText, std::int32_t lengthField)
    {
        // Layout: four tag bytes, the 32-bit little-endian length, the text, then a terminating
        // nul that the length does not count. For "<a/>", this gives 4 + 4 + 4 + 1 = 13 bytes.
        std::string s = "VC2!";
        appendLittleEndian32 (s, (std::uint32_t) lengthField);
        s += xmlText;
        s += '\0';
        return s;
    }

    std::string binaryXml (const std::string& xmlText)
    {
        // The length field here matches the text, whereas binaryXmlWithLength lets a test write
        // any length.
        return binaryXmlWithLength (xmlText, (std::int32_t) xmlText.size());
    }

    std::string stateXml (const std::string& root, const std::vector<ParamValue>& params)
    {
        // Ids and values are inserted without escaping, and a null value leaves out the value
        // attribute entirely.
        std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + root + ">";

        for (const auto& p : params)
        {
            s += "<PARAM id=\"" + p.id + "\"";

            if (p.value != nullptr)
                s += " value=\"" + std::string (p.value) + "\"";

            s += "/>";
        }

        return s + "</" + root + ">";
    }

    RestoredState restoredState (const std::string& what, const std::map<std::string, double>& changes)
    {
        RestoredState state { what, {}, {} };
        std::vector<std::string> texts;
        // One entry is made per parameter-table row, in table order; ids in changes that match no
        // row are ignored.
        for (const auto& row : qev::test::parameterTable())
        {
            const auto found = changes.find (row.id);
            const double value = found != changes.end() ? found->second : row.defaultValue;
            char text[32];
            // %.9g prints up to nine significant digits, so 0.1 becomes "0.1" and 1234.5678 stays
            // "1234.5678".
            std::snprintf (text, sizeof (text), "%.9g", value);
            state.values.emplace_back (row.id, value);
            texts.push_back (text);
        }
        std::vector<ParamValue> params;
        // The params are built only after texts is complete, because growing texts earlier could
        // move the strings and invalidate the c_str pointers.
        for (size_t i = 0; i < texts.size(); ++i)
            params.push_back ({ state.values[i].first, texts[i].c_str() });
        state.blob = binaryXml (stateXml ("zqMH3DParams2", params));
        return state;
    }

    std::vector<RestoredState> restoredStates()
    {
        std::vector<RestoredState> states;
        for (const auto& [what, changes] : qev::test::restoredStateCases())
            states.push_back (restoredState (what, changes));
        return states;
    }

    void expectSavedAs (const JsonValue& params, const RestoredState& state, const std::string& when)
    {
        std::map<std::string, double> saved;
        // Each value is stored as text and parsed with strtod; when ids repeat, the later one wins
        // in the map.
        for (const auto& p : params.items())
            saved[p["id"].asString()] = std::strtod (p["value"].asString().c_str(), nullptr);
        for (const auto& [id, expected] : state.values)
        {
            // ASSERT returns from this function, so a missing id stops checking the rest.
            ASSERT_EQ (saved.count (id), 1u) << id << " (" << when << ")";
            // The tolerance is relative above magnitude 1 and absolute below it: an expected 20000
            // allows 0.2, and an expected 0.5 allows 1e-5.
            EXPECT_NEAR (saved[id], expected, 1.0e-5 * std::max (1.0, std::fabs (expected)))
                    << id << " (" << when << ")";
        }
    }

    std::string withoutJuceTrailer (const std::string& state)
    {
        const auto length = sonarith::host::lengthBeforeJuceTrailer (state.data(), state.size());
        // A state without the trailer is returned unchanged.
        return length ? state.substr (0, *length) : state;
    }

    bool readFloatWav (const std::string& path, WavData& out)
    {
        const auto f = readFile (path);

        // The 12 bytes are the RIFF tag, the total size and the WAVE tag.
        if (f.size() < 12 || f.compare (0, 4, "RIFF") != 0 || f.compare (8, 4, "WAVE") != 0)
            return false;

        size_t pos = 12;
        bool haveFormat = false;

        // Each chunk is a 4-byte id, a 4-byte little-endian size and then its body.
        while (pos + 8 <= f.size())
        {
            const auto id = f.substr (pos, 4);
            const auto size = (size_t) littleEndian32 (f, pos + 4);
            const size_t body = pos + 8;

            // A chunk whose declared size runs past the end of the file fails the whole read.
            if (body + size > f.size())
                return false;

            if (id == "fmt " && size >= 16)
            {
                // The first word holds the format tag in its low 16 bits and the channel count in
                // its high 16 bits; the word at offset 12 holds block align low and bits per
                // sample high.
                out.formatTag = (int) (littleEndian32 (f, body) & 0xffff);
                out.channels = (int) (littleEndian32 (f, body) >> 16);
                out.sampleRate = littleEndian32 (f, body + 4);
                out.bitsPerSample = (int) (littleEndian32 (f, body + 12) >> 16);
                haveFormat = true;
            }
            else if (id == "data" && haveFormat)
            {
                // Only 32-bit samples with format tag 3 (IEEE float) are accepted.
                if (out.formatTag != 3 || out.bitsPerSample != 32 || out.channels < 1)
                    return false;

                // Leftover bytes are dropped, so a 26-byte chunk with 2 channels gives 3 frames.
                // The samples are interleaved and are split here into one vector per channel.
                const size_t frames = size / (4 * (size_t) out.channels);
                out.samples.assign ((size_t) out.channels, std::vector<float> (frames));

                for (size_t i = 0; i < frames; ++i)
                    for (int ch = 0; ch < out.channels; ++ch)
                        std::memcpy (&out.samples[(size_t) ch][i],
                                     f.data() + body + 4 * (i * (size_t) out.channels + (size_t) ch), 4);

                return true;
            }

            // Chunks are padded to even length, so a 5-byte chunk is followed by the next chunk at
            // body + 6.
            pos = body + size + (size & 1);
        }

        // Reached when no data chunk follows a fmt chunk.
        return false;
    }

    std::string floatWav (const std::vector<std::vector<float>>& channels, int sampleRate)
    {
        const auto numChannels = (std::uint32_t) channels.size();
        // The frame count comes from the first channel, so every channel must be at least that
        // long.
        const auto frames = channels.empty() ? (std::uint32_t) 0 : (std::uint32_t) channels.front().size();
        // For example, 2 channels of 100 frames give 800 data bytes.
        const std::uint32_t dataSize = frames * numChannels * 4;

        std::string s = "RIFF";
        // 36 covers "WAVE", the 8-byte fmt header with its 16-byte body, and the 8-byte data
        // header, so 800 data bytes give a RIFF size of 836.
        appendLittleEndian32 (s, 36 + dataSize);
        s += "WAVEfmt ";
        appendLittleEndian32 (s, 16);
        appendLittleEndian32 (s, 3 | (numChannels << 16)); // IEEE float
        appendLittleEndian32 (s, (std::uint32_t) sampleRate);
        // Byte rate is frames per second times bytes per frame, and the next word packs block
        // align (bytes per frame) with 32 bits per sample.
        appendLittleEndian32 (s, (std::uint32_t) sampleRate * numChannels * 4);
        appendLittleEndian32 (s, (numChannels * 4) | (32u << 16));
        s += "data";
        appendLittleEndian32 (s, dataSize);

        // Samples are written frame by frame, interleaving the channels as readFloatWav expects.
        for (std::uint32_t i = 0; i < frames; ++i)
            for (const auto& ch : channels)
            {
                char bytes[4];
                std::memcpy (bytes, &ch[i], 4);
                s.append (bytes, 4);
            }

        return s;
    }

    std::uint32_t vstIdFor (const std::string& parameterId)
    {
        return sonarith::host::vst3ParamIdForString (parameterId);
    }

} // namespace bundletest
