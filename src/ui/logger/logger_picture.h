#pragma once

#include "pages/logger/logger_view.h"

#include <QImage>
#include <QWidget>

#include <functional>

// The logger's black oscilloscope picture: it keeps what was drawn on it
// (drawing commands in twips, 15 to a pixel) until it is cleared, and
// repaints from that image.
class LoggerPicture : public QWidget {
    Q_OBJECT
public:
    explicit LoggerPicture(QWidget* parent = nullptr);

    // Runs the commands into the image, then one repaint.
    void draw(const QList<PlotCommand>& commands);
    const QImage& image() const { return image_; }

    double widthTwips() const { return width() * 15.0; }
    double heightTwips() const { return height() * 15.0; }

    // The pointer's x in twips over the picture.
    std::function<void(double)> onMouseMove;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QImage image_;
};
