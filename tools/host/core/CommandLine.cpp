/*
 * Turns the words after the program name into a ParsedCommand: the first word picks the command,
 * and each later word is an option, the bundle path or a parameter assignment. Each command gets a
 * table from option name to an OptionSpec. Its apply closure writes straight into the
 * ParsedCommand or the scan state by reference, so the table must not outlive either. Assignments
 * and timed changes are only collected during the scan and parsed afterwards, so --normalised
 * reaches them wherever it stands. Checks between options come last. Strict number parsers and the
 * help texts live here too.
 */
#include "CommandLine.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

namespace sonarith::host
{

    namespace
    {

        // Splits at the first separator only, so "x=1=2" gives "x" and "1=2". Without the
        // separator, first and second keep whatever they held.
        bool splitPair (const std::string& text, char separator, std::string& first, std::string& second)
        {
            const auto at = text.find (separator);

            if (at == std::string::npos)
                return false;

            first = text.substr (0, at);
            second = text.substr (at + 1);
            return true;
        }

        // Both bounds are inclusive. out changes only on success, so a rejected word leaves the
        // earlier setting in place.
        bool parseIntInRange (const std::string& text, std::int64_t lo, std::int64_t hi, std::int64_t& out)
        {
            std::int64_t v = 0;

            if (! parseInteger (text, v) || v < lo || v > hi)
                return false;

            out = v;
            return true;
        }

        bool parseSizeList (const std::string& text, std::vector<int>& out)
        {
            return parseCommaList (text, out,
                                   [] (const std::string& item, int& size)
                                   {
                                       std::int64_t v = 0;

                                       // Each block size in the list must lie in 1..1048576 (1 <<
                                       // 20).
                                       if (! parseIntInRange (item, 1, 1 << 20, v))
                                           return false;

                                       size = (int) v;
                                       return true;
                                   });
        }

        bool parseRateList (const std::string& text, std::vector<double>& out)
        {
            return parseCommaList (text, out,
                                   [] (const std::string& item, double& rate)
                                   { return parseFiniteDouble (item, rate) && rate >= 1000.0 && rate <= 768000.0; });
        }

        bool parseSignal (const std::string& text, SignalKind& out)
        {
            // Names match exactly, so "Sine" or "sine " is rejected.
            static const std::map<std::string, SignalKind> names { { "impulse", SignalKind::impulse },
                                                                   { "sine", SignalKind::sine },
                                                                   { "noise", SignalKind::noise },
                                                                   { "silence", SignalKind::silence } };

            const auto it = names.find (text);

            if (it == names.end())
                return false;

            out = it->second;
            return true;
        }

        // One option of a command: how many values it takes and what it does with them.
        struct OptionSpec
        {
            // 0 for a flag, 1 for an option that takes one value; applyOption uses this to decide
            // how many words to hand over.
            int arity = 0;
            // Receives the collected values and fills the error text when it returns false.
            std::function<bool (const std::vector<std::string>&, std::string&)> apply;
        };

        using OptionTable = std::map<std::string, OptionSpec>;

        // Makes a spec of arity 0 that runs the action and always succeeds. applyOption refuses an
        // inline "=value" before it gets here.
        OptionSpec flag (std::function<void()> f)
        {
            return { 0,
                     [f] (const std::vector<std::string>&, std::string&)
                     {
                         f();
                         return true;
                     } };
        }

        // On rejection, the message names what was expected, and applyOption adds the option in
        // front, e.g. "--block: expected a block size in samples, got 'abc'".
        OptionSpec value (std::function<bool (const std::string&)> f, std::string what)
        {
            return { 1,
                     [f, what] (const std::vector<std::string>& v, std::string& error)
                     {
                         if (f (v[0]))
                             return true;

                         error = "expected " + what + ", got '" + v[0] + "'";
                         return false;
                     } };
        }

        // The target is held by reference and written only after the word parses as a finite
        // number within lo..hi inclusive.
        OptionSpec doubleValue (double& target, double lo, double hi, std::string what)
        {
            return value (
                    [&target, lo, hi] (const std::string& s)
                    {
                        double v = 0;

                        if (! parseFiniteDouble (s, v) || v < lo || v > hi)
                            return false;

                        target = v;
                        return true;
                    },
                    what);
        }

        // The word is checked against lo..hi in 64 bits and only then cast to Int.
        template <typename Int>
        OptionSpec intValue (Int& target, std::int64_t lo, std::int64_t hi, std::string what)
        {
            return value (
                    [&target, lo, hi] (const std::string& s)
                    {
                        std::int64_t v = 0;

                        if (! parseIntInRange (s, lo, hi, v))
                            return false;

                        target = (Int) v;
                        return true;
                    },
                    what);
        }

