#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

// A shape control of the dashboard forms: frame, lamp, divider or border.
// It paints itself in its box; mouse events pass to the form beneath.
class DashboardShape : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Rectangle, RoundedRectangle, Circle };

    DashboardShape(Kind kind, QWidget* parent);

    void setFill(std::optional<QColor> fill);
    std::optional<QColor> fill() const { return fill_; }
    void setOutline(const QColor& colour, int widthPixels);
    QColor outline() const { return outline_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_;
    std::optional<QColor> fill_;
    QColor outline_ = Qt::black;
    int outlineWidth_ = 1;
};
