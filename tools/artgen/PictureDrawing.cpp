/*
 * Turns one catalogue picture into an image by choosing a drawing routine from the picture's
 * subject. Panel backgrounds depend only on the size mode. The spherical and cartesian panels
 * share one routine and differ only in their dial captions. View buttons get an icon, and the size
 * switches, boost toggles and thumbs each have their own routine. Every other button breaks out of
 * the switch and is drawn as a plain label button. Faces come from the picture's state through
 * faceOf, and texts from one table looked up by subject, so a button shows the same words in every
 * state.
 */
#include "tools/artgen/PictureDrawing.h"

#include "tools/artgen/ButtonArt.h"
#include "tools/artgen/PanelArt.h"
#include "tools/artgen/ThumbArt.h"

namespace qev::artgen
{
    namespace
    {
        using artwork::State;
        using artwork::Subject;

        /** A picture that serves over and down alike shows the over face: its
            button's press switches the window's size at once. */
        Face faceOf (State state)
        {
            // Single and normal break out of the switch so that they reach the shared normal
            // return below.
            switch (state)
            {
                // clang-format off
                case State::over:
                case State::overAndDown: return Face::over;
                case State::down:        return Face::down;
                case State::single:
                case State::normal:      break;
                    // clang-format on
            }

            return Face::normal;
        }

        // Pairs a subject with the text drawn on its button.
        struct Label
        {
            Subject subject;
            const char* text;
        };

        // Searched by labelOf, where the first entry with a subject wins. Subjects with no entry
        // here, such as the backgrounds, the logo and the size switches, get no text.
        constexpr Label labels[] = {
            // clang-format off
            { Subject::sphericalTab, "SPHERICAL" },       { Subject::cartesianTab, "CARTESIAN" },
            { Subject::motionTab, "MOTION" },             { Subject::sizeTab, "SIZE" },
            { Subject::hrtfTab, "HRTF" },                 { Subject::roomTab, "ROOM" },
            { Subject::filterTab, "FILTER" },             { Subject::run, "RUN" },
            { Subject::flip, "FLIP" },                    { Subject::freeRunning, "FREE" },
            { Subject::tempoSync, "SYNC" },               { Subject::trebleBoost, "TREBLE BOOST" },
            { Subject::bassBoost, "BASS BOOST" },         { Subject::standardQuality, "STANDARD QUALITY" },
            { Subject::highQuality, "HIGH QUALITY" },     { Subject::threeDView, "3D" },
            { Subject::sideView, "SIDE" },                { Subject::frontView, "FRONT" },
            { Subject::topView, "TOP" },                  { Subject::zoomIn, "ZOOM IN" },
            { Subject::zoomOut, "ZOOM OUT" },             { Subject::resetView, "RESET" },
            // clang-format on
        };

        /** The label a button shows in all of its states. */
        const char* labelOf (Subject subject)
        {
            // A linear scan over the twenty-two entries, which is enough for a table this small.
            for (const auto& label : labels)
                if (label.subject == subject)
                    return label.text;

            // Subjects without an entry get an empty string, never a null pointer.
            return "";
        }

        // Draws a view button at the picture's own size: its icon, its table label, the face from
        // its state and the scale of its size mode.
        juce::Image drawIconPicture (const artwork::Picture& picture, Icon icon)
        {
            return drawIconButton (picture.size, icon, labelOf (picture.subject), faceOf (picture.state),
                                   scaleOf (picture.mode));
        }

        juce::Image drawBoostPicture (const artwork::Picture& picture)
        {
            // The button takes the size of its normal picture.
            const auto& master = layout::masterPanel (picture.mode);
            // The master panel layout for this mode supplies the boost picture's rectangle, which
            // is passed beside the picture's own size.
            return drawBoostToggle (picture.size, master.boostPicture, labelOf (picture.subject),
                                    faceOf (picture.state), scaleOf (picture.mode));
        }
    }

    // Cases that return draw a picture of their own kind. The cases that break are the text-only
    // buttons, which are drawn by the shared call after the switch.
    juce::Image drawPicture (const artwork::Picture& picture)
    {
        const auto mode = picture.mode;

        switch (picture.subject)
        {
            // clang-format off
            case Subject::windowBackground:    return drawWindowBackground (mode);
            case Subject::toolbarBackground:   return drawToolbarBackground (mode);
            // The logo takes a size and a scale but no face, so all of its states draw alike.
            case Subject::logo:                return drawLogo (picture.size, scaleOf (mode));
            // The help button gets only its size, so it is drawn the same in every state and mode.
            case Subject::help:                return drawHelpButton (picture.size);
            case Subject::motionBackground:    return drawMotionBackground (mode);
            case Subject::masterBackground:    return drawMasterBackground (mode);
            // The two position panels share one drawing and pass different captions for their
            // three dials.
            case Subject::sphericalBackground: return drawPositionBackground (mode, { "AZIMUTH", "ELEVATION", "DISTANCE" });
            case Subject::cartesianBackground: return drawPositionBackground (mode, { "X", "Y", "Z" });
            case Subject::sizeBackground:      return drawSizeBackground (mode);
            case Subject::gainBackground:      return drawGainBackground (mode);
            case Subject::filterBackground:    return drawFilterBackground (mode);
            case Subject::hrtfBackground:      return drawHrtfBackground (mode);
            // clang-format on

            // clang-format off
            case Subject::threeDView:          return drawIconPicture (picture, Icon::threeD);
            case Subject::sideView:            return drawIconPicture (picture, Icon::side);
            case Subject::frontView:           return drawIconPicture (picture, Icon::front);
            case Subject::topView:             return drawIconPicture (picture, Icon::top);
            case Subject::zoomIn:              return drawIconPicture (picture, Icon::zoomIn);
            case Subject::zoomOut:             return drawIconPicture (picture, Icon::zoomOut);
            case Subject::resetView:           return drawIconPicture (picture, Icon::reset);
            // clang-format on

            // clang-format off
            case Subject::enlarge:             return drawSizeSwitch (picture.size, true, faceOf (picture.state));
            case Subject::shrink:              return drawSizeSwitch (picture.size, false, faceOf (picture.state));
                // clang-format on

            case Subject::trebleBoost:
            case Subject::bassBoost: return drawBoostPicture (picture);

            // clang-format off
            case Subject::flatThumb:           return drawSliderThumb (false);
            case Subject::uprightThumb:        return drawSliderThumb (true);
                // clang-format on

            case Subject::sphericalTab:
            case Subject::cartesianTab:
            case Subject::motionTab:
            case Subject::sizeTab:
            case Subject::hrtfTab:
            case Subject::roomTab:
            case Subject::filterTab:
            case Subject::run:
            case Subject::flip:
            case Subject::freeRunning:
            case Subject::tempoSync:
            case Subject::standardQuality:
            case Subject::highQuality: break;
        }

        // The two quality toggles share one label height, small enough for the longer label.
        const bool quality = picture.subject == Subject::standardQuality || picture.subject == Subject::highQuality;
        // Every label button except the two quality toggles passes a label height of 0. At a scale
        // of 2, the quality labels pass 17.
        return drawLabelButton (picture.size, labelOf (picture.subject), faceOf (picture.state), scaleOf (mode),
                                quality ? 8.5f * scaleOf (mode) : 0.0f);
    }
}
