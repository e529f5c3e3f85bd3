// sonarith-host: a headless VST3 host for tests and people.
#include "EditorCommand.h"
#include "ExtremesCommand.h"
#include "HostCommands.h"
#include "core/EditorOptions.h"
#include "core/ExtremesOptions.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace
{

    // Loads the bundle every command but help and version works on, then runs
    // the command; the loader is gone before the caller runs the last messages.
    int runOnBundle (const sonarith::host::ParsedCommand& command, sonarith::host::Output& out)
    {
        using namespace sonarith::host;

        PluginLoader loader;
        juce::String error;

        if (! loader.load (command.bundlePath, error))
            return reportError (error.toStdString());

        switch (command.command)
        {
                // clang-format off
        case Command::info:   return runInfo (command, loader, out);
        case Command::render: return runRender (command, loader, out);
        case Command::state:  return runState (command, loader, out);
        case Command::help:
        case Command::version: break;
                // clang-format on
        }

        return exitFailure;
    }

} // namespace

int main (int argc, char* argv[])
{
    using namespace sonarith::host;

    // Reports go to the real standard output; descriptor 1 then points at
    // standard error so that whatever the plug-in prints cannot mix with them.
    const int reportFd = dup (STDOUT_FILENO);
    std::FILE* reportStream = reportFd >= 0 ? fdopen (reportFd, "w") : nullptr;

    if (reportStream == nullptr)
    {
        std::cerr << "sonarith-host: error: cannot duplicate standard output" << std::endl;
        return exitFailure;
    }

    std::fflush (stdout);
    dup2 (STDERR_FILENO, STDOUT_FILENO);
    Output out (reportStream);

    if (argc < 2)
    {
        std::cerr << usageText();
        return exitUsage;
    }

    std::vector<std::string> args (argv + 1, argv + argc);

    // The editor command prepares X before JUCE starts, so it runs apart.
    if (args[0] == "editor" || (args.size() == 2 && args[0] == "help" && args[1] == "editor"))
    {
        const int result = args[0] == "editor" ? runEditorCommand ({ args.begin() + 1, args.end() }, out)
                                               : (out.write (editorUsage()), exitOk);
        std::fclose (reportStream);
        return result;
    }

    // So does the extremes command, which may open the window.
    if (args[0] == "extremes" || (args.size() == 2 && args[0] == "help" && args[1] == "extremes"))
    {
        const int result = args[0] == "extremes" ? runExtremesCommand ({ args.begin() + 1, args.end() }, out)
                                                 : (out.write (extremesUsage()), exitOk);
        std::fclose (reportStream);
        return result;
    }

    ParsedCommand command;
    std::string error;

    if (! parseCommandLine (args, command, error))
    {
        std::cerr << "sonarith-host: " << error << "\n\n"
                  << "Run 'sonarith-host help' for the commands and their options." << std::endl;
        return exitUsage;
    }

    switch (command.command)
    {
        case Command::help:
            out.write (command.helpTopic == Command::help ? usageText() : commandUsage (command.helpTopic));
            return exitOk;

        case Command::version:
            out.write ("sonarith-host " SONARITH_HOST_VERSION " (" + juce::SystemStats::getJUCEVersion().toStdString()
                       + ")\n");
            return exitOk;

        case Command::info:
        case Command::render:
        case Command::state: break;
    }

    const int result = runWithJuce ([&] { return runOnBundle (command, out); });
    std::fclose (reportStream);
    return result;
}
