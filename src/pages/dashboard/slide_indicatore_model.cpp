/*
 * Turns a value into the colours of fifteen LEDs and the place of a cursor, and scales the whole
 * layout when the control is resized. Setting the value clamps it to the stored range and relights
 * every LED; the lit ones form a run from the middle LED out to the value. No separate lit flag
 * exists: an LED's colours are its state, and its outline tells which colour family it belongs to.
 * Resizing scales from the last accepted size, so successive calls build on one another.
 */
#include "pages/dashboard/slide_indicatore_model.h"

#include "base/numbers.h"

namespace {

struct LedFamily {
    LedLook unlit;
    LedLook lit;
};

// The six outlines must stay distinct, because familyOf recognises a family by outline alone.
// Giving two families the same outline would make LEDs change colour when relit.
constexpr LedFamily GreenFamily {{{0, 64, 0}, {0, 128, 0}}, {{0, 192, 0}, {0, 255, 0}}};
constexpr LedFamily YellowFamily {{{64, 64, 0}, {128, 128, 0}}, {{192, 192, 0}, {255, 255, 0}}};
constexpr LedFamily RedFamily {{{64, 0, 0}, {128, 0, 0}}, {{192, 0, 0}, {255, 0, 0}}};

// The family is known only from the LED's present outline.
const LedFamily& familyOf(const LedLook& led)
{
    if (led.outline == YellowFamily.lit.outline || led.outline == YellowFamily.unlit.outline)
        return YellowFamily;
    if (led.outline == RedFamily.lit.outline || led.outline == RedFamily.unlit.outline)
        return RedFamily;
    // Green is also the answer for an outline that matches no family.
    return GreenFamily;
}

// LEDs 0 to 4 are green, 5 to 9 yellow and 10 to 14 red.
const LedFamily& designFamily(int k)
{
    if (k < 5)
        return GreenFamily;
    if (k < 10)
        return YellowFamily;
    return RedFamily;
}

constexpr LedLook BarLooks[] = {{{128, 0, 0}, {192, 0, 0}},
                                {{128, 128, 0}, {192, 192, 0}},
                                {{0, 128, 0}, {0, 192, 0}},
                                {{128, 128, 0}, {192, 192, 0}},
                                {{128, 0, 0}, {192, 0, 0}}};
constexpr LedLook BarModeCursor {{192, 192, 192}, {255, 255, 255}};

} // namespace

SlideIndicatoreModel::SlideIndicatoreModel()
{
    for (int k = 0; k < LedCount; ++k) {
        leds_[k] = designFamily(k).unlit;
        // A pitch of 480 with a width of 375 leaves gaps of 105 twips. The last LED ends at 120 +
        // 480 x 14 + 375 = 7215, level with the end of the last bar.
        ledRects_[k] = {120.0 + 480.0 * k, 480, 375, 375};
    }
}

LedLook SlideIndicatoreModel::barLook(int k)
{
    // k must be 0 to 4; it is not checked here.
    return BarLooks[k];
}

qint32 SlideIndicatoreModel::valMin() const { return roundHalfEvenToInt(valMin_); }
qint32 SlideIndicatoreModel::valMax() const { return roundHalfEvenToInt(valMax_); }

void SlideIndicatoreModel::setValOre(float value)
{
    if (value < valMin_)
        value = valMin_;
    else if (value > valMax_)
        value = valMax_;
    valOre_ = value;
    RefreshLeds();
}

bool SlideIndicatoreModel::isLedLit(int k) const
{
    return leds_[k] == familyOf(leds_[k]).lit;
}

void SlideIndicatoreModel::SetLedState(int led, bool lit)
{
    // The family has to be read before the look is overwritten, as the old outline is the one
    // record of it.
    const LedFamily& family = familyOf(leds_[led]);
    leds_[led] = lit ? family.lit : family.unlit;
}

