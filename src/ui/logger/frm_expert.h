#pragma once

#include "forms/frm_expert_ops.h"

#include <QWidget>

class QPlainTextEdit;
class QPushButton;
struct ProgramState;

// "Data": every live value of block 1 by its field name, refreshed by the
// display tick; the "STOP" toggle freezes the list for reading. Loaded anew
// each time it is opened after a close.
class FrmExpert final : public QWidget, public FrmExpertOps {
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
    void resizeEvent(QResizeEvent* event) override;

private:
    void load();

    ProgramState& state_;
    QWidget* mainWindow_;
    bool loaded_ = false;
};
