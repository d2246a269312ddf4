#pragma once

#include "pages/settings/start_menu.h"
#include "forms/frm_vepmenu_ops.h"
#include "ui/controls/design_form.h"
#include "ui/controls/design_table.h"

#include <QPixmap>
#include <QPointer>

#include <array>
#include <functional>

class FrmPw;
struct ProgramState;

// The start menu, page 16: eight round picture buttons with titles that open
// the program's sections or close it, alert pictures on the diagnosis and
// ECU buttons, and the login gesture on the logo.
class FRM_VEPMenu final : public DesignForm, public FRM_VEPMenuOps {
    Q_OBJECT
public:
    FRM_VEPMenu(ProgramState& state, QWidget* parent = nullptr);

    void CaricaLingua() override;
    void AggiornaIcone() override;
    void UpdateDiscrepanza() override;
    void SetBUT_RoundVisible(int index, bool visible) override;
    void SetLAB_TitleVisible(int index, bool visible) override;

    // Whether the fitted pressure sensor disagrees with the expected one;
    // false until the configuration pages supply the check.
    void setSensorDiscrepancyCheck(std::function<bool()> check) { sensorDiscrepancy_ = std::move(check); }

    void BUT_Round_Click(int index);
    void BUT_Round_MouseOnButton(int index, bool onButton);
    void Image1_MouseUp(int shiftState);
    bool alertMark(int index) const { return tags_[std::size_t(index)]; }
    int pictureShown(int index) const { return pictureShown_[std::size_t(index)]; }
    FrmPw* loginDialog() const { return login_; }

    std::array<LvButton*, StartMenuButtonCount> BUT_Round {};
    std::array<QLabel*, StartMenuButtonCount> LAB_Title {};

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static QList<DesignRow<FRM_VEPMenu>> designTable();
    void Form_Load();
    void showPicture(int index, int picture);
    void updateAlert(int index, bool holds);
    bool hasSensorDiscrepancy() const { return sensorDiscrepancy_ && sensorDiscrepancy_(); }

    ProgramState& state_;
    DesignCaptions captions_;
    QPixmap background_;
    std::array<bool, StartMenuButtonCount> tags_ {};
    std::array<int, StartMenuButtonCount> pictureShown_ {};
    std::function<bool()> sensorDiscrepancy_;
    QPointer<FrmPw> login_;
};
