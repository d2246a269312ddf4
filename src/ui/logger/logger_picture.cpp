#include "ui/logger/logger_picture.h"

#include "ui/controls/windows_color.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

QPointF pixels(double x, double y)
{
    return QPointF(x / 15.0, y / 15.0);
}

// A window holds some hundred thousand lines, nearly all along a pixel row
// or column, and the painter's set-up per line and per colour change costs
// far more than their pixels. Such a line is written straight into the
// image, on the pixels Qt's aliased one-pixel pen gives it: Qt clips the
// line to a band of one pixel round the image, takes each end to 26.6 fixed
// point, truncated, and its square caps cover every pixel an end falls in
// and all between; the picture's tests hold this against the painter. Any
// other line goes to the painter.
int pixelOf26Dot6(double v)
{
    return static_cast<int>(v * 64.0) >> 6;
}

// Ends nearer than this could meet in fixed point or be taken for a point by
// the painter.
constexpr double ShortestRun = 1.0 / 32.0;
// Dots beyond this are left to the painter, clear of integer overflow.
constexpr double FarthestDot = 1e6;

bool finite(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

class PictureCanvas {
public:
    explicit PictureCanvas(QImage& image)
        : image_(image),
          pixels_(reinterpret_cast<QRgb*>(image.bits())),
          pixelsPerLine_(image.bytesPerLine() / qsizetype(sizeof(QRgb))),
          width_(image.width()),
          height_(image.height()),
          direct_(image.format() == QImage::Format_RGB32)
    {
    }

    void line(const PlotCommand& c)
    {
        const QPointF a = pixels(c.x1, c.y1);
        const QPointF b = pixels(c.x2, c.y2);
        if (!direct_ || !finite(a) || !finite(b)) {
            painterWithPen(c.colour).drawLine(a, b);
        } else if (a.y() == b.y() && std::abs(a.x() - b.x()) >= ShortestRun) {
            rowLine(a.y(), a.x(), b.x(), pixelOf(c.colour));
        } else if (a.x() == b.x() && std::abs(a.y() - b.y()) >= ShortestRun) {
            columnLine(a.x(), a.y(), b.y(), pixelOf(c.colour));
        } else if (a == b) {
            dotAt(a, c.colour);
        } else {
            painterWithPen(c.colour).drawLine(a, b);
        }
    }
    void dot(const PlotCommand& c) { dotAt(pixels(c.x1, c.y1), c.colour); }
    void fillRect(const PlotCommand& c)
    {
        painter().fillRect(QRectF(pixels(c.x1, c.y1), pixels(c.x2, c.y2)).normalized(),
                           fromWindowsColor(quint32(c.colour)));
    }
    void clear() { image_.fill(Qt::black); }

private:
    // The painter puts a point, and a line whose ends meet, on the pixel its
    // rounded place names.
    void dotAt(const QPointF& p, qint32 colour)
    {
        if (direct_ && std::abs(p.x()) < FarthestDot && std::abs(p.y()) < FarthestDot)
            writeRow(qRound(p.y()), qRound(p.x()), qRound(p.x()), pixelOf(colour));
        else
            painterWithPen(colour).drawPoint(p);
    }
    void rowLine(double y, double x1, double x2, QRgb colour)
    {
        if (y < -1.0 || y > height_ + 1.0)
            return;
        writeRow(pixelOf26Dot6(y), pixelOf26Dot6(acrossBand(std::min(x1, x2))),
                 pixelOf26Dot6(acrossBand(std::max(x1, x2))), colour);
    }
    void columnLine(double x, double y1, double y2, QRgb colour)
    {
        if (x < -1.0 || x > width_ + 1.0)
            return;
        writeColumn(pixelOf26Dot6(x), pixelOf26Dot6(downBand(std::min(y1, y2))),
                    pixelOf26Dot6(downBand(std::max(y1, y2))), colour);
    }
    double acrossBand(double x) const { return std::clamp(x, -1.0, width_ + 1.0); }
    double downBand(double y) const { return std::clamp(y, -1.0, height_ + 1.0); }
    void writeRow(int y, int left, int right, QRgb colour)
    {
        if (y < 0 || y >= height_)
            return;
        QRgb* row = pixels_ + qsizetype(y) * pixelsPerLine_;
        const int last = std::min(right, width_ - 1);
        for (int x = std::max(left, 0); x <= last; ++x)
            row[x] = colour;
    }
    void writeColumn(int x, int top, int bottom, QRgb colour)
    {
        if (x < 0 || x >= width_)
            return;
        const int last = std::min(bottom, height_ - 1);
        for (int y = std::max(top, 0); y <= last; ++y)
            pixels_[qsizetype(y) * pixelsPerLine_ + x] = colour;
    }
    QRgb pixelOf(qint32 colour)
    {
        if (colour != pixelColour_) {
            pixelColour_ = colour;
            pixel_ = fromWindowsColor(quint32(colour)).rgba();
        }
        return pixel_;
    }
    QPainter& painter()
    {
        if (!painter_)
            painter_.emplace(&image_);
        return *painter_;
    }
    QPainter& painterWithPen(qint32 colour)
    {
        QPainter& p = painter();
        if (penColour_ != colour) {
            p.setPen(fromWindowsColor(quint32(colour)));
            penColour_ = colour;
        }
        return p;
    }

    QImage& image_;
    QRgb* pixels_;
    qsizetype pixelsPerLine_;
    int width_;
    int height_;
    bool direct_;
    std::optional<QPainter> painter_;
    qint32 penColour_ = -1;
    qint32 pixelColour_ = -1;
    QRgb pixel_ = 0;
};

} // namespace

LoggerPicture::LoggerPicture(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    image_ = QImage(1, 1, QImage::Format_RGB32);
    image_.fill(Qt::black);
}

void LoggerPicture::draw(const QList<PlotCommand>& commands)
{
    PictureCanvas canvas(image_);
    for (const PlotCommand& c : commands) {
        switch (c.op) {
        case PlotOp::Line: canvas.line(c); break;
        case PlotOp::Dot: canvas.dot(c); break;
        case PlotOp::FilledRect: canvas.fillRect(c); break;
        case PlotOp::Clear: canvas.clear(); break;
        }
    }
    update();
}

void LoggerPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, image_);
}

void LoggerPicture::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    QImage next(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    next.fill(Qt::black);
    QPainter(&next).drawImage(0, 0, image_);
    image_ = next;
}

void LoggerPicture::mouseMoveEvent(QMouseEvent* event)
{
    if (onMouseMove)
        onMouseMove(event->position().x() * 15.0);
    QWidget::mouseMoveEvent(event);
}
