/*
 * Computes the geometry, colours and texts of a round gauge with a needle, seven ticks and three
 * colour zones. Values become whole-degree angles, and angles become points around the centre;
 * needle, zone limits and ticks all go through the same conversion. Callers write to props, then
 * Aggiorna_Parametri_Visuali copies looks, texts and scale labels to what is shown, while
 * setValOre moves the needle. Resize lays out the ticks and redraws the needle, because both
 * depend on the control's size.
 */
#include "pages/dashboard/tachyonizer_model.h"

#include "base/numbers.h"

#include <cmath>

namespace {

// Precise enough here, as the results are rounded to whole twips.
constexpr double Pi = 3.14159;
// Angle 0 points left and 90 straight up. The arc runs from -36 at the lower left to 216 at the
// lower right, and six steps of 42 degrees fill its 252.
constexpr qint32 LowEndAngle = -36;
constexpr qint32 ArcDegrees = 252;
constexpr qint32 TickStepDegrees = 42;

qint32 roundTwips(double v) { return roundHalfEvenToInt(v); }

} // namespace

qint32 gaugeAngle(double value, qint32 valMin, qint32 valMax)
{
    // Widened to 64 bits because the difference of two 32-bit ends can overflow. An empty range
    // puts the needle at the low end and avoids dividing by zero.
    const qint64 span = static_cast<qint64>(valMax) - valMin;
    if (span == 0)
        return LowEndAngle;
    // Rounded down, so the needle moves on only after a full degree. On 0 to 6000, 3000 gives 126
    // - 36 = 90, and 100 gives 4.2, so 4 - 36 = -32. Values outside the range are not clamped
    // here.
    const double degrees = std::floor((value - valMin) * ArcDegrees / static_cast<double>(span));
    return roundHalfEvenToInt(degrees) + LowEndAngle;
}

TwipPoint gaugeDialPoint(qint32 cx, qint32 cy, qint32 angleDeg, qint32 radius)
{
    const double rad = angleDeg * Pi / 180.0;
    // Both terms are negated because angle 0 lies to the left and y grows downwards: centre (1000,
    // 1000), angle 90 and radius 600 give (1000, 400).
    return {cx + roundTwips(-std::cos(rad) * radius), cy + roundTwips(-std::sin(rad) * radius)};
}

int gaugeZone(qint32 angle, qint32 secondAngle, qint32 thirdAngle)
{
    // The higher limit is tested first, and a needle exactly on a limit stays in the lower zone.
    // On 0 to 6000 with a limit of 4000 (132 degrees), 4010 is still 132 and in zone 0, while 4024
    // reaches 133 and zone 1.
    if (angle > thirdAngle)
        return 2;
    if (angle > secondAngle)
        return 1;
    return 0;
}

std::array<QString, 7> gaugeScaleLabels(qint32 valMin, qint32 valMax)
{
    // The step is a whole number, so the last label can differ from valMax: 0 to 8000 gives steps
    // of 1333 and ends at 7998.
    const qint64 step = roundHalfEvenToInt((static_cast<double>(valMax) - valMin) / 6.0);
    std::array<QString, 7> labels;
    for (int k = 0; k < 7; ++k)
        labels[k] = QString::number(valMin + k * step);
    return labels;
}

QPointF gaugeLabelTopLeft(int k, TwipPoint tickEnd, double w, double h)
{
    const double x = tickEnd.x;
    const double y = tickEnd.y;
    // Labels sit outside the tick's outer end, 15 twips away: 0 to 2 to its left, 3 centred above
    // the top tick, the rest to its right.
    switch (k) {
    case 0: return {x - w - 15, y + 15};
    case 1: return {x - w - 15, y - h / 2};
    case 2: return {x - w - 15, y - h - 15};
    case 3: return {x - w / 2, y - h - 15};
    case 4: return {x + 15, y - h - 15};
    case 5: return {x + 15, y - h / 2};
    default: return {x + 15, y + 15};
    }
}

TachyonizerModel::TachyonizerModel()
{
    // Takes over looks and texts only; tick positions come from resize and the needle from
    // PlottaVal.
    Aggiorna_Parametri_Visuali();
}

TwipPoint TachyonizerModel::centre() const
{
    // Reads the stored size, so resize must update width_ and height_ before asking for it.
    return {roundTwips(width_ / 2.0), roundTwips(height_ / 2.0)};
}

void TachyonizerModel::Aggiorna_Parametri_Visuali()
{
    look_.tickWidth = props.TK_Bordo_Scala;
    look_.tickColour = props.TK_Colore_Scala;
    look_.circleVisible = props.TK_Cerchio_Visible;
    look_.circleTransparent = props.TK_Cerchio_Trasparente;
    look_.circleBorderWidth = props.TK_Cerchio_SpessoreBordo;
    look_.circleBorderColour = props.TK_Cerchio_ColoreBordo;
    look_.circleFill = props.TK_Cerchio_ColoreInterno;
    look_.backgroundTransparent = props.TK_Tachione_Trasparente;
    look_.background = props.TK_Tachione_ColoreSfondo;
    look_.needleWidth = props.TK_Indicatore_Spessore;
    look_.scaleColour = props.TK_ScalFont_Colore;
    look_.scaleFont = props.TK_ScalFont_Nome;
    look_.scaleBold = props.TK_ScalFont_Bold;
    // The labels are rebuilt nowhere else, so a new range needs this call to show on the scale.
    // The needle waits for the next PlottaVal.
    scaleLabels_ = gaugeScaleLabels(props.TK_ValMin, props.TK_ValMax);
    look_.captionColour = props.TK_CommFont_Colore;
    look_.captionFont = props.TK_CommFont_Nome;
    look_.captionBold = props.TK_CommFont_Bold;
    look_.valueColour = props.TK_MainFont_Colore;
    look_.valueFont = props.TK_MainFont_Nome;
    look_.valueBold = props.TK_MainFont_Bold;
    caption1Text_ = props.TK_Dida1;
    caption2Text_ = props.TK_Dida2;
    valueText_ = props.TK_ValCha;
}