        void addCommonOptions (OptionTable& table, ParsedCommand& out)
        {
            // Every command's table starts with --json.
            table["--json"] = flag ([&out] { out.json = true; });
        }

        void addInfoOptions (OptionTable& table, InfoOptions& o)
        {
            // Unlike render's single --rate, info takes a list, as in --rate 44100,48000.
            table["--rate"] = value ([&o] (const std::string& s) { return parseRateList (s, o.sampleRates); },
                                     "a sample rate or a comma list of rates in Hz (1000..768000)");
            table["--block"] = intValue (o.blockSize, 1, 1 << 20, "a block size in samples");
            table["--no-probe"] = flag ([&o] { o.probeRanges = false; });
        }

        // A file name, which must not be empty.
        OptionSpec pathValue (std::string& target, std::string what)
        {
            // The target takes the text before the check, but an empty name fails and ends the
            // parse.
            return value (
                    [&target] (const std::string& s)
                    {
                        target = s;
                        return ! s.empty();
                    },
                    what);
        }

        // "a,b,c" appended to the list; no item may be empty.
        bool parseIdList (const std::string& text, std::vector<std::string>& out)
        {
            // Works on a copy and cuts one item per pass. "x,z" adds x and z. A trailing comma, as
            // in "x,", ends the loop without an empty item. ",x" or "x,,z" fails, and items before
            // the empty one stay appended.
            std::string rest = text;
            while (! rest.empty())
            {
                const auto comma = rest.find (',');
                const auto id = rest.substr (0, comma);
                if (id.empty())
                    return false;
                out.push_back (id);
                rest = comma == std::string::npos ? std::string() : rest.substr (comma + 1);
            }
            // Items add to what earlier --trace options left, so an empty text succeeds only when
            // the list already holds some.
            return ! out.empty();
        }

        // How the render cuts its blocks and what it tells prepareToPlay.
        void addBlockOptions (OptionTable& table, RenderOptions& o)
        {
            // --block, --block-pattern and --random-blocks each set the mode, so the last of them
            // on the line decides it.
            table["--block"] = value (
                    [&o] (const std::string& s)
                    {
                        std::int64_t v = 0;

                        if (! parseIntInRange (s, 1, 1 << 20, v))
                            return false;

                        o.blocks.mode = BlockMode::fixed;
                        o.blocks.size = (int) v;
                        return true;
                    },
                    "a block size in samples");
            table["--block-pattern"] = value (
                    [&o] (const std::string& s)
                    {
                        if (! parseSizeList (s, o.blocks.pattern))
                            return false;

                        o.blocks.mode = BlockMode::pattern;
                        return true;
                    },
                    "a comma list of block sizes, e.g. 64,1,511");
            table["--random-blocks"] = value (
                    [&o] (const std::string& s)
                    {
                        std::string a, b;
                        std::int64_t lo = 0, hi = 0;

                        // MAX is parsed with MIN as its lower bound, so "8:4" fails while "4:4"
                        // gives a constant size.
                        if (! splitPair (s, ':', a, b) || ! parseIntInRange (a, 1, 1 << 20, lo)
                            || ! parseIntInRange (b, lo, 1 << 20, hi))
                            return false;

                        o.blocks.mode = BlockMode::random;
                        o.blocks.randomMin = (int) lo;
                        o.blocks.randomMax = (int) hi;
                        return true;
                    },
                    "MIN:MAX block sizes with 1 <= MIN <= MAX");
            // Seeds take the full unsigned 32-bit range, 0..4294967295.
            table["--block-seed"] = intValue (o.blocks.seed, 0, 0xffffffffLL, "a seed (0..4294967295)");
            // Unlike --setup-block, whose minimum is 1, the prepared size accepts 0.
            table["--prepare-block"]
                    = intValue (o.preparedBlockSize, 0, 1 << 20, "a block size in samples (0..1048576)");
            table["--setup-block"] = intValue (o.setupBlockSize, 1, 1 << 20, "a block size in samples (1..1048576)");
        }

