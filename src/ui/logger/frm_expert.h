#pragma once

#include "forms/frm_expert_ops.h"
#include "ui/controls/design_form.h"
#include "ui/controls/design_table.h"

class QPlainTextEdit;
class QPushButton;
struct ProgramState;

// "Data": every live value of block 1 by its field name, refreshed by the
// display tick; the "STOP" toggle freezes the list for reading. Loaded anew
// each time it is opened after a close.
class FrmExpert final : public DesignForm, public FrmExpertOps {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 2760;

    FrmExpert(ProgramState& state, QWidget* mainWindow);

    void Show() override;
    void AggiornaValori() override;

    QPushButton* Check1 = nullptr;
    QPlainTextEdit* Text1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void afterPlacing() override;

private:
    static QList<DesignRow<FrmExpert>> designTable();
    void load();

    ProgramState& state_;
    FormSlot<FrmExpertOps> slot_;
    QWidget* mainWindow_;
    // The controls keep their design places: the window takes the main
    // window's height, and only the list follows it down.
    DesignLayout fixedLayout_;
    bool loaded_ = false;
};