void TachyonizerModel::PlottaVal()
{
    // Three tenths of the height, so the tip stops short of the ticks: at height 3000 the needle
    // is 900 long and the ticks run from 1000 to 1100.
    needleLength_ = roundTwips(height_ / 3.0 - height_ / 30.0);
    const qint32 a = gaugeAngle(props.TK_ValOre, props.TK_ValMin, props.TK_ValMax);
    const qint32 a2 = gaugeAngle(props.TK_Val2ND, props.TK_ValMin, props.TK_ValMax);
    const qint32 a3 = gaugeAngle(props.TK_Val3RD, props.TK_ValMin, props.TK_ValMax);
    // The zone is judged on the rounded angles, not the raw values, so the colour changes together
    // with a visible movement of the needle.
    needleZone_ = gaugeZone(a, a2, a3);
    const TwipPoint c = centre();
    needleEnd_ = gaugeDialPoint(c.x, c.y, a, needleLength_);
    const RgbColor zoneColours[] = {props.TK_Colore1, props.TK_Colore2, props.TK_Colore3};
    needleColour_ = zoneColours[needleZone_];
}

void TachyonizerModel::setValOre(float value)
{
    // Compared as double, which holds every 32-bit limit exactly where a 32-bit real might not.
    // The clamped value is what gets stored.
    const double v = value;
    if (v < props.TK_ValMin)
        value = static_cast<float>(props.TK_ValMin);
    else if (v > props.TK_ValMax)
        value = static_cast<float>(props.TK_ValMax);
    props.TK_ValOre = value;
    PlottaVal();
}

bool TachyonizerModel::setIfDifferent(QString& shown, const QString& text)
{
    if (shown == text)
        return false;
    shown = text;
    return true;
}

bool TachyonizerModel::setValCha(const QString& text)
{
    // The property is stored even when the shown text already matches; the result says whether a
    // repaint is needed.
    props.TK_ValCha = text;
    return setIfDifferent(valueText_, text);
}

bool TachyonizerModel::setDida1(const QString& text)
{
    props.TK_Dida1 = text;
    return setIfDifferent(caption1Text_, text);
}

bool TachyonizerModel::setDida2(const QString& text)
{
    props.TK_Dida2 = text;
    return setIfDifferent(caption2Text_, text);
}

void TachyonizerModel::resize(qint32 newWidth, qint32 newHeight)
{
    if (newWidth <= 0 || newHeight <= 0 || rememberedWidth_ <= 0 || rememberedHeight_ <= 0)
        return; // a minimised or zero-sized control keeps its last layout
    const double rW = static_cast<double>(newWidth) / rememberedWidth_;
    const double rH = static_cast<double>(newHeight) / rememberedHeight_;
    width_ = newWidth;
    height_ = newHeight;

    const qint32 b = look_.circleBorderWidth;
    // The halving is in whole pixels: a border of 3 moves the circle in by 1 pixel and makes it 3
    // pixels smaller. The width comes from look_, so a changed property must be copied there
    // first.
    const double inset = TwipsPerPixel * (b / 2);
    circle_ = {inset, inset, static_cast<double>(newWidth) - TwipsPerPixel * b,
               static_cast<double>(newHeight) - TwipsPerPixel * b};
    // The boxes scale from their previous size, while the circle and ticks are worked out afresh
    // from the new one.
    valueBox_ = valueBox_.scaled(rW, rH);
    caption1Box_ = caption1Box_.scaled(rW, rH);
    caption2Box_ = caption2Box_.scaled(rW, rH);

    rememberedWidth_ = newWidth;
    rememberedHeight_ = newHeight;
    // Fonts follow the width, whereas the dial's radii follow the height.
    scaleFont_ *= rW;
    captionFont_ *= rW;
    valueFont_ *= rW;
    resized_ = true;

    const qint32 ri = roundTwips(height_ / 3.0);
    const qint32 ro = roundTwips(height_ / 3.0 + height_ / 30.0);
    const TwipPoint c = centre();
    for (int k = 0; k < 7; ++k) {
        // The low end always maps to -36, even for an empty range, so the ticks stand at -36, 6,
        // 48, 90, 132, 174 and 216 whatever the limits are.
        const qint32 theta = gaugeAngle(props.TK_ValMin, props.TK_ValMin, props.TK_ValMax) + TickStepDegrees * k;
        ticks_[k] = {gaugeDialPoint(c.x, c.y, theta, ri), gaugeDialPoint(c.x, c.y, theta, ro)};
    }
    look_.tickWidth = props.TK_Bordo_Scala;
    look_.tickColour = props.TK_Colore_Scala;
    // Comes last, as the needle's length and centre depend on the size stored above.
    PlottaVal();
}

double TachyonizerModel::scaleFontPoints() const
{
    // The fraction stays in the stored size and is rounded only on reading, so a series of small
    // resizes does not drift.
    return resized_ ? roundHalfEven(scaleFont_) : scaleFont_;
}

double TachyonizerModel::captionFontPoints() const
{
    return resized_ ? roundHalfEven(captionFont_) : captionFont_;
}

double TachyonizerModel::valueFontPoints() const
{
    return resized_ ? roundHalfEven(valueFont_) : valueFont_;
}