        // What goes in: a WAV file or a test signal, and how long.
        void addInputOptions (OptionTable& table, RenderOptions& o)
        {
            table["--input"] = pathValue (o.inputPath, "a WAV file");
            table["--signal"] = value ([&o] (const std::string& s) { return parseSignal (s, o.signal); },
                                       "impulse, sine, noise or silence");
            table["--channels"] = intValue (o.channels, 1, 2, "1 or 2 channels");
            table["--freq"] = doubleValue (o.frequency, 0.0, 1.0e6, "a frequency in Hz");
            table["--amp"] = doubleValue (o.amplitude, 0.0, 1.0e6, "an amplitude (linear, >= 0)");
            table["--seed"] = intValue (o.seed, 0, 0xffffffffLL, "a seed (0..4294967295)");
            // The impulse offset may go up to 2^40 samples and --samples up to 2^34. Neither is
            // compared with the length here.
            table["--impulse-at"] = intValue (o.impulseOffset, 0, (std::int64_t) 1 << 40, "a sample offset");
            table["--length"] = doubleValue (o.lengthSeconds, 0.0, 36000.0, "a length in seconds");
            table["--samples"] = intValue (o.lengthSamples, 0, (std::int64_t) 1 << 34, "a length in samples");
            table["--tail"] = doubleValue (o.tailSeconds, 0.0, 3600.0, "a tail length in seconds");
        }

        // What comes out and how the run goes: the output file, its silence
        // threshold, offline or paced, preroll and the traced parameters.
        void addRunOptions (OptionTable& table, RenderOptions& o)
        {
            table["--output"] = pathValue (o.outputPath, "a WAV file");
            table["--threshold"] = doubleValue (o.silenceThreshold, 0.0, 1.0e6, "a linear threshold >= 0");
            table["--no-split"] = flag ([&o] { o.splitAtChanges = false; });
            table["--offline"] = flag ([&o] { o.offline = true; });
            table["--preroll-blocks"] = intValue (o.prerollBlocks, 0, 100000, "a number of blocks (0..100000)");
            table["--settle-ms"] = intValue (o.settleMs, 0, 600000, "milliseconds (0..600000)");
            table["--realtime"] = flag ([&o] { o.realtime = true; });
            table["--trace"] = value ([&o] (const std::string& s) { return parseIdList (s, o.traced); },
                                      "a comma list of parameters, e.g. x,z");
            table["--trace-every"] = intValue (o.traceEvery, 1, 1000000, "a number of blocks (1..1000000)");
        }

        // Flushes and transport moves during the render, each at a time in seconds.
        void addHostEventOptions (OptionTable& table, RenderOptions& o)
        {
            // Builds one spec per kind, with the kind held by value. Each use appends a new event
            // rather than replacing one, so these options may repeat.
            auto at = [&o] (HostEventKind kind)
            {
                return value (
                        [&o, kind] (const std::string& s)
                        {
                            TimedHostEvent event;
                            event.kind = kind;
                            // Only finite times of zero or more pass; "-1" and "inf" fail.
                            if (! parseFiniteDouble (s, event.atSeconds) || event.atSeconds < 0.0)
                                return false;
                            o.hostEvents.push_back (event);
                            return true;
                        },
                        "a time in seconds >= 0");
            };
            table["--reset-at"] = at (HostEventKind::reset);
            table["--stop-at"] = at (HostEventKind::stop);
            table["--play-at"] = at (HostEventKind::play);
            table["--save-at"] = at (HostEventKind::save);
        }

        void addPlayHeadOptions (OptionTable& table, PlayHeadOptions& ph)
        {
            table["--tempo"] = doubleValue (ph.bpm, 0.0, 10000.0, "a tempo in beats per minute");
            table["--ppq"] = doubleValue (ph.ppqStart, -1.0e9, 1.0e9, "a position in quarter notes");
            table["--stopped"] = flag ([&ph] { ph.playing = false; });
            table["--no-playhead"] = flag ([&ph] { ph.present = false; });
            // START must be strictly below END, so "4:4" fails. Both ends may be fractional or
            // negative.
            table["--loop"] = value (
                    [&ph] (const std::string& s)
                    {
                        std::string a, b;
                        double lo = 0, hi = 0;

                        if (! splitPair (s, ':', a, b) || ! parseFiniteDouble (a, lo) || ! parseFiniteDouble (b, hi)
                            || hi <= lo)
                            return false;

                        ph.looping = true;
                        ph.loopStartPpq = lo;
                        ph.loopEndPpq = hi;
                        return true;
                    },
                    "START:END in quarter notes with START < END");
            table["--time-sig"] = value (
                    [&ph] (const std::string& s)
                    {
                        std::string a, b;
                        std::int64_t n = 0, d = 0;

                        // Numerator and denominator must each lie in 1..64, with nothing checked
                        // beyond that, so "7/3" passes.
                        if (! splitPair (s, '/', a, b) || ! parseIntInRange (a, 1, 64, n)
                            || ! parseIntInRange (b, 1, 64, d))
                            return false;

                        ph.timeSigNumerator = (int) n;
                        ph.timeSigDenominator = (int) d;
                        return true;
                    },
                    "a time signature like 3/4");
        }

