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

void LoggerPicture::draw(const QList<PlotCommand>& commands)
{
    QPainter p(&image_);
    for (const PlotCommand& c : commands) {
        const QColor colour = fromWindowsColor(quint32(c.colour));
        switch (c.op) {
        case PlotOp::Clear: image_.fill(Qt::black); break;
        case PlotOp::FilledRect:
            p.fillRect(QRectF(pixels(c.x1, c.y1), pixels(c.x2, c.y2)).normalized(), colour);
            break;
        case PlotOp::Dot:
            p.setPen(colour);
            p.drawPoint(pixels(c.x1, c.y1));
            break;
        case PlotOp::Line:
            p.setPen(colour);
            p.drawLine(pixels(c.x1, c.y1), pixels(c.x2, c.y2));
            break;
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
