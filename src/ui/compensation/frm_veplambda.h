/*
 * Declares a page that the rest of the program drives through the FRM_VEPLambdaOps overrides,
 * while the public click, key and confirm methods take the user's picks and edits. The threshold
 * table is split over four grids, each behind its own adapter, and the four level boxes are
 * reached by index through one array. The table tag, the marks and the guard flags are shared by
 * all of these paths, so a change in one method has to keep them right for the others.
 */
#pragma once

#include "pages/compensation/compensation_key_hold.h"
#include "forms/frm_veplambda_ops.h"
#include "pages/compensation/lambda_marks.h"
#include "pages/compensation/lambda_settings.h"
#include "ui/controls/design_form.h"
#include "ui/controls/design_table.h"
#include "ui/controls/ecu_values_view.h"

#include <array>
#include <memory>

// These types appear below as references, pointers or unique_ptr targets, so naming them is enough
// and includers are spared their headers.
class GridAdapter;
class QKeyEvent;
class QTableWidget;
struct LambdaPick;
struct ProgramState;

// Page 14: the lambda probe, its two inputs, the filter, the emulation
// switch and delay, the four emulation levels and the 4 x 12 emulation
// threshold table with the live cell.
class FRM_VEPLambda final : public DesignForm, public FRM_VEPLambdaOps, public EcuValuesView {
    Q_OBJECT
public:
    // Twips, like the other pages' design size: at 15 to the pixel this is 800 x 467 pixels.
    static constexpr int DesignWidth = 12000;
    static constexpr int DesignHeight = 7005;

    // The lists, levels and table of the new connection; an edit still
    // waiting is given up.
    void showConnection() override { AggiornaSelezioni(); }

    FRM_VEPLambda(ProgramState& state, QWidget* parent = nullptr);
    // Defined out of line because destroying the unique_ptr members needs the complete
    // GridAdapter, which is just forward declared here.
    ~FRM_VEPLambda() override;

    // FRM_VEPLambdaOps.
    void AggiornaSelezioni() override;
    void AggiornaVisualizzazioniLambda() override;
    void CaricaLingua() override;
    void RiempiCmbSwtch(const QStringList& FileArr) override;
    void ApplicaGatePagina(qint32 accessLevel, bool firstEdition) override;
    void writeWaitingEdits() override;

    // The user's pick in a list.
    void CmbSondaSel_Click(int index);
    void CmbSonda1_Click(int index);
    void CmbSonda2_Click(int index);
    void CmbFiltro_Click(int index);
    void CmbRitardo_Click(int index);
    void CmbAbilEmula_Click(int index);

    // The grids' keys in the design's key codes; true when the key is taken.
    bool gridKeyDown(QTableWidget* grid, int virtualKey, Qt::KeyboardModifiers modifiers);
    void gridKeyUp(QTableWidget* grid, const QKeyEvent& release);
    // Enter in a level box.
    void confirmLevel(QLineEdit* box);

    // The adapter accessors dereference without a check, so they may be called once the adapters
    // have been created and not before.
    GridAdapter& rpmGrid() const { return *rpm_; }
    GridAdapter& pressureGrid() const { return *pressure_; }
    GridAdapter& cellGrid() const { return *cells_; }
    CompensationKeyHold& keyHold() { return hold_; }
    const QString& tableTag() const { return tableTag_; }
    // k must be 0 to 3, as the array is read without a bounds check; levelBox(2), for example, is
    // the rear high box.
    QLineEdit* levelBox(int k) const { return levels_[k]; }

    bool UpdatingControls = false;
    double LevelBoxSavedValue = 0.0;

