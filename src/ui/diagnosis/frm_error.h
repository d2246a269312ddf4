/*
 * Declares a page for an ECU's errors and service counters that other code reaches by three
 * routes: as a form, through the FrmErrorOps calls, and through the EcuValuesView call
 * showConnection. It owns an ErrorPage, handed out read-only by model(), and a GridAdapter, handed
 * out for changes by grid(). Click handlers are public methods, so they can be called without a
 * mouse event.
 */
#pragma once

#include "pages/diagnosis/error_page.h"
#include "forms/frm_error_ops.h"
#include "ui/controls/design_form.h"
#include "ui/controls/ecu_values_view.h"
#include "ui/controls/design_table.h"

#include <QPixmap>

#include <functional>
#include <memory>

class GridAdapter;
class QTableWidget;
struct ProgramState;

// The error page (page 11): the ECU's error list with the two flags of each
// error, the clear-errors and installer-log buttons, and the service counters.
class FrmError final : public DesignForm, public FrmErrorOps, public EcuValuesView {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 12000;
    static constexpr int DesignHeight = 7005;

    FrmError(ProgramState& state, QWidget* parent = nullptr);
    // Has its body elsewhere because GridAdapter is only forward-declared here, and unique_ptr
    // needs the complete type at the point where it deletes.
    ~FrmError() override;

    // FrmErrorOps.
    void AggiornaAbilitazioni() override;
    void VisualizzaErrori() override;
    void AggiornaVisualizzazioni(bool Tutte) override;
    void RichiediAggiornamentoErrori() override;
    void CaricaLingua() override;
    void RiempiCmbSwtch(const QStringList& FileArr) override;
    void applyPageGates(qint32 accessLevel, bool installerLogSupported) override;

    // EcuValuesView: the error states, the flags and the service figures.
    void showConnection() override;

    void ClearErrori();
    void GrdErr_Click(int row, int column);
    void CmdTGas_Click();
    void CmdTPetrol_Click();
    void CmdToService_Click();
    void serviceChosen(QComboBox* list, int index);

    // Opens the installer-log viewer; the default one is the real window.
    void setViewerOpener(std::function<void()> opener) { openViewer_ = std::move(opener); }

    const ErrorPage& model() const { return page_; }
    // Dereferences grid_ unchecked, so call it only once the adapter exists.
    GridAdapter& grid() const { return *grid_; }

    // The control pointers start null and must not be used before the controls are built.
    QTableWidget* GrdErr = nullptr;
    LvButton* CmdErrInjCanc = nullptr;
    LvButton* cmd_history = nullptr;
    QLineEdit* LblTitolo = nullptr;
    QLabel* LblTGas = nullptr;
    QLabel* LblTPetrol = nullptr;
    QLabel* LblService = nullptr;
    QLabel* LblToService = nullptr;
    QLineEdit* TxtTGas = nullptr;
    QLineEdit* TxtTPetrol = nullptr;
    QLineEdit* TxtToService = nullptr;
    LvButton* CmdTGas = nullptr;
    LvButton* CmdTPetrol = nullptr;
    LvButton* CmdToService = nullptr;
    QComboBox* CmbService = nullptr;
    QComboBox* CmbServiceLOW = nullptr;

protected:
    void afterPlacing() override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    static QList<DesignRow<FrmError>> designTable();
    void finishControls();
    void fillRows();
    void setFigure(QLineEdit* box, const QString& text);
    void postBlock2(const ParamPatch& patch);
    void openInstallerLog();

    // Held by reference, so the ProgramState must outlive the form.
    ProgramState& state_;
    FormSlot<FrmErrorOps> slot_;
    ErrorPage page_;
    std::unique_ptr<GridAdapter> grid_;
    bool SuppressServiceClicks = false;
    QPixmap pctOn_, pctOff_, pctBackOn_, pctBackOff_;
    // Calling an empty std::function throws, so setViewerOpener should be given a callable target.
    std::function<void()> openViewer_;
};
