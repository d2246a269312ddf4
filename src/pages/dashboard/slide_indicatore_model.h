/*
 * Holds everything a painter needs to draw the LED bar: rectangles, colours, texts and font sizes,
 * read through the getters. The caller sets the range first and the value after it, since the
 * value setter does the clamping and relighting. Each text exists twice, as the property and as
 * the text on show, which lets a setter report whether anything visible changed. The public colour
 * and font properties are storage for the painter; SL_LambTy is the one property the model's own
 * logic reads.
 */
#pragma once

#include "base/rgb_color.h"
#include "pages/dashboard/twips.h"

#include <QString>

#include <array>

// Comparing both colours is how the model tells a lit LED from an unlit one, so the two looks of a
// family must differ.
struct LedLook {
    RgbColor outline;
    RgbColor fill;

    constexpr bool operator==(const LedLook&) const = default;
};

// The LED-bar indicator without widgets: properties, LED and cursor state,
// and the resize rule, in twips. Font and colour setters of the control
// apply at once; the range setters only store.
class SlideIndicatoreModel {
public:
    // The coordinates below are laid out for this size, and the first resize takes its ratios from
    // it.
    static constexpr qint32 DesignWidth = 7380;
    static constexpr qint32 DesignHeight = 1380;
    static constexpr int LedCount = 15;
    static constexpr int BarCount = 5;

    SlideIndicatoreModel();

    // Properties (the ones without logic are plain members).
    QString SL_STRTit;
    // Writing a text property directly leaves the shown text as it was; the setters below update
    // both.
    QString SL_STRLef;
    QString SL_STRRig;
    QString SL_STRVal;
    RgbColor SL_TITLEFont_Colore = Rgb::Black;
    QString SL_TITLEFont_Nome = QStringLiteral("Arial");
    bool SL_TITLEFont_Bold = true;
    RgbColor SL_OTHERFont_Colore = Rgb::Black;
    QString SL_OTHERFont_Nome = QStringLiteral("Arial");
    bool SL_OTHERFont_Bold = false;
    RgbColor SL_BACK_Color = Rgb::White;
    RgbColor SL_BARRA_Color = Rgb::White;
    RgbColor SL_BORDER_Color = Rgb::Black;
    // True makes the cursor copy the colours of the LED it stands on; false gives it a fixed grey
    // outline and white fill. A change shows at the next setValOre.
    bool SL_LambTy = true;
    bool SL_ShpBkVis = true;

    float valOre() const { return valOre_; }
    void setValOre(float value); // clamps to the range, then relights the LEDs
    // The ends are held as 32-bit reals and rounded to whole numbers on reading.
    qint32 valMin() const;
    qint32 valMax() const;
    // Neither end setter clamps the current value or relights the LEDs, so call setValOre after
    // changing the range.
    void setValMin(qint32 value) { valMin_ = static_cast<float>(value); }
    void setValMax(qint32 value) { valMax_ = static_cast<float>(value); }

    // Text setters: true when the shown text changed (a repaint).
    bool setTitle(const QString& text);
    bool setLeft(const QString& text);
    bool setRight(const QString& text);
    bool setValueText(const QString& text);
    // The text on show, which is the design placeholder until the matching setter is first called
    // with something else.
    const QString& titleShown() const { return titleShown_; }
    const QString& leftShown() const { return leftShown_; }
    const QString& rightShown() const { return rightShown_; }
    const QString& valueShown() const { return valueShown_; }

    void resize(qint32 newWidth, qint32 newHeight);

    const std::array<LedLook, LedCount>& leds() const { return leds_; }
    // k must be 0 to 14, as for ledRect.
    bool isLedLit(int k) const;
    LedLook cursorLook() const { return cursorLook_; }
    TwipRect cursorRect() const { return cursor_; }
    // The LED the cursor was last put on, -1 before the first value.
    int cursorLed() const { return cursorLed_; }
    TwipRect ledRect(int k) const { return ledRects_[k]; }
    TwipRect barRect(int k) const { return barRects_[k]; }
    static LedLook barLook(int k);
    TwipRect borderRect() const { return border_; }
    TwipRect backRect() const { return back_; }
    TwipRect titleRect() const { return title_; }
    TwipRect leftRect() const { return left_; }
    TwipRect centreRect() const { return centre_; }
    TwipRect rightRect() const { return right_; }
    // Unrounded until the first accepted resize, whole points after it. Even a resize to the same
    // size turns 13.5 into 14.
    double titleFontPoints() const;
    double otherFontPoints() const;

private:
    // Relights all LEDs from valOre_ and the range, then moves the cursor. If no LED matches, the
    // cursor keeps its place and look.
    void RefreshLeds();
    void SetLedState(int led, bool lit);
    static bool setIfDifferent(QString& shown, const QString& text);

    // Until a range is stored both ends are 0, so any number passed to setValOre is clamped to 0.
    float valOre_ = 0;
    float valMin_ = 0;
    float valMax_ = 0;
    QString titleShown_ = QStringLiteral("TITOLO");
    QString leftShown_ = QStringLiteral("DX");
    QString rightShown_ = QStringLiteral("SX");
    QString valueShown_ = QStringLiteral("CENTER");

    // The constructor fills in the unlit colours; from then on each LED's outline carries its
    // family.
    std::array<LedLook, LedCount> leds_ {};
    LedLook cursorLook_ {Rgb::Black, Rgb::Blue};
    int cursorLed_ = -1;

    // The size that the rectangles below currently fit, not the design size once a resize has been
    // accepted.
    qint32 rememberedWidth_ = DesignWidth;
    qint32 rememberedHeight_ = DesignHeight;
    bool resized_ = false;
    // Both sizes follow the width ratio alone; a change of height leaves them as they are.
    double titleFont_ = 13.5;
    double otherFont_ = 13.5;

    TwipRect border_ {0, 0, 7335, 1335};
    TwipRect back_ {0, 360, 7335, 615};
    std::array<TwipRect, LedCount> ledRects_ {};
    // Each bar starts 15 twips before the previous one ends, for example 1200 against 120 + 1095 =
    // 1215, so their borders overlap.
    std::array<TwipRect, BarCount> barRects_ {{{120, 480, 1095, 375},
                                               {1200, 480, 1095, 375},
                                               {2280, 480, 2775, 375},
                                               {5040, 480, 1095, 375},
                                               {6120, 480, 1095, 375}}};
    // Left and top are replaced at each cursor move, while width and height change through resize
    // alone.
    TwipRect cursor_ {3600, 360, 150, 495};
    TwipRect title_ {600, 30, 6255, 345};
    TwipRect left_ {120, 990, 2415, 345};
    TwipRect centre_ {2520, 990, 2295, 345};
    TwipRect right_ {4800, 990, 2415, 345};
};
