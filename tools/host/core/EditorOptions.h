// Command line of the host's editor command: the plug-in's window opened as a
// host opens it, photographed after each parameter switch, then closed.
// Plain C++ so that it is tested without a plug-in or a display.
#pragma once

#include "CommandLine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sonarith::host
{

    struct PixelProbe
    {
        int x = 0, y = 0; // in the editor's own pixels
    };

    struct EditorOptions
    {
        std::string bundlePath;
        std::string loadFile;                // a component state ("state --save") applied before the assignments
        std::vector<Assignment> assignments; // set before the window opens
        std::vector<Assignment> switches;    // set one after another while it is open
        std::string screenshotFolder;        // empty: no files written
        std::vector<PixelProbe> probes;      // read from every screenshot
        int settleMs = 500;                  // shortest wait after opening and after each switch
        bool json = false;

        // How a Linux host opens the window, and what it does meanwhile.
        bool probeFirst = true;        // ask hasEditor() first (it makes and drops a view)
        bool randomWrites = false;     // a thread writes random values to every parameter every 10 ms while open
        bool restoreWhileOpen = false; // the state saved before opening is restored on the message thread
        std::string restoreFile;       // restored instead while open: a component state ("state --save")
        bool reportState = false;      // the saved parameters before and after opening
        int attachDelayMs = 0;         // the host's pause between making the view and attaching it
        int cycles = 0;                // further open/close cycles, drawn from `seed` (EditorCycles.h)
        std::uint32_t seed = 1;

        // Host changes made just before the restore while open, with no
        // message run between them and the restore.
        std::vector<Assignment> setBeforeRestore;

        // After those changes the host runs its messages until the window
        // has settled (as after a switch), so that the plug-in has done what
        // it does about them, and only then restores.
        bool settleBeforeRestore = false;

        // The audio is held from just before those changes (or the restore)
        // until the restore has run; the plug-in's edits made meanwhile reach
        // its processor with the first process call after the restore.
        bool handBack = false;
    };

    // Parses the arguments after "editor". Returns false with a one-line
    // message in `error` when the command line is wrong.
    bool parseEditorCommandLine (const std::vector<std::string>& args, EditorOptions& out, std::string& error);

    std::string editorUsage();

} // namespace sonarith::host
