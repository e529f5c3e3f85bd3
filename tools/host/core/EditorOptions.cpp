/*
 * Parses the arguments of the editor command into EditorOptions in one pass. Bare flags go through
 * setFlag's table, the four numeric options go through setNumber with their own ranges, and the
 * other valued options are handled inline. The first bare word without '=' is the bundle path. The
 * texts of assignments, switches and before-restore changes are only collected during the pass and
 * parsed at the end, so that --normalised applies to all of them wherever it appears. The options
 * that only act on a restore made while the window is open are then checked for one.
 */
#include "EditorOptions.h"

namespace sonarith::host
{

    namespace
    {

        // The text is split at the first comma and each side is read by parseInteger. A missing
        // comma, a negative value or one above 100000 fails, so "12,40" gives {12, 40} and "12" is
        // refused.
        bool parseProbe (const std::string& text, PixelProbe& out)
        {
            const auto comma = text.find (',');
            std::int64_t x = 0, y = 0;

            if (comma == std::string::npos || ! parseInteger (text.substr (0, comma), x)
                || ! parseInteger (text.substr (comma + 1), y) || x < 0 || y < 0 || x > 100000 || y > 100000)
                return false;

            // The 0..100000 bounds checked above keep both casts within int.
            out = { (int) x, (int) y };
            return true;
        }

        // A whole number in lo..hi after an option; false with a message otherwise.
        bool parseBounded (const std::string& option, const std::string& text, std::int64_t lo, std::int64_t hi,
                           const char* what, std::int64_t& out, std::string& error)
        {
            // An out-of-range number fails like unreadable text. For example, "--settle-ms 70000"
            // gives "--settle-ms: expected milliseconds (0..60000), got '70000'".
            if (parseInteger (text, out) && out >= lo && out <= hi)
                return true;

            error = option + ": expected " + what + " (" + std::to_string (lo) + ".." + std::to_string (hi) + "), got '"
                    + text + "'";
            return false;
        }

        // The options without a value that only set a flag.
        bool setFlag (const std::string& arg, EditorOptions& out, bool& normalised)
        {
            // Each name points at the bool it sets. normalised is the caller's local and not a
            // field, because it only changes how the assignment texts are read.
            const std::pair<const char*, bool*> flags[] = {
                { "--json", &out.json },
                { "--normalised", &normalised },
                { "--random-writes", &out.randomWrites },
                { "--restore", &out.restoreWhileOpen },
                { "--report-state", &out.reportState },
                { "--hand-back", &out.handBack },
                { "--settle-before-restore", &out.settleBeforeRestore },
            };

            for (const auto& [name, flag] : flags)
                if (arg == name)
                {
                    *flag = true;
                    return true;
                }

            // --no-probe is kept out of the table because it clears a flag whose default is true,
            // where the table only sets flags.
            if (arg != "--no-probe")
                return false;

            out.probeFirst = false;
            return true;
        }

        // The options that take a whole number.
        bool setNumber (const std::string& arg, const std::string& text, EditorOptions& out, std::string& error)
        {
            std::int64_t n = 0;

            // The caller only calls this for the four options in its takesNumber list, each with
            // its own range.
            if (arg == "--settle-ms")
            {
                if (! parseBounded (arg, text, 0, 60000, "milliseconds", n, error))
                    return false;
                out.settleMs = (int) n;
            }
            else if (arg == "--attach-delay-ms")
            {
                if (! parseBounded (arg, text, 0, 10000, "milliseconds", n, error))
                    return false;
                out.attachDelayMs = (int) n;
            }
            else if (arg == "--cycles")
            {
                if (! parseBounded (arg, text, 0, 1000, "a count", n, error))
                    return false;
                out.cycles = (int) n;
            }
            else
            {
                // Only --seed reaches this branch. Its range is the whole uint32 range, so the
                // cast is exact: 4294967295 is kept and 4294967296 is refused.
                if (! parseBounded (arg, text, 0, 0xffffffffLL, "a seed", n, error))
                    return false;
                out.seed = (std::uint32_t) n;
            }

            return true;
        }

    } // namespace

