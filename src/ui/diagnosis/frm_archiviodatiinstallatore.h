#pragma once

#include "forms/frm_archiviodatiinstallatore_ops.h"
#include "pages/diagnosis/installer_log_viewer.h"
#include "ui/controls/design_form.h"
#include "ui/controls/ecu_values_view.h"
#include "ui/controls/design_table.h"

#include <QPointer>

#include <array>

struct ProgramState;

// The installer-log viewer: the eight records newest first, with erase
// buttons at the highest access level. It keeps the main window disabled
// while it is open; every way it closes enables it again.
class FrmArchivioDatiInstallatore final : public DesignForm,
                                          public FrmArchivioDatiInstallatoreOps,
                                          public EcuValuesView {
    Q_OBJECT
public:
    // Top-level, so the disabled main window does not disable it too.
    FrmArchivioDatiInstallatore(ProgramState& state, QWidget* mainWindow);
    ~FrmArchivioDatiInstallatore() override;

    void AggiornaInfo() override;
    void showConnection() override { AggiornaInfo(); }
    void cmd_erase_Click(int row);
    void cmd_erase_all_Click();

    std::array<QLabel*, InstallerLogSlots> lab_id {}, lab_pccode {}, lab_data {}, lab_time {}, lab_tipo {};
    std::array<LvButton*, InstallerLogSlots> cmd_erase {};
    LvButton* cmd_erase_all = nullptr;
    std::array<QLabel*, 5> titles {}; // id, PC code, date, time, type

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    static QList<DesignRow<FrmArchivioDatiInstallatore>> designTable();
    void finishCells();
    void LoadViewerTexts();

    ProgramState& state_;
    FormSlot<FrmArchivioDatiInstallatoreOps> slot_;
    QPointer<QWidget> mainWindow_;
    InstallerLogTypeTexts typeTexts_;
    std::array<int, InstallerLogSlots> rowSlots_ {};
};