        void addRenderOptions (OptionTable& table, RenderOptions& o)
        {
            // render takes one rate, parsed as a number, where info takes a list.
            table["--rate"] = doubleValue (o.sampleRate, 1000.0, 768000.0, "a sample rate in Hz (1000..768000)");
            // The sections after this must not register a key already in the table, since
            // assigning through operator[] would replace the earlier spec.
            addBlockOptions (table, o);
            addInputOptions (table, o);
            addRunOptions (table, o);
            addPlayHeadOptions (table, o.playHead);
            addHostEventOptions (table, o);
        }

        void addStateOptions (OptionTable& table, StateOptions& o)
        {
            table["--save"] = pathValue (o.saveFile, "a file name");
            table["--load"] = pathValue (o.loadFile, "a file name");
            // state has its own --settle-ms, which writes into StateOptions instead of
            // RenderOptions.
            table["--settle-ms"] = intValue (o.settleMs, 0, 600000, "milliseconds (0..600000)");
            table["--hand-back"] = flag ([&o] { o.handBack = true; });
        }

        bool commandFromName (const std::string& name, Command& out)
        {
            // "--help", "-h" and "--version" work as the first word alongside the plain names.
            // Lookup is exact and case-sensitive.
            static const std::map<std::string, Command> names {
                { "info", Command::info },       { "render", Command::render },    { "state", Command::state },
                { "help", Command::help },       { "--help", Command::help },      { "-h", Command::help },
                { "version", Command::version }, { "--version", Command::version }
            };

            const auto it = names.find (name);

            if (it == names.end())
                return false;

            out = it->second;
            return true;
        }

        // "help" and "help <command>".
        bool parseHelpTopic (const std::vector<std::string>& args, ParsedCommand& out, std::string& error)
        {
            // Only the word after help is looked at. Further words are ignored, and without one,
            // helpTopic keeps its default.
            if (args.size() > 1 && ! commandFromName (args[1], out.helpTopic))
            {
                error = "no help for '" + args[1] + "'";
                return false;
            }

            return true;
        }

        // What the words after the command hold besides the options the table
        // applies: assignments and timed changes, read once every option is known
        // (--normalised may come last).
        struct ScannedArguments
        {
            // A --at or --at-sample change, held as raw text until every option has been read.
            struct PendingChange
            {
                std::string when;
                bool inSamples = false;
                std::string assignment;
            };

            // Raw ID=VALUE words in the order given, parsed later by parseAssignments.
            std::vector<std::string> assignments;
            std::vector<PendingChange> changes;
            bool normalised = false;
        };

        // The options of the command: those of every command, then its own.
        OptionTable optionTableFor (ParsedCommand& out, ScannedArguments& scanned)
        {
            // The closures hold out and scanned by reference; parseCommandLine keeps the table as
            // a local whose use ends before either does.
            OptionTable table;
            addCommonOptions (table, out);
            table["--normalised"] = flag ([&scanned] { scanned.normalised = true; });
            // --help after a command turns the call into help for that command, e.g. "render
            // x.vst3 --help" shows render's options.
            table["--help"] = flag (
                    [&out]
                    {
                        out.helpTopic = out.command;
                        out.command = Command::help;
                    });

            // Only info, render and state get this far, since help and version return earlier, so
            // the else branch serves state.
            if (out.command == Command::info)
                addInfoOptions (table, out.info);
            else if (out.command == Command::render)
                addRenderOptions (table, out.render);
            else
                addStateOptions (table, out.state);

            return table;
        }

