#pragma once

#include "pages/map/full_matrix.h"

#include <QWidget>

// The full map page's correction bar (PctCorr with its bar ShpCorr, scale
// lines LneCorr and labels LblCorr), painted from the page's bar value.
class CorrectionBarPicture final : public QWidget {
public:
    explicit CorrectionBarPicture(QWidget* parent = nullptr);

    qint32 value() const { return value_; }
    // Repaints only when the value changed.
    void setValue(qint32 d);
    // The labels' font size in points (the main window's label size).
    void setLabelPoints(int points);

    // The bar's place in twips within the picture, as last laid out.
    CorrectionBarShape shape() const;
    CorrectionBarScale scale() const { return LayoutCorrectionBar(heightTwips()); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int heightTwips() const { return height() * 15; }

    qint32 value_ = 0;
    int labelPoints_ = 9;
};