    bool parseEditorCommandLine (const std::vector<std::string>& args, EditorOptions& out, std::string& error)
    {
        // Resetting first means a reused options object keeps nothing from an earlier parse,
        // including on failure.
        out = EditorOptions {};
        bool normalised = false;
        // The texts wait here until every argument has been seen, because parseAssignment needs
        // the final normalised setting.
        std::vector<std::string> assignments, switches, beforeRestore;

        for (size_t i = 0; i < args.size(); ++i)
        {
            const std::string& arg = args[i];
            // takesValue must list every option that reads args[++i] below. Otherwise a trailing
            // option would read past the end.
            const bool takesNumber
                    = arg == "--settle-ms" || arg == "--attach-delay-ms" || arg == "--cycles" || arg == "--seed";
            const bool takesValue = takesNumber || arg == "--screenshots" || arg == "--probe" || arg == "--switch"
                    || arg == "--restore-file" || arg == "--set-before-restore" || arg == "--load";

            // The missing-value check comes before anything is consumed. For example, "--seed" as
            // the last argument gives "--seed needs a value".
            if (takesValue && i + 1 >= args.size())
            {
                error = arg + " needs a value";
                return false;
            }

            // None of the flags is in takesValue, so a flag never consumes the next argument.
            if (setFlag (arg, out, normalised))
                continue;

            if (takesNumber)
            {
                // The next argument is taken as the value even if it starts with "--", so
                // "--screenshots --json" sets the folder to "--json".
                if (! setNumber (arg, args[++i], out, error))
                    return false;
            }
            else if (arg == "--screenshots")
                out.screenshotFolder = args[++i];
            else if (arg == "--switch")
                switches.push_back (args[++i]);
            else if (arg == "--set-before-restore")
                beforeRestore.push_back (args[++i]);
            else if (arg == "--load")
                out.loadFile = args[++i];
            else if (arg == "--restore-file")
            {
                // --restore-file implies a restore while open, so the dependency checks below pass
                // with it alone.
                out.restoreFile = args[++i];
                out.restoreWhileOpen = true;
            }
            else if (arg == "--probe")
            {
                PixelProbe probe;

                if (! parseProbe (args[++i], probe))
                {
                    // i has already been advanced, so args[i] is the rejected value, not the
                    // option.
                    error = "--probe: expected X,Y in the editor's pixels, got '" + args[i] + "'";
                    return false;
                }

                out.probes.push_back (probe);
            }
            else if (arg.compare (0, 2, "--") == 0)
            {
                // This branch comes after every known option, so any other text starting with "--"
                // is refused rather than taken as a bundle or assignment.
                error = "unknown option '" + arg + "' for editor";
                return false;
            }
            else if (out.bundlePath.empty() && arg.find ('=') == std::string::npos)
                out.bundlePath = arg;
            else
                assignments.push_back (arg);
        }

        // The bundle is checked before the dependency checks, so a missing path is the error
        // reported even when other rules are also broken.
        if (out.bundlePath.empty())
        {
            error = "editor needs the path of a VST3 bundle";
            return false;
        }

        // --set-before-restore, --hand-back and --settle-before-restore only act around a restore
        // while the window is open, set by --restore or --restore-file.
        if (! beforeRestore.empty() && ! out.restoreWhileOpen)
        {
            error = "--set-before-restore needs --restore or --restore-file";
            return false;
        }

        if (out.handBack && ! out.restoreWhileOpen)
        {
            error = "--hand-back needs --restore or --restore-file";
            return false;
        }

        if (out.settleBeforeRestore && ! out.restoreWhileOpen)
        {
            error = "--settle-before-restore needs --restore or --restore-file";
            return false;
        }

        // Each pair maps a collected list to its field. Lists are parsed in this order and texts
        // in command-line order, and the first failing text returns parseAssignment's error,
        // leaving out partly filled.
        for (auto [texts, target] :
             { std::pair { &assignments, &out.assignments }, std::pair { &switches, &out.switches },
               std::pair { &beforeRestore, &out.setBeforeRestore } })
            for (const auto& text : *texts)
            {
                Assignment a;

                if (! parseAssignment (text, normalised, a, error))
                    return false;

                target->push_back (a);
            }

        return true;
    }