        // One "--option" (or "--option=value") at args[i]; i moves past its values.
        bool applyOption (const std::vector<std::string>& args, size_t& i, const OptionTable& table, ParsedCommand& out,
                          ScannedArguments& scanned, std::string& error)
        {
            std::string arg = args[i];
            std::string inlineValue;
            bool hasInline = false;

            // "--opt=value" splits at the first '=', so "--ppq=-1" keeps "-1" as its value, and
            // "--trace=x=1" would pass "x=1".
            if (arg.find ('=') != std::string::npos)
            {
                std::string key;
                splitPair (arg, '=', key, inlineValue);
                arg = key;
                hasInline = true;
            }

            // --at, --at-sample, --load-at and --locate-at take two values, which a table arity
            // cannot express. They are therefore handled before the table lookup, and only for
            // render.
            if (out.command == Command::render && (arg == "--at" || arg == "--at-sample"))
            {
                // The inline form needs one more word and the spaced form two: "--at 1.5 x=3"
                // needs args[i + 2], while "--at=1.5 x=3" only needs args[i + 1].
                if (hasInline ? i + 1 >= args.size() : i + 2 >= args.size())
                {
                    error = arg + " needs a time and an assignment, e.g. " + arg + " 1.5 x=3";
                    return false;
                }

                const std::string when = hasInline ? inlineValue : args[++i];
                // The time stays text here, for parseTimedChanges to read once --normalised is
                // known. The assignment word is taken as it stands, even if it begins with "--".
                scanned.changes.push_back ({ when, arg == "--at-sample", args[++i] });
                return true;
            }

            if (out.command == Command::render && arg == "--load-at")
            {
                if (hasInline ? i + 1 >= args.size() : i + 2 >= args.size())
                {
                    error = "--load-at needs a time and a state file, e.g. --load-at 1.5 state.bin";
                    return false;
                }

                TimedStateLoad load;
                const std::string when = hasInline ? inlineValue : args[++i];
                load.path = args[++i];
                // Unlike --at, a state load's time is checked at once. Its file name is taken as
                // given.
                if (! parseFiniteDouble (when, load.atSeconds) || load.atSeconds < 0.0)
                {
                    error = "--load-at needs a time in seconds >= 0, got '" + when + "'";
                    return false;
                }
                out.render.stateLoads.push_back (load);
                return true;
            }

            if (out.command == Command::render && arg == "--locate-at")
            {
                if (hasInline ? i + 1 >= args.size() : i + 2 >= args.size())
                {
                    error = "--locate-at needs a time and a position, e.g. --locate-at 1.5 8";
                    return false;
                }

                TimedHostEvent locate;
                locate.kind = HostEventKind::locate;
                const std::string when = hasInline ? inlineValue : args[++i];
                const std::string where = args[++i];
                // The position may be any finite number of quarter notes, negative included.
                if (! parseFiniteDouble (when, locate.atSeconds) || locate.atSeconds < 0.0
                    || ! parseFiniteDouble (where, locate.ppq))
                {
                    error = "--locate-at needs a time in seconds >= 0 and a position in quarter notes, got '" + when
                            + "' and '" + where + "'";
                    return false;
                }
                out.render.hostEvents.push_back (locate);
                return true;
            }

            const auto it = table.find (arg);

            // Options of another command are unknown here as well, e.g. --tempo given to info.
            if (it == table.end())
            {
                error = "unknown option '" + arg + "' for " + commandName (out.command);
                return false;
            }

            std::vector<std::string> values;

            // An arity-1 option takes its inline value or the next word, whatever that word is, so
            // "--output --json" names the file "--json".
            if (it->second.arity == 1)
            {
                if (hasInline)
                    values.push_back (inlineValue);
                else if (i + 1 < args.size())
                    values.push_back (args[++i]);
                else
                {
                    error = arg + " needs a value";
                    return false;
                }
            }
            else if (hasInline)
            {
                // A flag written as "--offline=1" is refused rather than silently accepted.
                error = arg + " takes no value";
                return false;
            }

            std::string optionError;

            // The option's own error is kept apart so it can be prefixed with the option name.
            if (! it->second.apply (values, optionError))
            {
                error = arg + ": " + optionError;
                return false;
            }

            return true;
        }

        // Every word after the command in order: options, the bundle path (the first
        // word without "="), then assignments. Stops early when --help turned the
        // command into help.
        bool scanArguments (const std::vector<std::string>& args, const OptionTable& table, ParsedCommand& out,
                            ScannedArguments& scanned, std::string& error)
        {
            for (size_t i = 1; i < args.size(); ++i)
            {
                const std::string& arg = args[i];

                // Only words longer than two characters that begin with "--" are options. "--"
                // alone or "-x" falls through to the bundle path or the assignments.
                if (arg.size() > 2 && arg.compare (0, 2, "--") == 0)
                {
                    if (! applyOption (args, i, table, out, scanned, error))
                        return false;

                    // After --help, the remaining words are never read, so an unknown option after
                    // it causes no error.
                    if (out.command == Command::help)
                        return true;

                    continue;
                }

                // The first word without '=' becomes the bundle path. A word with '=' before it is
                // an assignment, and so is every word after the path, with or without '=';
                // parseAssignment later rejects one without.
                if (out.bundlePath.empty() && arg.find ('=') == std::string::npos)
                {
                    out.bundlePath = arg;
                    continue;
                }

                // info has no assignments, so any word besides its path and options is an error.
                if (out.command == Command::info)
                {
                    error = "info takes one bundle path and options, got '" + arg + "'";
                    return false;
                }

                scanned.assignments.push_back (arg);
            }

            return true;
        }

