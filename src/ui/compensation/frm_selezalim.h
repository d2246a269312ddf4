#pragma once

#include "forms/frm_selezalim_ops.h"
#include "pages/compensation/fuel_supply_chooser.h"
#include "ui/controls/design_table.h"
#include "ui/controls/twips_geometry.h"

#include <QDialog>

class QListWidget;
struct ProgramState;

// The fuel-supply chooser: the program's preset configurations with the
// ECU's own selected; OK leaves the chosen preset's path to be loaded.
class FrmSelezAlim final : public QDialog {
    Q_OBJECT
public:
    FrmSelezAlim(ProgramState& state, QWidget* owner);

    void Command1_Click();
    void CmdAnnulla_Click() { reject(); }

    QLabel* LblQuestion = nullptr;
    QListWidget* CmbAlim = nullptr;
    LvButton* Command1 = nullptr;
    LvButton* CmdAnnulla = nullptr;

private:
    static QList<DesignRow<FrmSelezAlim>> designTable();
    void load();

    ProgramState& state_;
    DesignLayout layout_;
    DesignCaptions captions_;
    FuelSupplyList list_;
};

// Behind the chooser operation: a fresh window each time, owned by the
// main window, shown modally and gone when closed.
class FuelSupplyChooser final : public FrmSelezAlimOps {
public:
    FuelSupplyChooser(ProgramState& state, QWidget& owner) : state_(state), owner_(owner) {}
    void ShowModal() override;

private:
    ProgramState& state_;
    QWidget& owner_;
};
