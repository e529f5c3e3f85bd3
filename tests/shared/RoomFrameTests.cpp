#include "shared/RoomFrame.h"

#include <gtest/gtest.h>

using qev::frame::Triple;

namespace
{
    std::string describe (const Triple<double>& t)
    {
        return "(" + std::to_string (t.x) + ", " + std::to_string (t.y) + ", " + std::to_string (t.z) + ")";
    }
}

TEST (RoomFrame, EveryPluginDirectionLandsOnItsEngineAndSceneDirection)
{
    // Plug-in: x right, y up, z front. Engine: x right, y back, z down.
    // Scene: x left (mirrored), y up, z front, times the distance scale.
    struct Case
    {
        const char* direction;
        Triple<double> plugin, engine, sceneAtScale2;
    };
    const Case cases[] = {
        // clang-format off
        { "right", { 1, 0, 0 }, { 1, 0, 0 },  { -2, 0, 0 } },
        { "left",  { -1, 0, 0 }, { -1, 0, 0 }, { 2, 0, 0 } },
        { "up",    { 0, 1, 0 }, { 0, 0, -1 }, { 0, 2, 0 } },
        { "down",  { 0, -1, 0 }, { 0, 0, 1 },  { 0, -2, 0 } },
        { "front", { 0, 0, 1 }, { 0, -1, 0 }, { 0, 0, 2 } },
        { "back",  { 0, 0, -1 }, { 0, 1, 0 },  { 0, 0, -2 } },
        { "mixed", { 1.5, -2.25, 3.0 }, { 1.5, -3.0, 2.25 }, { -3.0, -4.5, 6.0 } },
        // clang-format on
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.direction);
        const auto engine = qev::frame::engineFromPlugin (c.plugin);
        EXPECT_TRUE (engine == c.engine) << describe (engine);
        EXPECT_TRUE (qev::frame::pluginFromEngine (engine) == c.plugin);

        const auto scene = qev::frame::sceneFromPlugin (c.plugin, 2.0);
        EXPECT_TRUE (scene == c.sceneAtScale2) << describe (scene);
        EXPECT_TRUE (qev::frame::pluginFromScene (scene, 2.0) == c.plugin);
    }
}

TEST (RoomFrame, TheEnginesRoomSizeIsWidthLengthHeight)
{
    const double engineRoomSize[3] = { 12.0, 18.0, 8.0 }; // width, length, height
    const auto extents = qev::frame::pluginExtentsFromEngine (engineRoomSize);
    EXPECT_EQ (extents.x, 12.0); // across the width
    EXPECT_EQ (extents.y, 8.0);  // along the height
    EXPECT_EQ (extents.z, 18.0); // along the length
}

TEST (RoomFrame, SinglePrecisionConvertsTheSameWay)
{
    constexpr Triple<float> plugin { 0.5f, 2.0f, -3.0f };
    constexpr auto engine = qev::frame::engineFromPlugin (plugin);
    static_assert (engine.x == 0.5f && engine.y == 3.0f && engine.z == -2.0f, "engine (x, -z, -y)");
    EXPECT_TRUE (qev::frame::pluginFromEngine (engine) == plugin);
}