    // The help text for the editor command, returned as one string.
    std::string editorUsage()
    {
        return "sonarith-host editor <bundle.vst3> [ID=VALUE ...] [options]\n"
               "  Opens the plug-in's editor in a window as a host does (needs an X display),\n"
               "  photographs it, applies each --switch in turn as a host parameter change and\n"
               "  photographs the window again once it has settled (and has shown OpenGL frames\n"
               "  drawn after that, if it draws any), then closes it. Reports how long the first\n"
               "  OpenGL frame took after the window showed.\n"
               "    --load F          apply F (a component state as 'state --save' writes it)\n"
               "                      before anything else, as a DAW reopening a session\n"
               "    ID=VALUE          set before the window opens\n"
               "    --switch ID=VALUE change while the window is open (repeatable, in order);\n"
               "                      e.g. --switch regularSize=1 --switch HiResSize=1 goes to\n"
               "                      QEV Sonarith's high-resolution size and back\n"
               "    --screenshots DIR write editor-0-open.png, editor-1-<switch>.png, ... there\n"
               "    --probe X,Y       report the colour at this editor pixel in every screenshot\n"
               "    --settle-ms MS    pause MS after opening and each switch (default 500), then\n"
               "                      wait until the window's size holds still over ten frames\n"
               "                      and runs of the plug-in's messages\n"
               "    --normalised      every VALUE is the host's 0..1 form\n"
               "    --no-probe        create the view without asking hasEditor() first (a JUCE host's\n"
               "                      hasEditor() makes a view and drops it again)\n"
               "    --random-writes   while the window is open, a thread sets every parameter to a\n"
               "                      random value every 10 ms, as the validator's editor tests do,\n"
               "                      never a round ahead of the host's message thread\n"
               "    --restore         while the window is open, restore the state saved before it\n"
               "                      opened, on the message thread\n"
               "    --restore-file F  while the window is open, apply F (a component state as\n"
               "                      'state --save' writes it) instead, on the message thread\n"
               "    --set-before-restore ID=VALUE  set this (repeatable, in order) as a host change on\n"
               "                      the message thread just before that restore, running no\n"
               "                      messages between the changes and the restore\n"
               "    --settle-before-restore  run the host's messages after those changes until the\n"
               "                      window has settled (the plug-in has done what it does about\n"
               "                      them), then restore\n"
               "    --hand-back       hold the audio from just before those changes (or the restore)\n"
               "                      until the restore has run, recording the edits the plug-in\n"
               "                      reports meanwhile; the first process call after the restore\n"
               "                      carries them (then JUCE's hosting passes on its own queue),\n"
               "                      as a host under load forwards a plug-in's edits too late\n"
               "    --report-state    report the saved parameters before and after opening (and,\n"
               "                      with a restore, once the window has settled after it)\n"
               "    --attach-delay-ms MS  wait MS between making the view and attaching it, running\n"
               "                      no messages, as a busy host does\n"
               "    --cycles N        then open and close the window N more times, each with a size,\n"
               "                      boosts, probe, writes and restore drawn from --seed\n"
               "    --seed N          seed of the random values and the cycles (default 1)\n"
               "    --json            machine-readable output\n"
               "  The command fails when the plug-in logs a JUCE assertion, or moves or resizes\n"
               "  its view from a thread other than the host's.\n";
    }

} // namespace sonarith::host
