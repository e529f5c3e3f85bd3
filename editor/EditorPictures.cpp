/*
 * Supplies the window's pictures as generated placeholders: image() looks a number up in one fixed
 * table and named() looks a string up in another, and each entry found gives a size and a role.
 * cached() returns the picture from JUCE's ImageCache under a key built from the number, or from
 * the name's 64-bit hash. It draws the picture with draw() only when the cache holds nothing under
 * that key. A number or name missing from its table yields an invalid image and leaves the cache
 * untouched. Both tables are function-local statics that are built on first use and never changed
 * afterwards.
 */
#include "editor/EditorPictures.h"

#include <map>

namespace qev::pictures
{
    namespace
    {
        // Chooses how a placeholder is painted: a background gets a framed rounded panel, and each
        // of the three button states gets a flat fill of its own colour.
        enum class Role { background, normal, over, down };

        struct Placeholder
        {
            int width, height;
            Role role;
        };

        juce::Image draw (const Placeholder& p)
        {
            // The image is ARGB with its pixels cleared, and every role below fills the whole area
            // before drawing on it.
            juce::Image picture (juce::Image::ARGB, p.width, p.height, true);
            juce::Graphics g (picture);
            const auto area = picture.getBounds().toFloat();
            switch (p.role)
            {
                case Role::background:
                    g.fillAll (juce::Colour (0xff17181c));
                    g.setColour (juce::Colour (0xff202125));
                    // The panel is inset by 2 pixels with 6-pixel corners. The outline is inset by
                    // 2.5 so that its 1-pixel stroke, which is centred on the path, lands on whole
                    // pixels just inside the panel's edge.
                    g.fillRoundedRectangle (area.reduced (2.0f), 6.0f);
                    g.setColour (juce::Colour (0xff1d4ebf));
                    g.drawRoundedRectangle (area.reduced (2.5f), 6.0f, 1.0f);
                    break;
                case Role::normal: g.fillAll (juce::Colour (0xff111214)); break;
                case Role::over:   g.fillAll (juce::Colour (0xff3a3b40)); break;
                case Role::down:   g.fillAll (juce::Colour (0xff1d4ebf)); break;
            }
            // Button states also get a 1-pixel frame along the picture's edge; backgrounds keep
            // only their rounded outline.
            if (p.role != Role::background)
            {
                g.setColour (juce::Colour (0xff5a5b60));
                g.drawRect (picture.getBounds());
            }
            return picture;
        }

        // Returns the picture stored under key, drawing and storing it on a miss. The null check
        // runs first, so an unknown number or name never draws anything or adds to the cache. If
        // the cache has dropped an image, the next call redraws the same picture under the same
        // key.
        juce::Image cached (juce::int64 key, const Placeholder* p)
        {
            if (p == nullptr)
                return {};
            auto picture = juce::ImageCache::getFromHashCode (key);
            if (! picture.isValid())
            {
                picture = draw (*p);
                // Later calls find this image under the same key and share its pixel data instead
                // of drawing it again.
                juce::ImageCache::addImageToCache (picture, key);
            }
            return picture;
        }

