/*
 * Wraps the indicator's model in a widget whose setters write to the model and, apart from the two
 * range setters, see to the repaint. The getters read the same model, so the widget holds no
 * second copy that could fall out of step. Size changes reach the model through resizeEvent, and
 * paintEvent draws what the model then holds.
 */
#pragma once

#include "pages/dashboard/slide_indicatore_model.h"
#include "ui/controls/gauge_paint.h"

#include <QWidget>

// The LED-bar indicator control: 15 LEDs (or five colour bars) with a cursor
// over the value, a title and three texts below. Colour, font and mode
// setters apply at once; the range setters show nothing until the next value.
class SlideIndicatore : public QWidget {
    Q_OBJECT
public:
    explicit SlideIndicatore(QWidget* parent = nullptr);

    float SL_ValOre() const { return model_.valOre(); }
    void setSL_ValOre(float value);
    qint32 SL_ValMin() const { return model_.valMin(); }
    void setSL_ValMin(qint32 value) { model_.setValMin(value); }
    qint32 SL_ValMax() const { return model_.valMax(); }
    void setSL_ValMax(qint32 value) { model_.setValMax(value); }

    QString SL_STRTit() const { return model_.SL_STRTit; }
    // The model takes the text first and its result goes to repaintIfChanged, while the appearance
    // setters below ask for a repaint each time.
    void setSL_STRTit(const QString& text) { repaintIfChanged(*this, model_.setTitle(text)); }
    QString SL_STRLef() const { return model_.SL_STRLef; }
    void setSL_STRLef(const QString& text) { repaintIfChanged(*this, model_.setLeft(text)); }
    QString SL_STRRig() const { return model_.SL_STRRig; }
    void setSL_STRRig(const QString& text) { repaintIfChanged(*this, model_.setRight(text)); }
    QString SL_STRVal() const { return model_.SL_STRVal; }
    void setSL_STRVal(const QString& text) { repaintIfChanged(*this, model_.setValueText(text)); }

    // The field is written without comparing, so an equal colour asks for a repaint too. Qt merges
    // requests made in a row into one paint, so a host can set many properties together at little
    // cost.
    void setSL_TITLEFont_Colore(RgbColor c) { model_.SL_TITLEFont_Colore = c; ApplyAppearance(); }
    void setSL_TITLEFont_Nome(const QString& name) { model_.SL_TITLEFont_Nome = name; ApplyAppearance(); }
    void setSL_TITLEFont_Bold(bool bold) { model_.SL_TITLEFont_Bold = bold; ApplyAppearance(); }
    void setSL_OTHERFont_Colore(RgbColor c) { model_.SL_OTHERFont_Colore = c; ApplyAppearance(); }
    void setSL_OTHERFont_Nome(const QString& name) { model_.SL_OTHERFont_Nome = name; ApplyAppearance(); }
    void setSL_OTHERFont_Bold(bool bold) { model_.SL_OTHERFont_Bold = bold; ApplyAppearance(); }
    void setSL_BACK_Color(RgbColor c) { model_.SL_BACK_Color = c; ApplyAppearance(); }
    void setSL_BARRA_Color(RgbColor c) { model_.SL_BARRA_Color = c; ApplyAppearance(); }
    void setSL_BORDER_Color(RgbColor c) { model_.SL_BORDER_Color = c; ApplyAppearance(); }
    bool SL_LambTy() const { return model_.SL_LambTy; }
    // True draws the LED circles, false the colour bars; paintEvent never draws both.
    void setSL_LambTy(bool ledRow) { model_.SL_LambTy = ledRow; ApplyAppearance(); }
    bool SL_ShpBkVis() const { return model_.SL_ShpBkVis; }
    void setSL_ShpBkVis(bool shown) { model_.SL_ShpBkVis = shown; ApplyAppearance(); }

    // Read-only, so that changes go through the setters above.
    const SlideIndicatoreModel& model() const { return model_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ApplyAppearance() { update(); }

    SlideIndicatoreModel model_;
};
