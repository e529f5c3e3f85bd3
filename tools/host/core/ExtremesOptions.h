// Command line of the host's extremes command: every parameter sent values a
// careless or hostile host may send (not a number, infinities, values outside
// 0..1), unclamped, through the edit controller and through a process call.
// Plain C++ so that it is tested without a plug-in or a display.
#pragma once

#include <string>
#include <vector>

namespace sonarith::host
{

    struct ExtremesOptions
    {
        std::string bundlePath;
        std::vector<double> values;          // normalised, sent as they are
        std::vector<std::string> parameters; // empty: every parameter
        bool throughController = true;       // IEditController::setParamNormalized
        bool throughProcess = true;          // a parameter change in IAudioProcessor::process
        bool window = false;                 // the plug-in's window open throughout
        bool json = false;
    };

    // Parses the arguments after "extremes". Returns false with a one-line
    // message in `error` when the command line is wrong.
    bool parseExtremesCommandLine (const std::vector<std::string>& args, ExtremesOptions& out, std::string& error);

    // A normalised value as a host may send it: any number, "nan", "inf",
    // "+inf" or "-inf" (the whole text). False for anything else.
    bool parseRawNormalised (const std::string& text, double& out);

    std::string extremesUsage();

} // namespace sonarith::host