        // Maps numbers to pictures; a number missing here makes image() return an invalid image.
        // Keys must be unique: when this initializer list repeats a key, std::map keeps only the
        // first entry and silently drops the later one.
        const std::map<int, Placeholder>& numbered()
        {
            using R = Role;
            static const std::map<int, Placeholder> table {
                { 3, { 1150, 624, R::background } }, { 73, { 1727, 936, R::background } },
                { 4, { 1150, 24, R::background } },  { 82, { 1727, 36, R::background } },
                { 5, { 120, 24, R::normal } },       { 126, { 180, 36, R::normal } },
                { 7, { 24, 24, R::normal } },        { 108, { 36, 36, R::normal } },
                { 9, { 360, 258, R::background } },  { 118, { 529, 384, R::background } },
                { 14, { 165, 538, R::background } }, { 120, { 240, 803, R::background } },
                // Upper tabs.
                { 58, { 107, 30, R::normal } }, { 74, { 107, 30, R::over } }, { 75, { 107, 30, R::down } },
                { 59, { 107, 30, R::normal } }, { 71, { 107, 30, R::over } }, { 72, { 107, 30, R::down } },
                { 53, { 107, 30, R::normal } }, { 69, { 107, 30, R::over } }, { 70, { 107, 30, R::down } },
                { 144, { 161, 46, R::normal } }, { 145, { 161, 46, R::over } }, { 146, { 161, 46, R::down } },
                { 88, { 161, 46, R::normal } }, { 89, { 161, 46, R::over } }, { 90, { 161, 46, R::down } },
                { 123, { 161, 46, R::normal } }, { 124, { 161, 46, R::over } }, { 125, { 161, 46, R::down } },
                // Lower tabs.
                { 55, { 80, 30, R::normal } }, { 65, { 80, 30, R::over } }, { 66, { 80, 30, R::down } },
                { 54, { 80, 30, R::normal } }, { 67, { 80, 30, R::over } }, { 68, { 80, 30, R::down } },
                { 56, { 80, 30, R::normal } }, { 63, { 80, 30, R::over } }, { 64, { 80, 30, R::down } },
                { 57, { 80, 30, R::normal } }, { 60, { 80, 30, R::over } }, { 62, { 80, 30, R::down } },
                { 140, { 121, 46, R::normal } }, { 141, { 121, 46, R::over } }, { 142, { 121, 46, R::down } },
                { 114, { 121, 46, R::normal } }, { 115, { 121, 46, R::over } }, { 116, { 121, 46, R::down } },
                { 131, { 121, 46, R::normal } }, { 132, { 121, 46, R::over } }, { 133, { 121, 46, R::down } },
                { 92, { 121, 46, R::normal } }, { 93, { 121, 46, R::over } }, { 94, { 121, 46, R::down } },
                // View, zoom and reset buttons.
                { 50, { 50, 45, R::normal } }, { 51, { 50, 45, R::over } }, { 52, { 50, 45, R::down } },
                { 41, { 50, 45, R::normal } }, { 42, { 50, 45, R::over } }, { 43, { 50, 45, R::down } },
                { 44, { 50, 45, R::normal } }, { 45, { 50, 45, R::over } }, { 46, { 50, 45, R::down } },
                { 47, { 50, 45, R::normal } }, { 48, { 50, 45, R::over } }, { 49, { 50, 45, R::down } },
                { 23, { 50, 45, R::normal } }, { 24, { 50, 45, R::over } }, { 18, { 50, 45, R::down } },
                { 25, { 50, 45, R::normal } }, { 26, { 50, 45, R::over } }, { 19, { 50, 45, R::down } },
                { 27, { 50, 45, R::normal } }, { 28, { 50, 45, R::over } }, { 17, { 50, 45, R::down } },
                { 79, { 75, 68, R::normal } }, { 80, { 75, 68, R::over } }, { 81, { 75, 68, R::down } },
                { 137, { 75, 68, R::normal } }, { 138, { 75, 68, R::over } }, { 139, { 75, 68, R::down } },
                { 104, { 75, 68, R::normal } }, { 105, { 75, 68, R::over } }, { 106, { 75, 68, R::down } },
                { 152, { 75, 68, R::normal } }, { 153, { 75, 68, R::over } }, { 154, { 75, 68, R::down } },
                { 158, { 75, 68, R::normal } }, { 159, { 75, 68, R::over } }, { 160, { 75, 68, R::down } },
                { 161, { 75, 68, R::normal } }, { 162, { 75, 68, R::over } }, { 163, { 75, 68, R::down } },
                { 128, { 75, 68, R::normal } }, { 129, { 75, 68, R::over } }, { 130, { 75, 68, R::down } },
                // Size switch.
                { 178, { 25, 25, R::normal } }, { 61, { 25, 25, R::down } },
                { 121, { 35, 35, R::normal } }, { 122, { 35, 35, R::down } },
            };
            return table;
        }

        // Maps names to pictures, built from panel and toggle stems plus suffixes. For example,
        // "gain" yields "gainBackground" at 360 by 281 and "gainBackgroundHiRes" at 537 by 422.
        // The lambda runs once on the first call, and C++ runs static initialisation only once,
        // even across threads.
        const std::map<juce::String, Placeholder>& byName()
        {
            using R = Role;
            static const std::map<juce::String, Placeholder> table = []
            {
                std::map<juce::String, Placeholder> t;
                for (auto panel : { "spherical", "cartesian" })
                {
                    t[juce::String (panel) + "Background"] = { 360, 258, R::background };
                    t[juce::String (panel) + "BackgroundHiRes"] = { 529, 384, R::background };
                }
                for (auto panel : { "size", "gain", "filter", "hrtf" })
                {
                    t[juce::String (panel) + "Background"] = { 360, 281, R::background };
                    t[juce::String (panel) + "BackgroundHiRes"] = { 537, 422, R::background };
                }
                // Each toggle gets six names, three states at two sizes; its On state is drawn
                // with the down role.
                for (auto toggle : { "standardQuality", "highQuality" })
                {
                    t[juce::String (toggle) + "Normal"] = { 101, 24, R::normal };
                    t[juce::String (toggle) + "Over"] = { 101, 24, R::over };
                    t[juce::String (toggle) + "On"] = { 101, 24, R::down };
                    t[juce::String (toggle) + "NormalHiRes"] = { 152, 37, R::normal };
                    t[juce::String (toggle) + "OverHiRes"] = { 152, 37, R::over };
                    t[juce::String (toggle) + "OnHiRes"] = { 152, 37, R::down };
                }
                return t;
            }();
            return table;
        }

        // Serves as the lookup for both tables. The returned pointer refers into a static map that
        // is never modified, so it stays valid for the whole run.
        template <typename Map, typename Key>
        const Placeholder* find (const Map& map, const Key& key)
        {
            const auto it = map.find (key);
            return it == map.end() ? nullptr : &it->second;
        }
    }

    juce::Image image (int number)
    {
        // For example, image(7) finds a 24 by 24 normal entry and caches it under the base plus 7.
        // image(1) finds no entry, so it returns an invalid image without drawing.
        return cached (0x51a0000000LL + number, find (numbered(), number));
    }

    juce::Image named (const juce::String& name)
    {
        // A name's key is its 64-bit hash plus a base different from the one image() adds. An
        // unknown name fails the table lookup, and cached() returns an invalid image before using
        // the key.
        return cached (0x51b0000000LL + name.hashCode64(), find (byName(), name));
    }
}
