/*
 * Checks how far single steps change the zoom and offset of a logger channel, where those steps
 * stop, and how the label follows zoom and visibility.
 */
#include "pages/logger/channel_controls.h"

#include <gtest/gtest.h>

namespace {

LoggerChannel channelOf(qint32 id, qint32 zoom)
{
    LoggerChannel c;
    c.VariableId = id;
    c.Zoom = zoom;
    c.Visible = true;
    c.Name = QStringLiteral("Lambda");
    return c;
}

TEST(ChannelControls, ZoomStepsByVariable)
{
    const struct {
        // Variable 35 moves by 100, 7 by 10 and 43 by 2000. At 100, variable 35 stays put because
        // a step out would reach 0, while 7 goes from 15 to its floor of 10.
        qint32 id, zoom, in, out;
    } cases[] {
        {35, 100, 200, 100}, {35, 150, 250, 50}, {7, 100, 110, 90}, {7, 15, 25, 10},
        {42, 2000, 4000, 2000}, {43, 20000, 20000, 18000}, {39, 1000, 1000, 900},
    };
    for (const auto& c : cases) {
        LoggerChannel in = channelOf(c.id, c.zoom);
        zoomChannelIn(in);
        EXPECT_EQ(in.Zoom, c.in) << c.id << " " << c.zoom;
        LoggerChannel out = channelOf(c.id, c.zoom);
        zoomChannelOut(out);
        EXPECT_EQ(out.Zoom, c.out) << c.id << " " << c.zoom;
    }
    LoggerChannel ten = channelOf(7, 950);
    for (int i = 0; i < 10; ++i)
        zoomChannelIn(ten);
    EXPECT_EQ(ten.Zoom, 1000);
}

TEST(ChannelControls, OffsetsStayWithinTheirBounds)
{
    LoggerChannel c = channelOf(7, 100);
    c.Offset = 98;
    moveChannelDown(c);
    EXPECT_EQ(c.Offset, 98);
    c.Offset = 0;
    moveChannelUp(c);
    EXPECT_EQ(c.Offset, 0);
    c.Offset = 200; // after a reset
    moveChannelUp(c);
    // Moving up takes 1 off even above 98, but moving down caps at 98, so here it lowers the
    // offset.
    EXPECT_EQ(c.Offset, 199);
    moveChannelDown(c);
    EXPECT_EQ(c.Offset, 98);
}

TEST(ChannelControls, LabelOfAShownAndAHiddenChannel)
{
    LoggerChannel c = channelOf(35, 150);
    EXPECT_EQ(channelLabelText(c), "Lambda [x150]");
    c.Visible = false;
    EXPECT_EQ(channelLabelText(c), "");
}

} // namespace