void SlideIndicatoreModel::RefreshLeds()
{
    const float v = valOre_;
    // The range is cut into fifteen equal steps with sixteen thresholds. For a range of 0 to 15
    // each step is 1 and threshold j equals j.
    const float d = static_cast<float>((static_cast<double>(valMax_) - valMin_) / 15.0);
    std::array<float, LedCount + 1> t {};
    for (int j = 0; j <= LedCount; ++j)
        t[j] = static_cast<float>(j * static_cast<double>(d) + valMin_);

    // The middle LED stays lit for every value. With thresholds 0 to 15, a value of 4.5 lights
    // LEDs 4 to 7, a value of 10 lights 7 to 10, and 7.5 lights the middle one alone.
    SetLedState(7, true);
    for (int k = 0; k <= 6; ++k)
        SetLedState(k, t[k + 1] > v);
    for (int k = 8; k < LedCount; ++k)
        SetLedState(k, t[k] <= v);

    int found = -1;
    // The first match wins, so a value exactly on a threshold puts the cursor on the lower LED: 10
    // gives LED 9.
    for (int k = 0; k < LedCount && found < 0; ++k)
        if (t[k] <= v && v <= t[k + 1])
            found = k;
    if (found < 0)
        return; // rounding of the thresholds left the value outside every LED

    const TwipRect& led = ledRects_[found];
    // Centres the cursor on the LED. In the design layout at LED 0, (150 - 375) / 2 is -112.5,
    // rounded to -112, so left becomes 232; top becomes 480 - 60 = 420.
    cursor_.left = led.left - roundHalfEven((cursor_.width - led.width) / 2);
    cursor_.top = led.top - roundHalfEven((cursor_.height - led.height) / 2);
    // Must come after the LEDs are relit, since the cursor copies the LED's new colours.
    cursorLook_ = SL_LambTy ? leds_[found] : BarModeCursor;
    cursorLed_ = found;
}

bool SlideIndicatoreModel::setIfDifferent(QString& shown, const QString& text)
{
    if (shown == text)
        return false;
    shown = text;
    return true;
}

bool SlideIndicatoreModel::setTitle(const QString& text)
{
    SL_STRTit = text;
    return setIfDifferent(titleShown_, text);
}

bool SlideIndicatoreModel::setLeft(const QString& text)
{
    SL_STRLef = text;
    return setIfDifferent(leftShown_, text);
}

bool SlideIndicatoreModel::setRight(const QString& text)
{
    SL_STRRig = text;
    return setIfDifferent(rightShown_, text);
}

bool SlideIndicatoreModel::setValueText(const QString& text)
{
    SL_STRVal = text;
    return setIfDifferent(valueShown_, text);
}

void SlideIndicatoreModel::resize(qint32 newWidth, qint32 newHeight)
{
    // A zero size is refused because it would collapse every rectangle to nothing and leave a zero
    // divisor for the next resize.
    if (newWidth <= 0 || newHeight <= 0 || rememberedWidth_ <= 0 || rememberedHeight_ <= 0)
        return;
    const double rW = static_cast<double>(newWidth) / rememberedWidth_;
    const double rH = static_cast<double>(newHeight) / rememberedHeight_;
    border_ = border_.scaled(rW, rH);
    back_ = back_.scaled(rW, rH);
    for (auto& r : ledRects_)
        r = r.scaled(rW, rH);
    for (auto& r : barRects_)
        r = r.scaled(rW, rH);
    // The cursor scales with the LEDs, so it keeps its place without a new value.
    cursor_ = cursor_.scaled(rW, rH);
    title_ = title_.scaled(rW, rH);
    left_ = left_.scaled(rW, rH);
    centre_ = centre_.scaled(rW, rH);
    right_ = right_.scaled(rW, rH);
    // Becomes the divisor for the next call, so it must change in the same call that scales the
    // rectangles.
    rememberedWidth_ = newWidth;
    rememberedHeight_ = newHeight;
    titleFont_ *= rW;
    otherFont_ *= rW;
    resized_ = true;
}

double SlideIndicatoreModel::titleFontPoints() const
{
    // Rounded on reading while the stored size keeps its fraction, so repeated resizes do not add
    // up rounding errors. Halving the width takes 13.5 to 6.75, reported as 7.
    return resized_ ? roundHalfEven(titleFont_) : titleFont_;
}

double SlideIndicatoreModel::otherFontPoints() const
{
    return resized_ ? roundHalfEven(otherFont_) : otherFont_;
}
