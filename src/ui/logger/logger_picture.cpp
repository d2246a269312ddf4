#include "ui/logger/logger_picture.h"

#include "ui/controls/windows_color.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

QPointF pixels(double x, double y)
{
    return QPointF(x / 15.0, y / 15.0);
}

} // namespace

LoggerPicture::LoggerPicture(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    image_ = QImage(1, 1, QImage::Format_RGB32);
    image_.fill(Qt::black);
}

namespace {

// Runs of lines in one colour go to the painter together, in their order,
// so a window of thousands of lines costs a few hundred pen changes.
class LineBatch {
public:
    explicit LineBatch(QPainter& painter) : painter_(painter) {}
    ~LineBatch() { flush(); }

    void add(const QLineF& line, qint32 colour)
    {
        if (colour != colour_)
            flush();
        colour_ = colour;
        lines_.append(line);
    }
    void flush()
    {
        if (lines_.isEmpty())
            return;
        setPen(colour_);
        painter_.drawLines(lines_);
        lines_.clear();
    }
    void setPen(qint32 colour)
    {
        if (penColour_ == colour)
            return;
        painter_.setPen(fromWindowsColor(quint32(colour)));
        penColour_ = colour;
    }

private:
    QPainter& painter_;
    QList<QLineF> lines_;
    qint32 colour_ = -1;
    qint32 penColour_ = -1;
};

} // namespace

void LoggerPicture::draw(const QList<PlotCommand>& commands)
{
    QPainter p(&image_);
    LineBatch lines(p);
    for (const PlotCommand& c : commands) {
        if (c.op == PlotOp::Line) {
            lines.add(QLineF(pixels(c.x1, c.y1), pixels(c.x2, c.y2)), c.colour);
            continue;
        }
        lines.flush();
        switch (c.op) {
        case PlotOp::Clear: image_.fill(Qt::black); break;
        case PlotOp::FilledRect:
            p.fillRect(QRectF(pixels(c.x1, c.y1), pixels(c.x2, c.y2)).normalized(), fromWindowsColor(quint32(c.colour)));
            break;
        case PlotOp::Dot:
            lines.setPen(c.colour);
            p.drawPoint(pixels(c.x1, c.y1));
            break;
        case PlotOp::Line: break;
        }
    }
    lines.flush();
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
