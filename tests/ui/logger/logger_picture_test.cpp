#include "pages/logger/logger_view.h"
#include "ui/controls/windows_color.h"
#include "ui/logger/logger_picture.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// The picture's drawing as Qt's painter gives it, each command in its order
// with its own pen: what the picture must show pixel for pixel.
QImage paintedByThePainter(const QSize& size, const QList<PlotCommand>& commands)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    for (const PlotCommand& c : commands) {
        const QColor colour = fromWindowsColor(quint32(c.colour));
        const QPointF a(c.x1 / 15.0, c.y1 / 15.0);
        const QPointF b(c.x2 / 15.0, c.y2 / 15.0);
        switch (c.op) {
        case PlotOp::Clear: image.fill(Qt::black); break;
        case PlotOp::Line:
            p.setPen(colour);
            p.drawLine(a, b);
            break;
        case PlotOp::Dot:
            p.setPen(colour);
            p.drawPoint(a);
            break;
        case PlotOp::FilledRect: p.fillRect(QRectF(a, b).normalized(), colour); break;
        }
    }
    return image;
}

class LoggerPictureDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        picture.resize(40, 30); // 600 x 450 twips
        picture.show();
    }

    // The picture cleared and given the commands shows what the painter does.
    void expectThePaintersPixels(const QList<PlotCommand>& drawn, const char* what)
    {
        QList<PlotCommand> commands {PlotCommand {PlotOp::Clear}};
        commands += drawn;
        picture.draw(commands);
        const QImage expected = paintedByThePainter(picture.size(), commands);
        ASSERT_EQ(picture.image(), expected) << what << " from (" << drawn[0].x1 << ", " << drawn[0].y1 << ") to ("
                                             << drawn[0].x2 << ", " << drawn[0].y2 << ")";
    }

    LoggerPicture picture;
};

PlotCommand lineOf(double x1, double y1, double x2, double y2, qint32 colour = 0x00FFFF)
{
    return PlotCommand {PlotOp::Line, x1, y1, x2, y2, colour};
}

// Starts on the twip grid at both edges of the picture, every short length
// either way: the ends fall on each fifteenth of a pixel.
TEST_F(LoggerPictureDrawing, RowAndColumnLinesCoverThePixelsThePainterCovers)
{
    for (int start = -40; start <= 640; start = start == 100 ? 540 : start + 1) {
        const double across = (start * 7) % 520 - 35;
        for (int length = -32; length <= 32; ++length) {
            expectThePaintersPixels({lineOf(start, across, start + length, across)}, "row");
            expectThePaintersPixels({lineOf(across, start, across, start + length)}, "column");
        }
    }
}

// Live plot values are not whole twips; ends far off the picture and lines
// along neither axis go through the clipping the painter does.
TEST_F(LoggerPictureDrawing, UnevenFarAndSlantedLinesCoverThePixelsThePainterCovers)
{
    const double ends[] {-1e7, -20.5, -15.0, -14.99, 0.0, 0.01, 7.5, 22.49, 22.5, 299.999, 449.7, 450.0, 465.0,
                         599.98, 600.0, 615.0, 615.01, 1e7};
    for (double a : ends) {
        for (double b : ends) {
            for (double at : {-15.0, 0.3, 222.25, 449.99, 615.0}) {
                expectThePaintersPixels({lineOf(a, at, b, at)}, "row");
                expectThePaintersPixels({lineOf(at, a, at, b)}, "column");
                expectThePaintersPixels({lineOf(a, at, b, at + 40)}, "slant");
            }
            expectThePaintersPixels({lineOf(a, a + 1e-9, a + 1e-9, a)}, "nearly a point");
        }
    }
}

TEST_F(LoggerPictureDrawing, DotsLandOnThePixelsThePainterGives)
{
    for (int x = -30; x <= 630; ++x) {
        const double y = (x * 11) % 500 - 25 + (x % 3) * 0.5;
        expectThePaintersPixels({PlotCommand {PlotOp::Dot, double(x), y, double(x), y, 0x0000FF}}, "dot");
    }
}

// Later lines of another colour cover earlier ones where they cross, and a
// cleared band lies over what was drawn before it.
TEST_F(LoggerPictureDrawing, OverlappingColoursKeepTheirOrder)
{
    QList<PlotCommand> crossing;
    for (int k = 0; k < 60; ++k) {
        const qint32 colour = qint32(QList<quint32> {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF}[k % 4]);
        crossing.append(lineOf(k * 9, 100 + (k * 37) % 200, k * 9 + 5, 100 + (k * 37) % 200, colour));
        crossing.append(lineOf(k * 9, 100 + (k * 53) % 250, k * 9, 100 + (k * 37) % 200, colour));
        crossing.append(PlotCommand {PlotOp::Dot, k * 9.0, 150, k * 9.0, 150, 0xFFFFFF - colour});
    }
    crossing.append(PlotCommand {PlotOp::FilledRect, 200, 450, 425, 0, 0});
    crossing.append(lineOf(150, 200, 590, 200, 0xFFFF00));
    expectThePaintersPixels(crossing, "crossing");
}

} // namespace