        // The assignments given before playing, in the command's list.
        bool parseAssignments (const ScannedArguments& scanned, ParsedCommand& out, std::string& error)
        {
            // info never gets here with words, since the scan rejects them, so the choice is only
            // between render's list and state's.
            std::vector<Assignment>& target
                    = out.command == Command::render ? out.render.assignments : out.state.assignments;

            for (const auto& text : scanned.assignments)
            {
                Assignment a;

                // Stops at the first bad assignment, leaving the earlier ones in the list, with
                // the message in error.
                if (! parseAssignment (text, scanned.normalised, a, error))
                    return false;

                target.push_back (a);
            }

            return true;
        }

        // The --at and --at-sample changes of a render.
        bool parseTimedChanges (const ScannedArguments& scanned, ParsedCommand& out, std::string& error)
        {
            for (const auto& p : scanned.changes)
            {
                TimedAssignment change;

                if (p.inSamples)
                {
                    // A sample index must lie in 0..2^40 inclusive.
                    if (! parseIntInRange (p.when, 0, (std::int64_t) 1 << 40, change.atSample))
                    {
                        error = "--at-sample needs a sample index >= 0, got '" + p.when + "'";
                        return false;
                    }
                }
                else if (! parseFiniteDouble (p.when, change.atSeconds) || change.atSeconds < 0.0)
                {
                    error = "--at needs a time in seconds >= 0, got '" + p.when + "'";
                    return false;
                }

                // scanned.normalised is final by now, so the 0..1 form applies to timed changes
                // too.
                if (! parseAssignment (p.assignment, scanned.normalised, change.assignment, error))
                    return false;

                out.render.changes.push_back (change);
            }

            return true;
        }

        // Options that exclude each other, or need another.
        bool checkRenderOptions (const ParsedCommand& out, std::string& error)
        {
            // A length counts as given when it is not negative, so two non-negative lengths mean
            // both options were used.
            if (out.command == Command::render && out.render.lengthSeconds >= 0.0 && out.render.lengthSamples >= 0)
            {
                error = "give either --length or --samples, not both";
                return false;
            }

            if (out.command == Command::state && out.state.handBack && out.state.loadFile.empty())
            {
                error = "--hand-back needs --load";
                return false;
            }

            return true;
        }

    } // namespace

    // Stricter than strtod alone: leading whitespace, trailing text, out-of-range results and the
    // inf and nan spellings are all refused. "1.5" gives 1.5, while " 1.5", "1.5x" and "1e999"
    // fail.
    bool parseFiniteDouble (const std::string& text, double& out)
    {
        if (text.empty() || std::isspace ((unsigned char) text.front()))
            return false;

        // errno is cleared because strtod only ever sets it, and a stale ERANGE would reject a
        // good number.
        errno = 0;
        char* end = nullptr;
        const double v = std::strtod (text.c_str(), &end);

        // The end pointer must reach the end of the text, so partly numeric text fails.
        if (end != text.c_str() + text.size() || errno == ERANGE || ! std::isfinite (v))
            return false;

        out = v;
        return true;
    }

    // Base 10 only, with a sign accepted: "-3" and "+5" pass, while "0x10" stops at 'x' and fails.
    bool parseInteger (const std::string& text, std::int64_t& out)
    {
        if (text.empty() || std::isspace ((unsigned char) text.front()))
            return false;

        errno = 0;
        char* end = nullptr;
        const long long v = std::strtoll (text.c_str(), &end, 10);

        // ERANGE means the text lies outside the range of long long.
        if (end != text.c_str() + text.size() || errno == ERANGE)
            return false;

        out = (std::int64_t) v;
        return true;
    }

    bool parseAssignment (const std::string& text, bool normalised, Assignment& out, std::string& error)
    {
        std::string name, number;

        // "=3" fails for its empty name. "x=" reaches parseFiniteDouble with an empty value and
        // fails there.
        if (! splitPair (text, '=', name, number) || name.empty())
        {
            error = "expected a parameter assignment ID=VALUE, got '" + text + "'";
            return false;
        }

        double v = 0;

        if (! parseFiniteDouble (number, v))
        {
            error = "the value of '" + name + "' must be a finite number, got '" + number + "'";
            return false;
        }

        // The 0..1 check applies only in normalised form. Otherwise any finite value passes on in
        // the parameter's units.
        if (normalised && (v < 0.0 || v > 1.0))
        {
            error = "a normalised value must lie in 0..1, got " + number + " for '" + name + "'";
            return false;
        }

        // The normalised flag travels with the value, so later steps know which form it is in.
        out = { name, v, normalised };
        return true;
    }

