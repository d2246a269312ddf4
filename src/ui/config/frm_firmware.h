/*
 * Splits the page into an interface for the code that drives it and handlers for the user. Texts,
 * enabled states and the bar's width arrive through the FrmFirmwareOps overrides, and the clicks
 * and Esc answer through the program state, held by reference, which must therefore outlive the
 * page. The constructor fills the control pointers, and the overrides use them without a check.
 */
#pragma once

#include "forms/frm_firmware_ops.h"
#include "ui/controls/design_form.h"
#include "ui/controls/design_table.h"

class QFrame;
struct ProgramState;

// The firmware update page, page 13: compares the ECU's firmware with the
// program's image and runs the update in its OK click.
class FrmFirmware final : public DesignForm, public FrmFirmwareOps {
    Q_OBJECT
public:
    explicit FrmFirmware(ProgramState& state, QWidget* parent = nullptr);

    // FrmFirmwareOps.
    void SetCmdOldSWEnabled(bool enabled) override;
    void SetCmdCancelEnabled(bool enabled) override;
    void SetCmdOkEnabled(bool enabled) override;
    void SetCmdUpdateEnabled(bool enabled) override;
    void SetLblMsg(const QString& text) override;
    QString LblMsg() override;
    // The dictionary entry of the page's section marker, 0 until CaricaLingua has found it.
    int OffsetLingua() override { return offsetLingua_; }
    void CaricaLingua() override;
    void CaricaVersioneCentralina(const QByteArray& ecuId, const QByteArray& imageId) override;
    void SetFrmInfoCaption(const QString& text) override;
    void SetLblInfoCaption(const QString& text) override;
    void SetCmdOldSWVisible(bool visible) override;
    void SetVersionTexts(const QString& ecu, const QString& image) override;
    void SetLblBackBar(const QString& text) override;
    int LblBackBarWidth() override;
    void SetShpBarUpDateVisible(bool visible) override;
    bool ShpBarUpDateVisible() override;
    void SetShpBarUpDateWidth(int twips) override;
    // The width last set, in design twips and never below 0; a resize of the page does not change
    // it.
    int ShpBarUpDateWidth() override { return barTwips_; }

    void CmdUpdate_Click();
    void CmdOk_Click();
    void CmdCancel_Click();
    void CmdOldSW_Click();
    void Form_KeyUp(int keyCode);

    LvButton* CmdUpdate = nullptr;
    LvButton* CmdOk = nullptr;
    LvButton* CmdCancel = nullptr;
    LvButton* CmdOldSW = nullptr;
    QLabel* FrmInfo = nullptr;
    QLabel* LblInfo = nullptr;
    QLabel* LblBackBar = nullptr;
    QFrame* ShpBarUpDate = nullptr;
    // The trailing underscore keeps the label apart from the LblMsg() method, which returns its
    // text.
    QLabel* LblMsg_ = nullptr;
    QLabel* LblRelEcu = nullptr;
    QLabel* LblRelFle = nullptr;
    QLabel* LblRelEcu_Val = nullptr;
    QLabel* LblRelFle_Val = nullptr;
    QFrame* SHP_Contorno = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void afterPlacing() override;

private:
    static QList<DesignRow<FrmFirmware>> designTable();
    void finishControls();
    void placeBar();
    void giveBarsBack();
    QString text(int n) const;

    ProgramState& state_;
    FormSlot<FrmFirmwareOps> slot_;
    DesignCaptions captions_;
    int offsetLingua_ = 0;
    // Starts at the width in the bar's design row, 3 pixels at 15 twips each.
    int barTwips_ = 45;
    // True while CmdOk_Click is inside the update run.
    bool updateRunning_ = false;
};
