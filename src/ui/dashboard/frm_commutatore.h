#pragma once

#include "forms/frm_commutatore_ops.h"
#include "pages/dashboard/switch_panel.h"
#include "ui/controls/design_form.h"
#include "ui/controls/ecu_values_view.h"

#include <QImage>

struct ProgramState;

// The changeover switch panel: a picture of the car's switch with its seven
// LEDs lit, blinking or dark as block 1 reports them. A click asks for the
// fuel change, a Shift-click sets one flag bit of block 15.
class FrmCommutatore : public DesignForm, public FrmCommutatoreOps, public EcuValuesView {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 1350;
    static constexpr int DesignHeight = 1500;

    FrmCommutatore(ProgramState& state, QWidget* parent = nullptr);

    void VisualizzaStatoCommutatore() override;
    // EcuValuesView: the switch's lamps.
    void showConnection() override { VisualizzaStatoCommutatore(); }
    void CaricaImgCommutatore(const QString& path) override;
    void Show() override { show(); }
    void Hide() override { hide(); }
    void SetEnabled(bool enabled) override { setEnabled(enabled); }

    const SwitchBlinkState& blink() const { return blink_; }
    const std::array<RgbColor, SwitchLedCount>& ledColours() const { return leds_; }
    bool pressed() const { return pressed_; }
    // The picture's place in the panel, pixels.
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    ProgramState& state_;
    FormSlot<FrmCommutatoreOps> slot_;
    SwitchBlinkState blink_;
    std::array<RgbColor, SwitchLedCount> leds_;
    QImage picture_;
    QRect frame_;
    bool pressed_ = false;
};
