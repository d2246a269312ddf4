#pragma once

#include "pages/dashboard/dashboard_strip.h"
#include "forms/frm_vepdashboard_ops.h"
#include "ui/controls/design_form.h"
#include "ui/controls/design_table.h"

#include <array>

struct ProgramState;

// The dashboard strip along the bottom of the main window: state and engine
// speed, injection times, temperatures, pressures and load, lambda, and the
// OBD fuel trims or the instant corrections, in seven small panels.
class FRM_VEPDashBoard : public DesignForm, public FRM_VEPDashBoardOps {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 11835;
    static constexpr int DesignHeight = 1755;

    FRM_VEPDashBoard(ProgramState& state, QWidget* parent = nullptr);

    void VisulizzaBarraVariabili() override;
    void CaricaLingua() override;
    void Show() override { show(); }
    void Hide() override { hide(); }
    QString LABSXL_Caption(int index) const override;
    qint32 Left() const override { return x() * 15; }
    qint32 Top() const override { return y() * 15; }

    std::array<QWidget*, 7> FRM {};
    std::array<QLabel*, 7> LABSXH {};
    std::array<QLabel*, 7> LABSXL {};
    std::array<QLabel*, 8> LABDXH {};
    std::array<QLabel*, 9> LABDXL {};
    QLabel* LABDIDA = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QList<DesignRow<FRM_VEPDashBoard>> designTable();

    ProgramState& state_;
    FormSlot<FRM_VEPDashBoardOps> slot_;
    StripTexts texts_;
};
