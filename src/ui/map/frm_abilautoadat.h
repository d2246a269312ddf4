#pragma once

#include "forms/frm_abilautoadat_ops.h"
#include "ui/controls/design_table.h"
#include "ui/controls/ecu_values_view.h"

#include <QDialog>

#include <functional>

class QPushButton;
struct ProgramState;

// The adaptivity warning: a question (Yes switches the ECU's adaptive
// learning off for the time being, No edits with it on) that after Yes
// shrinks to a blinking reminder whose Replace switches it on again. Not
// modal: the main window stays usable while it is open.
class FrmAbilAutoAdat final : public QDialog, public FrmAbilAutoAdatOps, public EcuValuesView {
    Q_OBJECT
public:
    // stripCorner: the live-values strip's top-left corner on the screen,
    // where the reminder goes.
    FrmAbilAutoAdat(ProgramState& state, QWidget* mainWindow, std::function<QPoint()> stripCorner);
    ~FrmAbilAutoAdat() override;

    void Show() override;
    void Lampeggio() override;
    void ShowReminder() override;
    void Unload() override;
    // EcuValuesView: the question and the reminder belong to the connection
    // they were asked of; they close, and the restore stays owed to its ECU.
    void showConnection() override;

    QLabel* TxtMsg = nullptr;
    QPushButton* CmdSi = nullptr;
    QPushButton* CmdNo = nullptr;
    QPushButton* CmdReplace = nullptr;
    bool reminderShown() const { return reminder_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override {}

private:
    static QList<DesignRow<FrmAbilAutoAdat>> designTable();
    void load();
    void setBackground(const QColor& colour);
    void answerYes();
    void answerNo();
    void replace();

    ProgramState& state_;
    QWidget* mainWindow_;
    std::function<QPoint()> stripCorner_;
    bool reminder_ = false;
    bool yellow_ = false;
    // Placed once: the window changes size between the question and the
    // reminder, and its controls keep their design places in both.
    DesignLayout layout_;
    DesignCaptions captions_;
};