    // The control pointers start null, so nothing may touch them until the controls have been
    // built.
    QLineEdit* LblTipoSonda = nullptr;
    QComboBox* CmbSondaSel = nullptr;
    QLabel* LblSonda1 = nullptr;
    QComboBox* CmbSonda1 = nullptr;
    QLabel* LblSonda2 = nullptr;
    QComboBox* CmbSonda2 = nullptr;
    QLabel* LblAbilEmula = nullptr;
    QComboBox* CmbAbilEmula = nullptr;
    QLabel* LblAdatAttiva = nullptr;
    QLabel* LblRitardo = nullptr;
    QComboBox* CmbRitardo = nullptr;
    QLabel* LblFiltro = nullptr;
    QComboBox* CmbFiltro = nullptr;
    QLabel* LblLambdaOut1 = nullptr;
    QLabel* TxtLambdaOut1 = nullptr;
    QLabel* LblLambdaOut2 = nullptr;
    QLabel* TxtLambdaOut2 = nullptr;
    QLabel* LblAnte = nullptr;
    QLabel* LblPost = nullptr;
    QLabel* LblEmulLevAlto = nullptr;
    QLabel* LblEmulLevBasso = nullptr;
    QLineEdit* TxtEmulLevAltoAnte = nullptr;
    QLineEdit* TxtEmulLevAltoPost = nullptr;
    QLineEdit* TxtEmulLevBassoAnte = nullptr;
    QLineEdit* TxtEmulLevBassoPost = nullptr;
    QWidget* FrmEmulation = nullptr;
    QLabel* LblTabSoglie = nullptr;
    QTableWidget* GrdTitolo = nullptr;
    QTableWidget* GrdBar = nullptr;
    QTableWidget* GrdRpm = nullptr;
    QTableWidget* GrdEmul = nullptr;
    LvButton* PctGrdLambda = nullptr;
    std::array<DashboardShape*, 5> SHP {};
    DashboardShape* SHP_Contorno = nullptr;

protected:
    void afterPlacing() override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QList<DesignRow<FRM_VEPLambda>> designTable();
    static QList<DesignRow<FRM_VEPLambda>> emulationTable();
    void finishControls();
    // Takes the owner by reference, so the call can fill one of the four adapter members, while
    // the grid itself comes back as a plain pointer.
    QTableWidget* grid(std::unique_ptr<GridAdapter>& adapter, int rows, int cols);
    void placeEmulationGrids();
    LambdaRefresh ecuRefresh() const;
    void showEcuLists(const LambdaRefresh& r);
    void showEcuListsAgain();
    void carry(const LambdaPick& pick);
    LambdaTableView tableView() const;
    void commit(LambdaGrid grid);
    void enterValue();
    void markCurrentCell(QTableWidget* grid);
    void unmarkGridCells(QTableWidget* grid);
    GridAdapter* adapterOf(const QObject* grid) const;
    void levelKeyUp(QLineEdit* box, const QKeyEvent& key);
    int levelIndex(const QObject* box) const;
    void setLevelColour(QLineEdit* box, bool edited);
    void restoreLevel(QLineEdit* box);
    bool stateBusy() const;
    // The tag is compared as text: it starts at "0", so this is false until the tag becomes
    // exactly "1".
    bool offsets() const { return tableTag_ == QStringLiteral("1"); }
    int typePosition() const;
    QString sep() const;
    QString text(int entry) const;

    ProgramState& state_;
    FormSlot<FRM_VEPLambdaOps> slot_;
    DesignCaptions captions_;
    DesignLayout frameLayout_ {TwipsSize {11055, 2475}};
    // As members, the adapters are destroyed before the base class deletes its child widgets, so a
    // grid that is a child of the page outlives its adapter.
    std::unique_ptr<GridAdapter> title_;
    std::unique_ptr<GridAdapter> pressure_;
    std::unique_ptr<GridAdapter> rpm_;
    std::unique_ptr<GridAdapter> cells_;
    std::array<QLineEdit*, 4> levels_ {}; // front high, front low, rear high, rear low
    CompensationKeyHold hold_;
    LambdaMarks marks_ {};
    QString tableTag_ = QStringLiteral("0");
    bool repaintingCells_ = false;
};
