#pragma once

#include "forms/frm_mappetta_ops.h"
#include "pages/obd/viewer_file_actions.h"
#include "ui/controls/ecu_values_view.h"
#include "ui/controls/design_form.h"
#include "ui/controls/design_table.h"
#include "base/program_timer.h"

#include <QByteArray>

#include <array>

class QFrame;
class QPushButton;
class QTableWidget;
struct ProgramState;

// The adaptive-map viewer: the ECU's learned-correction table as a grid of
// 15 load bands by 8 rpm columns with the operating cell in yellow, the
// load-region bars beside it, the live OBD panel of both banks and four
// buttons (open a table file, save the configuration, reset the tables,
// copy). Created once by the main window; closing hides it and the next
// showing loads it afresh.
class FrmMappetta final : public DesignForm, public FrmMappettaOps, public EcuValuesView, private ViewerFileDialogs {
    Q_OBJECT
public:
    FrmMappetta(ProgramState& state, QWidget* mainWindow);

    void Show() override;
    void AggiornaVariabiliMappettaSatellite() override;
    void DisponiRegioniCarico() override;
    void AggiornaGrigliaMappetta(const QByteArray& table);
    void AggiornaParametriObdMappettaSatellite() override;
    // EcuValuesView: the headings, the load regions, the result grid and the live panel.
    void showConnection() override;
    void CaricaLingua();
    void Unload() override;

    void CmdClipMatrix_Click();
    // One tick of the action timer (250 ms).
    void Timer1_Timer();
    // Tests put their own dialogs in place of the file dialogs.
    void setFileDialogs(ViewerFileDialogs* dialogs) { dialogs_ = dialogs ? dialogs : this; }

    QTableWidget* GrdMappetta() const { return grid_; }
    QFrame* ShpRegione(int i) const { return regions_[std::size_t(i)]; }
    QPushButton* CmdMappaOpen() const { return buttons_[0]; }
    QPushButton* CmdMappaSave() const { return buttons_[1]; }
    QPushButton* CmdMappaReset() const { return buttons_[2]; }
    QPushButton* CmdClipMatrix() const { return buttons_[3]; }
    // The live values: PID 03 of bank 1 and 2, PIDs 06 to 09.
    QLabel* Label(int i) const { return liveLabels_[std::size_t(i)]; }
    QLabel* LblStatusB1() const { return statusB1_; }
    QLabel* LblStatusB2() const { return statusB2_; }
    QLabel* LblShortTerm() const { return shortTerm_; }
    QLabel* LblLongTerm() const { return longTerm_; }
    ProgramTimer& Timer1() { return timer1_; }
    double NextTablesReadTime() const { return nextTablesReadTime_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void afterPlacing() override;
    void changeEvent(QEvent* event) override;

private:
    QString chooseFileToOpen(const QString& folder, const QString& filter) override;
    QString chooseFileToSave(const QString& folder, const QString& filter, const QString& extension) override;

    static QList<DesignRow<FrmMappetta>> designTable();
    void finishControls();
    void Load();
    void layoutWindow();
    void writeHeadings();
    void highlightOperatingCell();

    ProgramState& state_;
    QWidget* mainWindow_;
    // The viewer's layout places the controls from the window's outer size
    // (ObdViewer::layoutFor), so the table's layout is never applied.
    DesignLayout tableLayout_;
    DesignCaptions captions_;
    QTableWidget* grid_ = nullptr;
    std::array<QFrame*, 3> regions_ {};
    std::array<QPushButton*, 4> buttons_ {};
    std::array<QLabel*, 6> liveLabels_ {};
    QLabel* shortTerm_ = nullptr;
    QLabel* longTerm_ = nullptr;
    QLabel* statusB1_ = nullptr;
    QLabel* statusB2_ = nullptr;
    ProgramTimer timer1_;
    ViewerFileActions actions_;
    ViewerFileDialogs* dialogs_ = this;
    bool loaded_ = false;

    double nextTablesReadTime_ = 0;
    int operatingColumn_ = 0;
    int operatingRow_ = 0;
    QByteArray lastShownTable_ = QByteArrayLiteral(" ");
    int mapObdTextBase_ = 0;
};