    bool parseCommandLine (const std::vector<std::string>& args, ParsedCommand& out, std::string& error)
    {
        // Resets out first, so nothing from an earlier call remains.
        out = ParsedCommand {};

        // No words at all asks for the general help.
        if (args.empty())
        {
            out.command = Command::help;
            return true;
        }

        // args[0] is the command word here, not the program name.
        if (! commandFromName (args[0], out.command))
        {
            error = "unknown command '" + args[0] + "' (expected info, render, state or help)";
            return false;
        }

        // version reads no further words.
        if (out.command == Command::version)
            return true;

        if (out.command == Command::help)
            return parseHelpTopic (args, out, error);

        ScannedArguments scanned;
        const auto table = optionTableFor (out, scanned);

        if (! scanArguments (args, table, out, scanned, error))
            return false;

        // --help may have appeared among the options; then no bundle path is needed.
        if (out.command == Command::help)
            return true;

        // Every remaining command needs a bundle, even when it is given only options.
        if (out.bundlePath.empty())
        {
            error = std::string (commandName (out.command)) + " needs the path of a VST3 bundle";
            return false;
        }

        // Assignments, then timed changes, then the cross-option checks; the chain stops at the
        // first failure.
        return parseAssignments (scanned, out, error) && parseTimedChanges (scanned, out, error)
                && checkRenderOptions (out, error);
    }

    // help, and any value outside the listed cases, gives "help".
    const char* commandName (Command command)
    {
        switch (command)
        {
                // clang-format off
        case Command::info:    return "info";
        case Command::render:  return "render";
        case Command::state:   return "state";
        case Command::version: return "version";
        case Command::help:    break;
                // clang-format on
        }

        return "help";
    }

    // silence, and any value outside the listed cases, gives "silence".
    const char* signalName (SignalKind kind)
    {
        switch (kind)
        {
                // clang-format off
        case SignalKind::impulse: return "impulse";
        case SignalKind::sine:    return "sine";
        case SignalKind::noise:   return "noise";
        case SignalKind::silence: break;
                // clang-format on
        }

        return "silence";
    }

    // locate, and any value outside the listed cases, gives "locate".
    const char* hostEventName (HostEventKind kind)
    {
        switch (kind)
        {
                // clang-format off
        case HostEventKind::reset:  return "reset";
        case HostEventKind::stop:   return "stop";
        case HostEventKind::play:   return "play";
        case HostEventKind::save:   return "save";
        case HostEventKind::locate: break;
                // clang-format on
        }

        return "locate";
    }

