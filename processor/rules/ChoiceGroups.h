#pragma once

#include "processor/ParameterIDs.h"

#include <array>

namespace qev::rules
{
    /** The window's choices, each a group of two-state parameters of which
        one at a time is on: the upper tabs, the lower tabs, the views, the
        size switch, the two qualities and the motion timing. A member that an
        input turns on (the host's, the user's) turns the others of its group
        off; a member turned off changes nothing else; a restore stands as
        saved (ParameterRules). Whether a window is open plays no part.

        The motion tab turned on also chooses the top view and standard
        quality (and works at distance scale 1: SourcePositionRule). */
    namespace choiceGroups
    {
        inline constexpr int maxMembers = 4;

        struct Group
        {
            std::array<int, maxMembers> members {};
            int count = 0;
        };

        namespace detail
        {
            constexpr Group group (std::initializer_list<const char*> ids)
            {
                Group g {};
                for (const char* id : ids)
                    g.members[(std::size_t) g.count++] = ids::indexOf (id);
                return g;
            }
        }

        inline constexpr Group groups[] = {
            detail::group ({ ids::spherical, ids::cartesian, ids::motion }),                          // upper tabs
            detail::group ({ ids::sizeButton, ids::hrtfButton, ids::roomButton, ids::filterButton }), // lower tabs
            detail::group ({ ids::threeD, ids::side, ids::frontButton, ids::top }),                   // views
            detail::group ({ ids::regularSize, ids::hiResSize }),                                     // size switch
            detail::group ({ ids::standardQuality, ids::highQuality }),                               // quality
            detail::group ({ ids::motionFree, ids::motionSync }),                                     // motion timing
        };

        /** The group parameter `index` belongs to, or nullptr. */
        constexpr const Group* groupOf (int index) noexcept
        {
            for (const auto& g : groups)
                for (int m = 0; m < g.count; ++m)
                    if (g.members[(std::size_t) m] == index)
                        return &g;
            return nullptr;
        }

        /** What the motion tab turned on chooses besides: the top view, and
            standard quality (each turning the others of its group off). */
        inline constexpr int motionTabChooses[] = { ids::indexOf (ids::top), ids::indexOf (ids::standardQuality) };
    }
}
