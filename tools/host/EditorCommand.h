// The host's editor command, which runs before the shared command line:
// it must prepare the X connection before JUCE starts.
#pragma once

#include <string>
#include <vector>

namespace sonarith::host
{

    class Output;

    // `args` are the arguments after "editor".
    int runEditorCommand (const std::vector<std::string>& args, Output& out);

} // namespace sonarith::host
