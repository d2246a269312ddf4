#pragma once

#include "link/ecu_block.h"
#include "forms/frm_tester_ops.h"
#include "pages/scantool/obd_services.h"
#include "pages/scantool/scan_report.h"
#include "pages/scantool/scan_tool_tables.h"
#include "pages/scantool/scan_tool_window.h"
#include "ui/controls/design_form.h"
#include "ui/controls/design_table.h"
#include "ui/controls/ecu_values_view.h"
#include "ui/shell/document_viewer.h"

#include <array>

class QPushButton;
class QTableWidget;
struct ProgramState;

// The OBD scan tool: a modeless tool window of the main window. Closing hides
// it; the next showing loads it again. It never talks to the ECU itself: its
// buttons mark requests that the display tick's dispatcher posts, each made
// from the values shown at its click.
class FrmTester final : public DesignForm, public FrmTesterOps, public EcuValuesView, private ScanServiceView {
    Q_OBJECT
public:
    FrmTester(ProgramState& state, QWidget* mainWindow);

    void Show() override;
    void Unload() override;
    // EcuValuesView: the selection grid and the target and priority fields.
    void showConnection() override;
    void ReadFreezeFrame() override;
    void MarkSupportedPids() override;
    void FillSupportedPidGrid() override;
    void ReadObdDtcs(qint32 request) override;
    void ReadVehicleInfo() override;
    void ClearObdDtcs() override;
    void SetEnabled(bool enabled) override;
    void AggiornaRealTime() override;
    void GestioneRichieste() override;

    // Replaces the desktop's opener of the report (tests).
    void setReportOpener(ScanReportOpener opener) { opener_ = std::move(opener); }
    // The viewer that shows the report unless the opener was replaced.
    DocumentViewer& reportViewer() { return viewer_; }

    const ScanToolTables& tables() const { return tables_; }
    const ScanGrid& scanGrid() const { return grid_; }
    qint32 scanView() const { return view_; }
    const ScanMarks& marks() const { return marks_; }

    // The controls by their names, for the page's callers and tests.
    enum Button { CmdSelPid, CmdvalPid, CmdFreeze, CmdError, CmdVin, CmdHide, CmdClearMil, Command1, ButtonCount };
    QPushButton* button(Button which) const { return buttons_[which]; }
    QTableWidget* gridWidget() const { return gridWidget_; }
    QLineEdit* targetField() const { return txtTarget_; }
    QLineEdit* priorityField() const { return txtPrio_; }
    QLabel* messageBox() const { return txtMsg_; }

    // The window's handlers as the widgets call them.
    void SelectScanView(qint32 view);
    void ToggleCurrentRow();
    void ToggleHiddenFields();
    void HiddenFieldsEntered();
    void GridPressed(int x);
    void WriteReport();

protected:
    void closeEvent(QCloseEvent* event) override;
    void afterPlacing() override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QList<DesignRow<FrmTester>> designTable();
    void finishControls();
    void Load();
    void CaricaLingua();
    void rememberWidgetSelection();
    void RicaricaLaGrigllia();
    void AggiornaVisualizzazione();
    void AbilitazioneTasti();
    void viewButtonClicked(Button which);
    void clearMilClicked();
    void showGrid();
    void placeMessageBoxes();
    void message(const QString& text);
    void mark(ScanMark which);
    QString lngFolder() const;
    QString selParPath() const;
    EcuBlock& block19();

    // ScanServiceView
    void setMessageText(const QString& text) override;
    void setPlateText(const QString& text) override;
    void setBoxesShown(bool shown) override;
    quint32 messageBackColor() const override { return messageBack_; }
    void setMessageBackColor(quint32 color) override;
    ScanGrid& grid() override { return grid_; }
    void gridChanged() override { showGrid(); }

    ProgramState& state_;
    ScanToolTables tables_;
    ScanGrid grid_;
    ScanMarks marks_;
    ScanButtonGroups groups_ {true, true};
    qint32 view_ = ScanViewId::Selection;
    bool fieldsRefreshDue_ = false;
    bool loaded_ = false;
    quint32 messageBack_ = 0x404040;
    DocumentViewer viewer_;
    ScanReportOpener opener_;
    EcuBlock noBlock19_;
    DesignCaptions captions_;

    std::array<QPushButton*, ButtonCount> buttons_ {};
    QTableWidget* gridWidget_ = nullptr;
    QLabel* txtMsg_ = nullptr;
    QLabel* txtPlate_ = nullptr;
    QLineEdit* txtTarget_ = nullptr;
    QLineEdit* txtPrio_ = nullptr;
};
