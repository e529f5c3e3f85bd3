/*
 * Runs the artwork generator, whose path the build supplies as SONARITH_ARTGEN, as a child process
 * writing into throw-away folders, then checks what it wrote. Two runs must produce byte-identical
 * file trees, and each picture in the artwork table must match the bytes the plug-in embeds. The
 * generated source file and the page images must be present. A missing or unusable folder must
 * give a non-zero exit and a prefixed message. ScratchFolder gives every run its own empty
 * temporary folder and deletes it when the test ends.
 */
#include "editor/Artwork.h"
#include "tests/support/GuiTestSupport.h"

// The generator as the build runs it: the same bytes on every run, the same
// bytes the plug-in embeds, and every page a person looks at.

namespace
{
    /** A fresh folder under the temporary folder, removed afterwards. */
    struct ScratchFolder
    {
        // With false, the name gets a number added when the folder already exists, so two
        // ScratchFolders in one test never share a folder.
        ScratchFolder()
            : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("sonarith_artgen_run", "", false))
        {
            folder.createDirectory();
        }

        // Deleting in the destructor also cleans up after a failed ASSERT, which leaves the test
        // early.
        ~ScratchFolder() { folder.deleteRecursively(); }

        juce::File folder;
    };

    /** Runs the generator into the folder; the exit code, or -1. */
    int runGenerator (const juce::File& folder, juce::String& output)
    {
        juce::ChildProcess process;
        // The program path and then the output folder; -1 if the process cannot start.
        if (! process.start (juce::StringArray { SONARITH_ARTGEN, folder.getFullPathName() }))
            return -1;

        // Reads the output before waiting, so the caller can print it when a run fails.
        output = process.readAllProcessOutput();
        // Gives up after 120 seconds and returns -1, the same as a failed start.
        if (! process.waitForProcessToFinish (120000))
            return -1;

        return (int) process.getExitCode();
    }

    juce::Array<juce::File> filesBelow (const juce::File& folder)
    {
        // Recursive and sorted, so both runs list their files in the same order and can be
        // compared pairwise by index.
        auto files = folder.findChildFiles (juce::File::findFiles, true);
        files.sort();
        return files;
    }

    TEST (ArtgenRun, TwoRunsWriteTheSameBytes)
    {
        ScratchFolder first, second;
        juce::String output;
        ASSERT_EQ (runGenerator (first.folder, output), 0) << output;
        // Only the first run is checked for framework assertion text in its output.
        EXPECT_FALSE (output.contains ("JUCE Assertion")) << output;
        ASSERT_EQ (runGenerator (second.folder, output), 0) << output;

        const auto firstFiles = filesBelow (first.folder);
        const auto secondFiles = filesBelow (second.folder);
        ASSERT_EQ (firstFiles.size(), secondFiles.size());
        for (int i = 0; i < firstFiles.size(); ++i)
        {
            const auto name = firstFiles[i].getRelativePathFrom (first.folder);
            // Equal relative paths at each index mean both trees hold the same files, not just the
            // same count.
            ASSERT_EQ (name, secondFiles[i].getRelativePathFrom (second.folder));
            juce::MemoryBlock a, b;
            ASSERT_TRUE (firstFiles[i].loadFileAsData (a) && secondFiles[i].loadFileAsData (b));
            // EXPECT rather than ASSERT, so every differing file is reported in one run.
            EXPECT_TRUE (a == b) << name << " differs between two runs";
        }
    }

    TEST (ArtgenRun, WritesEveryPictureTheSourceAndThePagesForAPerson)
    {
        ScratchFolder run;
        juce::String output;
        ASSERT_EQ (runGenerator (run.folder, output), 0) << output;

        // The plug-in embeds exactly what the generator draws.
        for (const auto& picture : qev::artwork::pictures)
        {
            // Each picture is expected at png/<symbol>.png.
            const auto file = run.folder.getChildFile ("png").getChildFile (juce::String (picture.symbol) + ".png");
            juce::MemoryBlock written;
            ASSERT_TRUE (file.loadFileAsData (written)) << picture.symbol;
            const auto embedded = qev::artwork::embeddedData (picture);
            // Compares size and bytes against the embedded copy.
            EXPECT_TRUE (written.matches (embedded.bytes, (size_t) embedded.size)) << picture.symbol;
        }

        // The generated source file must define this size symbol.
        EXPECT_TRUE (run.folder.getChildFile ("SonarithImages.cpp")
                             .loadFileAsString()
                             .contains ("temp_binary_data_179Size"));

        const char* pages[]
                = { "contact_sheet.png", "window_regular_cartesian_size.png", "window_regular_motion_hrtf.png",
                    "window_high_resolution_cartesian_size.png", "window_high_resolution_motion_hrtf.png" };
        for (const auto* page : pages)
        {
            const auto image = juce::ImageFileFormat::loadFrom (run.folder.getChildFile (page));
            EXPECT_TRUE (image.isValid()) << page;
        }

        const auto window
                = juce::ImageFileFormat::loadFrom (run.folder.getChildFile ("window_high_resolution_motion_hrtf.png"));
        // The page has this fixed pixel size, which pins the high-resolution window's layout.
        EXPECT_EQ (window.getWidth(), 1727);
        EXPECT_EQ (window.getHeight(), 936);
    }

    TEST (ArtgenRun, RefusesAMissingOrUnwritableFolder)
    {
        // With only the program path and no folder argument, the generator must end within the
        // shared patience and return non-zero.
        juce::ChildProcess noArguments;
        ASSERT_TRUE (noArguments.start (juce::StringArray { SONARITH_ARTGEN }));
        ASSERT_TRUE (noArguments.waitForProcessToFinish ((int) (qev::test::patienceSeconds * 1000)))
                << "the generator never ended";
        EXPECT_NE (noArguments.getExitCode(), 0u);

        ScratchFolder run;
        const auto file = run.folder.getChildFile ("a file");
        // A plain file stands where a folder is expected; the run must fail and print a message
        // with the generator's prefix.
        ASSERT_TRUE (file.replaceWithText ("not a folder"));
        juce::String output;
        EXPECT_NE (runGenerator (file, output), 0);
        EXPECT_TRUE (output.contains ("sonarith-artgen:")) << output;
    }
}
