// sonarith-artgen <output folder>
//
// Draws every picture of the window and writes, under the output folder:
//   SonarithImages.cpp   the PNG bytes as the BinaryData symbols (compiled into the plug-in)
//   png/<symbol>.png     each picture, for a person or a tool to look at
//   contact_sheet.png    all pictures on one page
//   window_*.png         the window of each size mode composed from its pictures
// The output is the same on every run.

#include "tools/artgen/ContactSheet.h"
#include "tools/artgen/EmbeddedSource.h"
#include "tools/artgen/PictureDrawing.h"

#include <juce_graphics/juce_graphics.h>

#include <iostream>

namespace
{
    using qev::artgen::DrawnPicture;

    bool encodePng (const juce::Image& image, juce::MemoryBlock& bytes)
    {
        juce::MemoryOutputStream stream (bytes, false);
        return juce::PNGImageFormat().writeImageToStream (image, stream);
    }

    bool writeFile (const juce::File& file, const void* data, size_t size)
    {
        return file.getParentDirectory().createDirectory() && file.replaceWithData (data, size);
    }

    bool writePng (const juce::File& file, const juce::Image& image)
    {
        juce::MemoryBlock bytes;
        return encodePng (image, bytes) && writeFile (file, bytes.getData(), bytes.getSize());
    }

    /** Opaque pictures are stored without an alpha channel, which also
        makes them opaque by construction once decoded. */
    juce::Image forStorage (const juce::Image& image, bool opaque)
    {
        return opaque ? image.convertedToFormat (juce::Image::RGB) : image;
    }

    /** Counts the framework's assertion messages: a picture drawn while one
        fired is not trusted. */
    class AssertionCounter : public juce::Logger
    {
    public:
        void logMessage (const juce::String& message) override
        {
            std::cerr << message << std::endl;
            if (message.contains ("JUCE Assertion failure"))
                ++count;
        }

        int count = 0;
    };

    int fail (const juce::String& message)
    {
        std::cerr << "sonarith-artgen: " << message << std::endl;
        return 1;
    }

    /** Draws, checks and writes every picture and page; 0 on success. */
    int drawEverything (const char* outputFolder)
    {
        const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (outputFolder);
        if (! folder.createDirectory())
            return fail ("cannot create " + folder.getFullPathName());

        std::vector<DrawnPicture> drawn;
        qev::artgen::EmbeddedSource source;

        for (const auto& picture : qev::artwork::pictures)
        {
            const auto image
                    = forStorage (qev::artgen::drawPicture (picture), qev::artwork::isBackground (picture.subject));
            if (image.getWidth() != picture.size.width || image.getHeight() != picture.size.height)
                return fail (juce::String (picture.symbol) + " was drawn at the wrong size");

            juce::MemoryBlock png;
            if (! encodePng (image, png))
                return fail ("cannot encode " + juce::String (picture.symbol));

            const auto file = folder.getChildFile ("png").getChildFile (juce::String (picture.symbol) + ".png");
            if (! writeFile (file, png.getData(), png.getSize()))
                return fail ("cannot write " + file.getFullPathName());

            source.add (picture.symbol, png);
            drawn.push_back ({ &picture, image });
        }

        const auto text = source.text();
        const auto sourceFile = folder.getChildFile ("SonarithImages.cpp");
        if (! writeFile (sourceFile, text.data(), text.size()))
            return fail ("cannot write " + sourceFile.getFullPathName());

        if (! writePng (folder.getChildFile ("contact_sheet.png"), qev::artgen::makeContactSheet (drawn)))
            return fail ("cannot write the contact sheet in " + folder.getFullPathName());

        using qev::layout::SizeMode;
        for (auto mode : { SizeMode::regular, SizeMode::highResolution })
        {
            for (bool motionAndHrtf : { false, true })
            {
                const auto name = juce::String ("window_") + (mode == SizeMode::regular ? "regular" : "high_resolution")
                        + (motionAndHrtf ? "_motion_hrtf.png" : "_cartesian_size.png");
                if (! writePng (folder.getChildFile (name), qev::artgen::composeWindow (drawn, mode, motionAndHrtf)))
                    return fail ("cannot write " + name);
            }
        }

        return 0;
    }
}

int main (int argc, char* argv[])
{
    if (argc != 2)
        return fail ("usage: sonarith-artgen <output folder>");

    juce::ScopedJuceInitialiser_GUI juce; // fonts and the image types need the framework running
    AssertionCounter assertions;
    juce::Logger::setCurrentLogger (&assertions);
    const auto result = drawEverything (argv[1]);
    juce::Logger::setCurrentLogger (nullptr);

    if (result == 0 && assertions.count > 0)
        return fail (juce::String (assertions.count) + " framework assertion(s) while drawing");

    return result;
}
