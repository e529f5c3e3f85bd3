// The host's extremes command, which runs before the shared command line: with
// --window it must prepare the X connection before JUCE starts.
#pragma once

#include <string>
#include <vector>

namespace sonarith::host
{

    class Output;

    // `args` are the arguments after "extremes".
    int runExtremesCommand (const std::vector<std::string>& args, Output& out);

} // namespace sonarith::host