    // help and version have no options of their own and get the general text.
    std::string commandUsage (Command command)
    {
        switch (command)
        {
            case Command::info:
                return "sonarith-host info <bundle.vst3> [options]\n"
                       "  Loads the bundle as a DAW would and prints its identity (name, vendor,\n"
                       "  version, category, class IDs), buses and accepted layouts, the latency\n"
                       "  it reports and every parameter with its texts and flags.\n"
                       "    --rate R[,R...]   sample rates for the latency report (default 44100)\n"
                       "    --block N         block size given to the plug-in (default 512)\n"
                       "    --no-probe        skip learning each parameter's range in its units\n"
                       "    --json            machine-readable output\n";

            case Command::render:
                return "sonarith-host render <bundle.vst3> [options] [ID=VALUE ...]\n"
                       "  Processes audio through the plug-in block by block and reports peak,\n"
                       "  RMS and the first sounding sample of every output channel.\n"
                       "  Input (one of):\n"
                       "    --input FILE.wav  read a mono or stereo WAV file\n"
                       "    --signal KIND     impulse | sine | noise | silence (default sine)\n"
                       "      --channels 1|2  channels of the generated signal (default 2)\n"
                       "      --freq HZ       sine frequency (default 1000)\n"
                       "      --amp A         amplitude (impulse 1, sine and noise 0.5)\n"
                       "      --seed N        noise seed (default 1)\n"
                       "      --impulse-at N  sample index of the impulse (default 0)\n"
                       "    --length SECONDS | --samples N   input length (default 1 s or the file)\n"
                       "    --tail SECONDS    silence appended after the input (default 0)\n"
                       "  Processing:\n"
                       "    --rate HZ         sample rate (default the file's rate or 44100)\n"
                       "    --block N         fixed block size (default 512)\n"
                       "    --block-pattern a,b,c   cycle through these block sizes\n"
                       "    --random-blocks MIN:MAX random block sizes (--block-seed N)\n"
                       "    --prepare-block N tell the plug-in's preparation N samples instead of the\n"
                       "                      largest block (a host breaking the contract: longer\n"
                       "                      blocks follow)\n"
                       "    --setup-block N   after the preparation, set processing up again for N samples\n"
                       "                      without activating the plug-in again (a host changing its\n"
                       "                      block size while active)\n"
                       "    --offline         process in the host's offline (non-realtime) mode\n"
                       "    --preroll-blocks N  process N silent blocks first and discard them; the\n"
                       "                      transport stands stopped at the start meanwhile\n"
                       "    --settle-ms MS    pause MS after each preroll block, as a host that gives\n"
                       "                      the plug-in's own message thread time (use --offline\n"
                       "                      where the output must not depend on it)\n"
                       "    --realtime        pace the blocks at the speed of the audio, as a DAW plays\n"
                       "    --trace ID,ID     trace the values the plug-in saves for these parameters\n"
                       "                      (what it writes itself, e.g. motion automation)\n"
                       "    --trace-every N   blocks between trace points (default 1)\n"
                       "  Parameters (ID, display name or #index; values in the parameter's units):\n"
                       "    ID=VALUE          set before processing starts\n"
                       "    --at SECONDS ID=VALUE   change during the render (repeatable)\n"
                       "    --at-sample N ID=VALUE  same, at a sample index\n"
                       "    --load-at SECONDS FILE  restore a state saved by 'state --save' during the render\n"
                       "  Host events before the block at a time (repeatable; blocks are cut there):\n"
                       "    --reset-at SECONDS      flush the plug-in (reset), as a host stopping processing\n"
                       "    --stop-at SECONDS       the transport stops; the position stands\n"
                       "    --play-at SECONDS       the transport starts from where it stands\n"
                       "    --locate-at SECONDS PPQ the play head jumps to PPQ quarter notes\n"
                       "    --save-at SECONDS       the host saves the plug-in's state (and drops it)\n"
                       "    --normalised      every VALUE is the host's 0..1 form instead\n"
                       "    --no-split        apply changes at the next block instead of splitting it\n"
                       "  Play head supplied by the host:\n"
                       "    --tempo BPM (default 120)  --ppq Q (start position, quarter notes)\n"
                       "    --stopped  --loop START:END  --time-sig N/D  --no-playhead\n"
                       "  Output:\n"
                       "    --output FILE.wav write the output as 32-bit float WAV\n"
                       "    --threshold X     level above which a sample counts as sound (default 0)\n"
                       "    --json            machine-readable summary\n";

            case Command::state:
                return "sonarith-host state <bundle.vst3> [ID=VALUE ...] [options]\n"
                       "  Without --load: sets the given parameters as a DAW would, saves the\n"
                       "  state, restores it into a fresh instance and compares every parameter\n"
                       "  (exit status 1 when any differs).\n"
                       "    --save FILE       also write the saved plug-in state to FILE\n"
                       "  With --load FILE: sets the given parameters, applies FILE as the\n"
                       "  plug-in's state (any bytes, also malformed ones), then prints every\n"
                       "  parameter, what changed, and what the next save writes.\n"
                       "    --settle-ms MS    pause MS after applying FILE and after the blocks\n"
                       "                      processed afterwards, before each save, as a host\n"
                       "                      that looks again a moment later\n"
                       "    --hand-back       the edits the plug-in reported before FILE was applied\n"
                       "                      reach its processor with the first process call after\n"
                       "                      it (before JUCE's hosting passes on its own queue), as\n"
                       "                      a host under load forwards a plug-in's edits too late\n"
                       "    --normalised      every VALUE is the host's 0..1 form\n"
                       "    --json            machine-readable output\n";

            case Command::help:
            case Command::version: break;
        }

        return usageText();
    }

    // The general text, which commandUsage also returns for help and version.
    std::string usageText()
    {
        return "sonarith-host: a headless VST3 host for QEV Sonarith and other VST3 plug-ins\n"
               "\n"
               "usage: sonarith-host <command> <bundle.vst3> [options]\n"
               "\n"
               "commands:\n"
               "  info     identity, buses, layouts, latency and every parameter\n"
               "  render   process a WAV file or a test signal and summarise the output\n"
               "  state    save/restore round trip, or apply an arbitrary state blob\n"
               "  editor   open the plug-in's window, photograph it, switch parameters, close it\n"
               "  extremes send every parameter NaN, infinities and values outside 0..1, unclamped\n"
               "  help [command]   this text, or the options of one command\n"
               "  version          the host's version\n"
               "\n"
               "Every command takes --json for machine-readable output on standard output.\n"
               "Whatever the plug-in prints goes to standard error. Exit status: 0 success,\n"
               "1 failure (bundle not loadable, state mismatch, I/O error), 2 usage error.\n";
    }

} // namespace sonarith::host
