#pragma once

#include "forms/frm_initobd_ops.h"
#include "ui/controls/design_form.h"
#include "ui/controls/design_table.h"

class QFrame;
class QPushButton;
struct ProgramState;

// The OBD protocol search's progress dialog: a status text over a lamp
// (ShpStato) in a coloured frame (ShpBack), and one button. The search drives
// everything it shows; the button only raises ObdSearchCancel. A close from
// the window's own close box is refused. Created once by the main window and
// hidden when unloaded.
class FrmInitObd final : public DesignForm, public FrmInitObdOps {
    Q_OBJECT
public:
    FrmInitObd(ProgramState& state, QWidget* mainWindow);

    void Load() override;
    void Show() override;
    void Unload() override;
    void SetLblTitolo(const QString& text) override;
    void SetCmdAnnullaCaption(const QString& caption) override;
    void SetShapeColours(RgbColor back, RgbColor stato) override;
    void SetShpStatoVisible(bool visible) override;
    bool Present() const override { return true; }

    void CmdAnnulla_Click();

    QPushButton* CmdAnnulla() const { return cmdAnnulla_; }
    QLabel* LblTitolo() const { return lblTitolo_; }
    QFrame* ShpStato() const { return shpStato_; }
    QFrame* ShpBack() const { return shpBack_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    static QList<DesignRow<FrmInitObd>> designTable();
    void finishControls();
    void centreOnScreen();

    ProgramState& state_;
    QWidget* mainWindow_;
    QPushButton* cmdAnnulla_ = nullptr;
    QLabel* lblTitolo_ = nullptr;
    QFrame* shpStato_ = nullptr;
    QFrame* shpBack_ = nullptr;
};
