#pragma once

#include "pages/dashboard/tachyonizer_model.h"
#include "ui/controls/gauge_paint.h"

#include <QImage>
#include <QWidget>

#include <array>

// The round gauge control: dial, seven ticks with numbers on a 252-degree
// arc, a needle coloured by zone, value text and two captions. The host sets
// the properties, then Aggiorna_Parametri_Visuali and RiposizionaScala, then
// the value and its text.
class Tachyonizer : public QWidget {
    Q_OBJECT
public:
    explicit Tachyonizer(QWidget* parent = nullptr);

    void Aggiorna_Parametri_Visuali();
    void RiposizionaScala();
    void PlottaVal();

    // The stored properties; they show at the next appearance update,
    // resize or needle draw.
    TachyonizerProperties& properties() { return model_.props; }
    const TachyonizerProperties& properties() const { return model_.props; }

    float TK_ValOre() const { return model_.props.TK_ValOre; }
    void setTK_ValOre(float value);
    QString TK_ValCha() const { return model_.props.TK_ValCha; }
    void setTK_ValCha(const QString& text) { repaintIfChanged(*this, model_.setValCha(text)); }
    QString TK_Dida1() const { return model_.props.TK_Dida1; }
    void setTK_Dida1(const QString& text) { repaintIfChanged(*this, model_.setDida1(text)); }
    QString TK_Dida2() const { return model_.props.TK_Dida2; }
    void setTK_Dida2(const QString& text) { repaintIfChanged(*this, model_.setDida2(text)); }

    const TachyonizerModel& model() const { return model_; }
    // Where the scale labels stand, twips (for tests).
    QPointF scaleLabelPlace(int k) const { return labelPlaces_[k]; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // What the dial face (background, circle, ticks) is drawn from: the
    // face is kept as a picture and drawn again only when one of them changes.
    struct FaceKey {
        QSize size;
        TachyonizerLook look;
        TwipRect circle;
        bool ticksPlaced = false;
        std::array<GaugeTick, 7> ticks {};
        bool operator==(const FaceKey&) const = default;
    };
    FaceKey faceKey() const;
    const QImage& face();
    void paintFace(QPainter& painter) const;
    void paintTextsAndNeedle(QPainter& painter) const;
    QFont scaleFont() const;
    QFont captionFont() const;
    QFont valueFont() const;

    TachyonizerModel model_;
    std::array<QPointF, 7> labelPlaces_ {};
    FaceKey faceKey_;
    QImage face_;
};
