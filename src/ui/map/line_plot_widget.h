#pragma once

#include "pages/map/line_plot_geometry.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>

// The correction-line plot (FrmMod), painted in twips: background, alpha
// reference line, grid and scales, borders, the minimum-opening band (see-
// through), segments, breakpoint labels, table dots, the live trail and
// marker, and the see-through petrol reference line, back to front.
class LinePlotWidget : public QWidget {
    Q_OBJECT
public:
    explicit LinePlotWidget(QWidget* parent = nullptr);

    // Recomputes the geometry from the widget's size.
    void InizVarMod();
    const LinePlotGeometry& plotGeometry() const { return geometry_; }

    // Places dots, labels and segments. A label or segment whose place
    // changes is hidden, then all are shown in turn; `wait` runs after each
    // when animating (17 times).
    void placeLine(const LinePlotPlacement& placement, bool animated, const std::function<void()>& wait);
    void setReferenceLine(TwipsPoint from, TwipsPoint to);
    void setMinimumOpening(const TwipsBand& band, const QString& text, const QString& tooltip);
    void setLive(const LivePlotTrail& trail, quint32 markerColour);
    void setLabelSelected(const std::array<bool, CorrectionLinePointCount>& selected);
    void toggleDots();

    bool dotsVisible() const { return dotsVisible_; }
    const LinePlotPlacement& placement() const { return placement_; }
    bool labelVisible(int i) const { return labelVisible_[i]; }
    bool segmentVisible(int i) const { return segmentVisible_[i]; }
    quint32 markerColour() const { return markerColour_; }
    // The breakpoint label under a point in pixels, -1 when none.
    int labelAt(const QPoint& pixels) const;

signals:
    void labelClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void paintScales(class QPainter& p) const;

    LinePlotGeometry geometry_;
    LinePlotPlacement placement_;
    std::array<bool, CorrectionLinePointCount> labelVisible_ {};
    std::array<bool, CorrectionLinePointCount - 1> segmentVisible_ {};
    std::array<bool, CorrectionLinePointCount> labelSelected_ {};
    TwipsPoint referenceFrom_;
    TwipsPoint referenceTo_;
    TwipsBand band_;
    QString bandText_;
    LivePlotTrail trail_;
    quint32 markerColour_ = 0xC00000;
    bool dotsVisible_ = false;
    bool placed_ = false;
};
