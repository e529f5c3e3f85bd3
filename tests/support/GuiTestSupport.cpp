/*
 * Implements the helpers declared in GuiTestSupport.h. pump forwards to runMessageLoop, and
 * saveScreenshot writes a PNG into a folder named after the test program. installUrlRecorder
 * replaces the launcher with one that appends addresses to a mutex-guarded list, which
 * launchedUrls copies out. The pixel probes all compare through channelDistance, and
 * PointerOwnership moves the pointer to one fixed spot when it is built and when it is destroyed.
 */
#include "tests/support/GuiTestSupport.h"

#include "editor/UrlLauncher.h"
#include "tests/support/MessageLoop.h"

#include <map>
#include <mutex>

namespace qev::test
{
    namespace
    {
        // Every read or write of addresses takes lock.
        struct UrlLog
        {
            std::mutex lock;
            juce::StringArray addresses;
        };

        UrlLog& urlLog()
        {
            // A function-local static, built on first use; its initialisation is thread-safe in
            // C++11 and later.
            static UrlLog log;
            return log;
        }

        // toDisplayString (true) includes alpha, giving eight hex digits.
        juce::String describe (juce::Colour c) { return "0x" + c.toDisplayString (true); }
    }

    void pump (int milliseconds) { qev::test::runMessageLoop (milliseconds); }

    juce::File saveScreenshot (const juce::Image& image, const juce::String& name)
    {
        const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        const auto folder
                = juce::File (SONARITH_SCREENSHOT_FOLDER).getChildFile (program.getFileNameWithoutExtension());
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".png");
        // Deleted first because JUCE's FileOutputStream writes after any existing content, which
        // would leave an older image in front.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        // Recorded as a non-fatal failure; the file is returned either way.
        if (! out.openedOk() || ! png.writeImageToStream (image, out))
            ADD_FAILURE() << "could not write " << file.getFullPathName();
        return file;
    }

    juce::StringArray launchedUrls()
    {
        auto& log = urlLog();
        std::lock_guard<std::mutex> guard (log.lock);
        // Returned as a copy made under the lock.
        return log.addresses;
    }

    void installUrlRecorder()
    {
        qev::urls::setLauncher (
                [] (const juce::URL& address)
                {
                    auto& log = urlLog();
                    std::lock_guard<std::mutex> guard (log.lock);
                    log.addresses.add (address.toString (true));
                });
    }

    int channelDistance (juce::Colour a, juce::Colour b) noexcept
    {
        auto d = [] (juce::uint8 p, juce::uint8 q) { return std::abs ((int) p - (int) q); };
        // Example: 0xff102030 against 0xff182a30 differs by 8, 10, 0 and 0 across the channels, so
        // the distance is 10.
        return std::max ({ d (a.getRed(), b.getRed()), d (a.getGreen(), b.getGreen()), d (a.getBlue(), b.getBlue()),
                           d (a.getAlpha(), b.getAlpha()) });
    }

    ::testing::AssertionResult pixelNear (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance)
    {
        // An invalid image has width 0, so any coordinates fall into this branch.
        if (! image.isValid() || x < 0 || y < 0 || x >= image.getWidth() || y >= image.getHeight())
            return ::testing::AssertionFailure() << "(" << x << "," << y << ") lies outside the " << image.getWidth()
                                                 << "x" << image.getHeight() << " image";
        const auto actual = image.getPixelAt (x, y);
        if (channelDistance (actual, expected) <= tolerance)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << describe (actual)
                                             << ", expected " << describe (expected) << " within " << tolerance;
    }

    juce::Colour dominantColour (const juce::Image& image, juce::Rectangle<int> area)
    {
        // Keyed by exact packed ARGB, so colours differing by one step are counted apart.
        std::map<juce::uint32, int> counts;
        const auto clipped = area.getIntersection (image.getBounds());
        for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
            for (int x = clipped.getX(); x < clipped.getRight(); ++x)
                ++counts[image.getPixelAt (x, y).getARGB()];

        juce::uint32 best = 0;
        int bestCount = 0;
        // The map iterates in ascending ARGB order and only a strictly larger count replaces best,
        // so on a tie the smallest ARGB value wins. An area that misses the image returns Colour
        // (0), transparent black.
        for (const auto& [argb, count] : counts)
        {
            if (count > bestCount)
            {
                best = argb;
                bestCount = count;
            }
        }

        return juce::Colour (best);
    }

    ::testing::AssertionResult pixelNearAround (const juce::Image& image, int x, int y, juce::Colour expected,
                                                int tolerance)
    {
        juce::String seen;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                // Neighbours outside the image are skipped rather than failing the probe.
                const int px = x + dx, py = y + dy;
                if (px < 0 || py < 0 || px >= image.getWidth() || py >= image.getHeight())
                    continue;
                const auto actual = image.getPixelAt (px, py);
                if (channelDistance (actual, expected) <= tolerance)
                    return ::testing::AssertionSuccess();
                // The failure message lists every pixel examined, row by row.
                seen << " " << describe (actual);
            }
        return ::testing::AssertionFailure() << "no pixel around (" << x << "," << y << ") is near "
                                             << describe (expected) << " within " << tolerance << "; seen:" << seen;
    }

    namespace
    {
        void parkPointer() { juce::Desktop::setMousePosition ({ 1915, 5 }); }
    }

    // The same spot is used on entry and exit, so a test leaves the pointer where it found it.
    PointerOwnership::PointerOwnership() { parkPointer(); }

    PointerOwnership::~PointerOwnership() { parkPointer(); }
}
