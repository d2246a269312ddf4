#pragma once

#include "base/rgb_color.h"
#include "pages/dashboard/twips.h"

#include <QPointF>
#include <QString>

#include <array>

// The round gauge's properties, with their defaults. Setters of the control
// only store most of them; they take effect at the next appearance update,
// resize or needle draw.
struct TachyonizerProperties {
    qint32 TK_ResImmagine = 0;
    float TK_ValOre = 1500;
    qint32 TK_ValMin = 0;
    qint32 TK_ValMax = 3000;
    float TK_Val2ND = 1000;
    float TK_Val3RD = 2000;
    QString TK_ValCha = QStringLiteral("1500");
    QString TK_Dida1 = QStringLiteral("RPM (x100)");
    QString TK_Dida2;
    RgbColor TK_Colore1 = Rgb::Red;
    RgbColor TK_Colore2 = Rgb::Red;
    RgbColor TK_Colore3 = Rgb::Red;
    qint32 TK_Bordo_Scala = 3;
    RgbColor TK_Colore_Scala = Rgb::Black;
    bool TK_Cerchio_Visible = true;
    bool TK_Cerchio_Trasparente = false;
    qint32 TK_Cerchio_SpessoreBordo = 3;
    RgbColor TK_Cerchio_ColoreBordo = Rgb::Black;
    RgbColor TK_Cerchio_ColoreInterno = Rgb::White;
    bool TK_Tachione_Trasparente = true;
    RgbColor TK_Tachione_ColoreSfondo = Rgb::White;
    qint32 TK_Indicatore_Spessore = 3;
    RgbColor TK_ScalFont_Colore = Rgb::Black;
    QString TK_ScalFont_Nome = QStringLiteral("Arial");
    bool TK_ScalFont_Bold = false;
    RgbColor TK_CommFont_Colore = Rgb::Black;
    QString TK_CommFont_Nome = QStringLiteral("Arial");
    bool TK_CommFont_Bold = false;
    RgbColor TK_MainFont_Colore = Rgb::Black;
    QString TK_MainFont_Nome = QStringLiteral("Arial");
    bool TK_MainFont_Bold = true;
};

// What the dial shows of the appearance properties: taken over from the
// properties only by Aggiorna_Parametri_Visuali.
struct TachyonizerLook {
    qint32 tickWidth = 3;
    RgbColor tickColour = Rgb::Black;
    bool circleVisible = true;
    bool circleTransparent = false;
    qint32 circleBorderWidth = 3;
    RgbColor circleBorderColour = Rgb::Black;
    RgbColor circleFill = Rgb::White;
    bool backgroundTransparent = true;
    RgbColor background = Rgb::White;
    qint32 needleWidth = 3;
    RgbColor scaleColour = Rgb::Black;
    QString scaleFont = QStringLiteral("Arial");
    bool scaleBold = false;
    RgbColor captionColour = Rgb::Black;
    QString captionFont = QStringLiteral("Arial");
    bool captionBold = false;
    RgbColor valueColour = Rgb::Black;
    QString valueFont = QStringLiteral("Arial");
    bool valueBold = true;
    bool operator==(const TachyonizerLook&) const = default;
};

struct GaugeTick {
    TwipPoint inner;
    TwipPoint outer;
    bool operator==(const GaugeTick&) const = default;
};

// Angle in whole degrees of a value on a scale: low end -36, high end 216.
// An empty range puts every value at the low end instead of dividing by 0.
qint32 gaugeAngle(double value, qint32 valMin, qint32 valMax);
// The dial point at an angle and radius around a centre (0 degrees points
// left, 90 up; y grows downwards).
TwipPoint gaugeDialPoint(qint32 cx, qint32 cy, qint32 angleDeg, qint32 radius);
// Needle zone 0, 1 or 2 (first, second, third colour) of a needle angle.
int gaugeZone(qint32 angle, qint32 secondAngle, qint32 thirdAngle);
// The seven scale numbers.
std::array<QString, 7> gaugeScaleLabels(qint32 valMin, qint32 valMax);
// Top-left corner of scale label k beside the outer tick end (x, y).
QPointF gaugeLabelTopLeft(int k, TwipPoint tickEnd, double labelWidth, double labelHeight);

// The round gauge without widgets: properties, what is currently drawn and
// the resize rule, all in twips.
class TachyonizerModel {
public:
    static constexpr qint32 DesignSize = 6000;

    TachyonizerModel();

    TachyonizerProperties props;

    // The properties' operations.
    void Aggiorna_Parametri_Visuali();
    void PlottaVal();
    void setValOre(float value); // clamps to the range, then draws the needle
    // The text setters report whether the shown text changed (a repaint).
    bool setValCha(const QString& text);
    bool setDida1(const QString& text);
    bool setDida2(const QString& text);

    // The control's size changed (twips).
    void resize(qint32 newWidth, qint32 newHeight);

    qint32 width() const { return width_; }
    qint32 height() const { return height_; }
    TwipPoint centre() const;
    const TachyonizerLook& look() const { return look_; }
    const std::array<GaugeTick, 7>& ticks() const { return ticks_; }
    bool ticksPlaced() const { return resized_; }
    const std::array<QString, 7>& scaleLabels() const { return scaleLabels_; }
    TwipPoint needleEnd() const { return needleEnd_; }
    qint32 needleLength() const { return needleLength_; }
    int needleZone() const { return needleZone_; }
    RgbColor needleColour() const { return needleColour_; }
    TwipRect circleRect() const { return circle_; }
    TwipRect valueRect() const { return valueBox_; }
    TwipRect caption1Rect() const { return caption1Box_; }
    TwipRect caption2Rect() const { return caption2Box_; }
    const QString& valueText() const { return valueText_; }
    const QString& caption1Text() const { return caption1Text_; }
    const QString& caption2Text() const { return caption2Text_; }
    // Point sizes the labels show: the design sizes until the first resize,
    // then the unrounded sizes rounded.
    double scaleFontPoints() const;
    double captionFontPoints() const;
    double valueFontPoints() const;
    double unroundedScaleFont() const { return scaleFont_; }

private:
    static bool setIfDifferent(QString& shown, const QString& text);

    qint32 width_ = DesignSize;
    qint32 height_ = DesignSize;
    qint32 rememberedWidth_ = DesignSize;
    qint32 rememberedHeight_ = DesignSize;
    bool resized_ = false;
    double scaleFont_ = 15.75;
    double captionFont_ = 14.25;
    double valueFont_ = 32.25;
    TachyonizerLook look_;
    std::array<GaugeTick, 7> ticks_ {};
    std::array<QString, 7> scaleLabels_ {};
    TwipRect circle_ {0, 0, DesignSize, DesignSize};
    TwipRect valueBox_ {2130, 3660, 1635, 780};
    TwipRect caption1Box_ {2220, 4740, 1560, 345};
    TwipRect caption2Box_ {2220, 5100, 1560, 345};
    QString valueText_;
    QString caption1Text_;
    QString caption2Text_;
    TwipPoint needleEnd_ {DesignSize / 2, DesignSize / 2};
    qint32 needleLength_ = 0;
    int needleZone_ = 0;
    RgbColor needleColour_ = Rgb::Red;
};
