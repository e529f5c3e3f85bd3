/*
 * Parses the arguments of the extremes command into ExtremesOptions: one bundle, the values to
 * send, the parameters to limit to, the route(s) and two flags. Values accept the non-finite words
 * through parseRawNormalised, and when --values is absent the default list is parsed with the same
 * function after the loop. Any unknown "--" option or a second bundle ends the parse with a
 * one-line error.
 */
#include "ExtremesOptions.h"

#include "CommandLine.h"

#include <limits>

namespace sonarith::host
{

    // Only these exact lowercase words give non-finite values. Any other text, such as "NaN" or
    // "Inf", is left to parseFiniteDouble.
    bool parseRawNormalised (const std::string& text, double& out)
    {
        if (text == "nan")
            out = std::numeric_limits<double>::quiet_NaN();
        else if (text == "inf" || text == "+inf")
            out = std::numeric_limits<double>::infinity();
        else if (text == "-inf")
            out = -std::numeric_limits<double>::infinity();
        else
            return parseFiniteDouble (text, out);

        return true;
    }

    bool parseExtremesCommandLine (const std::vector<std::string>& args, ExtremesOptions& out, std::string& error)
    {
        out = ExtremesOptions {};
        // This records whether --values appeared, so the default list is only filled in when it
        // did not.
        bool valuesGiven = false;

        for (size_t i = 0; i < args.size(); ++i)
        {
            const std::string& arg = args[i];
            // Every option that reads args[++i] below is listed here, so a trailing one fails
            // before reading past the end.
            const bool takesValue = arg == "--values" || arg == "--only" || arg == "--via";

            if (takesValue && i + 1 >= args.size())
            {
                error = arg + " needs a value";
                return false;
            }

            if (arg == "--json")
                out.json = true;
            else if (arg == "--window")
                out.window = true;
            else if (arg == "--values")
            {
                // parseRawNormalised reads each comma-separated item, so "nan,0.25,-inf" gives
                // NaN, 0.25 and minus infinity.
                if (! parseCommaList (args[++i], out.values, parseRawNormalised))
                {
                    error = "--values: expected numbers, nan, inf or -inf separated by commas, got '" + args[i] + "'";
                    return false;
                }

                valuesGiven = true;
            }
            else if (arg == "--only")
            {
                // An empty item is refused, so a list with an empty entry fails instead of naming
                // a parameter "".
                const auto readName = [] (const std::string& item, std::string& name)
                {
                    name = item;
                    return ! item.empty();
                };

                if (! parseCommaList (args[++i], out.parameters, readName))
                {
                    error = "--only: expected parameters separated by commas, got '" + args[i] + "'";
                    return false;
                }
            }
            else if (arg == "--via")
            {
                const auto& via = args[++i];
                // One word sets both route flags, so a later --via replaces an earlier one rather
                // than adding to it. For example, "both" sets both and "process" clears the
                // controller route.
                out.throughController = via == "controller" || via == "both";
                out.throughProcess = via == "process" || via == "both";

                // A word that matches none of the three leaves both flags false, which is the sign
                // of a bad value.
                if (! out.throughController && ! out.throughProcess)
                {
                    error = "--via: expected controller, process or both, got '" + via + "'";
                    return false;
                }
            }
            else if (arg.compare (0, 2, "--") == 0)
            {
                error = "unknown option '" + arg + "' for extremes";
                return false;
            }
            else if (out.bundlePath.empty())
                out.bundlePath = arg;
            else
            {
                error = "extremes takes one bundle, got '" + arg + "' as well";
                return false;
            }
        }

        if (out.bundlePath.empty())
        {
            error = "extremes needs the path of a VST3 bundle";
            return false;
        }

        // The default list is fixed text that parseRawNormalised accepts, so the result of this
        // call is not checked.
        if (! valuesGiven)
            parseCommaList (std::string ("nan,inf,-inf,-0.5,1.5"), out.values, parseRawNormalised);

        return true;
    }

    // The help text for the extremes command, returned as one string.
    std::string extremesUsage()
    {
        return "sonarith-host extremes <bundle.vst3> [options]\n"
               "  Sends every parameter values a careless or hostile host may send, unclamped:\n"
               "  first through the plug-in's edit controller (setParamNormalized), then as a\n"
               "  parameter change of a process call. Before each value the parameter is set to\n"
               "  0.5 the same way (before NaN, to the end further from its default). Reports\n"
               "  what the plug-in then holds (kept for a value that is not a number, the end\n"
               "  of its range for one outside 0..1), what the edit controller hands back and\n"
               "  the text it gives for the value sent, whether the audio that follows stays\n"
               "  finite and how long the plug-in's message thread takes to come to rest (at\n"
               "  most 30 s). Exit status 1 when any case fails or the plug-in logged a JUCE\n"
               "  assertion.\n"
               "    --values LIST     normalised values to send (default nan,inf,-inf,-0.5,1.5)\n"
               "    --only ID,...     these parameters only (default every one, the bypass too)\n"
               "    --via PATH        controller, process or both (default both)\n"
               "    --window          keep the plug-in's window open throughout (needs an X display)\n"
               "    --json            machine-readable output\n";
    }

} // namespace sonarith::host
