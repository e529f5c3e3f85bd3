#include "EditorOptions.h"

namespace sonarith::host
{

    namespace
    {

        bool parseProbe (const std::string& text, PixelProbe& out)
        {
            const auto comma = text.find (',');
            std::int64_t x = 0, y = 0;

            if (comma == std::string::npos || ! parseInteger (text.substr (0, comma), x)
                || ! parseInteger (text.substr (comma + 1), y) || x < 0 || y < 0 || x > 100000 || y > 100000)
                return false;

            out = { (int) x, (int) y };
            return true;
        }

    } // namespace

    bool parseEditorCommandLine (const std::vector<std::string>& args, EditorOptions& out, std::string& error)
    {
        out = EditorOptions {};
        bool normalised = false;
        std::vector<std::string> assignments, switches;

        for (size_t i = 0; i < args.size(); ++i)
        {
            const std::string& arg = args[i];
            const bool takesValue
                    = arg == "--screenshots" || arg == "--probe" || arg == "--switch" || arg == "--settle-ms";

            if (takesValue && i + 1 >= args.size())
            {
                error = arg + " needs a value";
                return false;
            }

            if (arg == "--json")
                out.json = true;
            else if (arg == "--normalised")
                normalised = true;
            else if (arg == "--screenshots")
                out.screenshotFolder = args[++i];
            else if (arg == "--switch")
                switches.push_back (args[++i]);
            else if (arg == "--probe")
            {
                PixelProbe probe;

                if (! parseProbe (args[++i], probe))
                {
                    error = "--probe: expected X,Y in the editor's pixels, got '" + args[i] + "'";
                    return false;
                }

                out.probes.push_back (probe);
            }
            else if (arg == "--settle-ms")
            {
                std::int64_t ms = 0;

                if (! parseInteger (args[++i], ms) || ms < 0 || ms > 60000)
                {
                    error = "--settle-ms: expected milliseconds (0..60000), got '" + args[i] + "'";
                    return false;
                }

                out.settleMs = (int) ms;
            }
            else if (arg.compare (0, 2, "--") == 0)
            {
                error = "unknown option '" + arg + "' for editor";
                return false;
            }
            else if (out.bundlePath.empty() && arg.find ('=') == std::string::npos)
                out.bundlePath = arg;
            else
                assignments.push_back (arg);
        }

        if (out.bundlePath.empty())
        {
            error = "editor needs the path of a VST3 bundle";
            return false;
        }

        for (auto [texts, target] :
             { std::pair { &assignments, &out.assignments }, std::pair { &switches, &out.switches } })
            for (const auto& text : *texts)
            {
                Assignment a;

                if (! parseAssignment (text, normalised, a, error))
                    return false;

                target->push_back (a);
            }

        return true;
    }

    std::string editorUsage()
    {
        return "sonarith-host editor <bundle.vst3> [ID=VALUE ...] [options]\n"
               "  Opens the plug-in's editor in a window as a host does (needs an X display),\n"
               "  photographs it, applies each --switch in turn as a host parameter change and\n"
               "  photographs the window again once it has settled (and has shown OpenGL frames\n"
               "  drawn after that, if it draws any), then closes it. Reports how long the first\n"
               "  OpenGL frame took after the window showed.\n"
               "    ID=VALUE          set before the window opens\n"
               "    --switch ID=VALUE change while the window is open (repeatable, in order);\n"
               "                      e.g. --switch regularSize=1 --switch HiResSize=1 goes to\n"
               "                      QEV Sonarith's high-resolution size and back\n"
               "    --screenshots DIR write editor-0-open.png, editor-1-<switch>.png, ... there\n"
               "    --probe X,Y       report the colour at this editor pixel in every screenshot\n"
               "    --settle-ms MS    wait at least MS after opening and each switch (default 500)\n"
               "    --normalised      every VALUE is the host's 0..1 form\n"
               "    --json            machine-readable output\n";
    }

} // namespace sonarith::host
