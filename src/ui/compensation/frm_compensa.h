/*
 * Declares one widget that plays three parts: a form laid out from a design in twips, the
 * operations object other code calls through FrmCompensaOps, and a view of ECU values. What exists
 * once per table is kept in parallel arrays sized by CompTableCount and read through compIndex, so
 * a single CompTable value picks the matching grid, enable box, frame and marker. Key presses on a
 * grid come in through gridKeyDown and gridKeyUp, with hold_ and marks_ kept as page-wide state,
 * so the tables share one key hold.
 */
#pragma once

#include "pages/compensation/compensation_key_hold.h"
#include "pages/compensation/compensation_marks.h"
#include "pages/compensation/compensation_settings.h"
#include "pages/compensation/compensation_tables.h"
#include "forms/frm_compensa_ops.h"
#include "ui/controls/design_form.h"
#include "ui/controls/design_table.h"
#include "ui/controls/ecu_values_view.h"
#include "ui/controls/twips_geometry.h"

#include <array>
#include <memory>
#include <optional>

class GridAdapter;
class QComboBox;
class QKeyEvent;
class QSlider;
class QTableWidget;
class QToolButton;
struct ProgramState;

// Page 8: the five compensation tables as two-row grids with their enable
// boxes and live markers, the acceleration table's sliders and monitor bar,
// and the bad-bit filter panel. A map page opens it over itself.
class FrmCompensa final : public DesignForm, public FrmCompensaOps, public EcuValuesView {
    Q_OBJECT
public:
    // In twips, 1440 to the inch. At 96 dpi a pixel is 15 twips, so the design is 12405 / 15 = 827
    // pixels wide and 9810 / 15 = 654 high.
    static constexpr int DesignWidth = 12405;
    static constexpr int DesignHeight = 9810;

    FrmCompensa(ProgramState& state, QWidget* parent = nullptr);
    // Defined out of line because grids_ owns GridAdapter objects through unique_ptr, and
    // destroying them needs the complete type, which this header only forward declares.
    ~FrmCompensa() override;

    // FrmCompensaOps.
    void VisualizzaPuntoTabella() override;
    void RichiediAggiornamentoBlocco3() override;
    void AggiornaTabelledaVettori() override;
    void AggiornaVettoridaTabelle() override;
    qint32 Parito() override { return parito_; }
    // Stores the number and nothing else; a change that has to be seen needs a separate redraw.
    // SetVisualizza works the same way.
    void SetParito(qint32 page) override { parito_ = page; }
    qint32 Visualizza() override { return visualizza_; }
    void SetVisualizza(qint32 view) override { visualizza_ = view; }
    void CaricaLingua() override;
    void RidisegnaCompensazioni() override;
    void RiempiComboSwitch(const QStringList& FileArr) override;
    // The tables and settings of the new connection; what was marked on the
    // old ones is dropped.
    void showConnection() override;

    void AggiornaCheckBox(LvButton* box);

    // The controls' handlers, as the user's actions raise them.
    void enableBoxClicked(CompTable table);
    void CmdAutoMinMaxSmagPerc_Click();
    void CmdAutoMinMaxSmagTInj_Click();
    void CmdRipristinaTutto_Click();
    void CmbSmagAcc_Click();
    void CmbRpmSoh_Click();
    void cmbVacSoh_Click();
    void cmbBadBitSogliaMAP_Click();
    void HSC_Correzione_Change();
    void HSC_Permanenza_Change();
    // A mouse button or key released on a slider.
    void sliderReleased(QSlider* slider);
    // The close box: back to the opener.
    void closeBox();
    // Esc: the page unloaded, back to the opener.
    void escape();

    // The grid editing of one table; keys in the design's key codes.
    void MarkEditCell(CompTable table);
    void UnmarkEditCell(CompTable table);
    bool gridKeyDown(CompTable table, int virtualKey, Qt::KeyboardModifiers modifiers);
    // Takes the whole event where gridKeyDown takes a bare code, because the event also tells a
    // real release from an auto-repeat one.
    void gridKeyUp(CompTable table, const QKeyEvent& release);

    // Returns a reference, so it may be called only once the table's adapter exists; the entries
    // of grids_ start out null.
    FlexGrid& grid(CompTable table) const;
    QTableWidget* table(CompTable table) const { return tables_[compIndex(table)]; }
    LvButton* enableBox(CompTable table) const { return boxes_[compIndex(table)]; }
    QWidget* frame(CompTable table) const { return frames_[compIndex(table)]; }
    QWidget* marker(CompTable table) const { return markers_[compIndex(table)]; }
    // Hands out the page's own hold for changing, not a copy, so a caller acts on the key being
    // held right now.
    CompensationKeyHold& keyHold() { return hold_; }
    CompensationPageInputs pageInputs() const;

    bool Refreshing = false;
    // Row and column start at -1, an index no grid cell can have.
    int EditRow = -1;
    int EditCol = -1;

    // The control pointers start null, so code that can run before the design is built must not
    // follow them.
    QWidget* FrmSenseDeffo = nullptr;
    DashboardShape* SHP1 = nullptr;
    QWidget* PctSlider = nullptr;
    DashboardShape* SHP_Contorno = nullptr;
    DashboardShape* SHP_Interno = nullptr;
    QScrollBar* HSC_Correzione = nullptr;
    QScrollBar* HSC_Permanenza = nullptr;
    QLineEdit* TXT_Correzione = nullptr;
    QLineEdit* TXT_Permanenza = nullptr;
    QSlider* SldBadBit = nullptr;
    QSlider* SldBadBit2 = nullptr;
    QLabel* LblBadBit_Val = nullptr;
    QLabel* LblBadBit2_Val = nullptr;
    QLabel* LblSens = nullptr;
    QLabel* LblSens1 = nullptr;
    QLabel* LblSens2 = nullptr;
    QLabel* LABBadBitSogliaMAP = nullptr;
    QComboBox* cmbBadBitSogliaMAP = nullptr;
    QComboBox* CmbSmagAcc = nullptr;
    QComboBox* CmbRpmSoh = nullptr;
    QComboBox* cmbVacSoh = nullptr;
    QLabel* lblRpmSoh = nullptr;
    QLabel* lblVacSoh = nullptr;
    LvButton* CmdAutoMinMaxSmagTInj = nullptr;
    LvButton* CmdAutoMinMaxSmagPerc = nullptr;
    LvButton* CmdRipristinaTutto = nullptr;
    QLabel* LblRipristina = nullptr;
    QLabel* LBL_SmagMonitor = nullptr;
    QLabel* LBL_Correzione = nullptr;
    QLabel* LBL_Permanenza = nullptr;
    QLabel* caption = nullptr;
    QToolButton* closeButton = nullptr;
    std::array<QLabel*, CompTableCount> titles {};

protected:
    void afterPlacing() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Static, so a row cannot reach a live control and has to name it through a pointer to member.
    // The font size comes in as an argument instead of being fixed in the rows.
    static QList<DesignRow<FrmCompensa>> designTable(double points);
    void finishControls();
    void setUpGrid(CompTable table);
    void showSliderValue(const QSlider* slider, QLabel* value);
    void load();
    void placeFrame(QWidget* frame, const CompFrameSlot& slot);
    QRect room() const;
    void scaleToRoom(int designHeight);
    void keepInRoom();
    void layoutGrids();
    void refreshSettings();
    void selectItem(QComboBox* combo, int index);
    void commit(CompTable table);
    void stepAndCommit(CompTable table, int direction, bool shiftOnly);
    void enterValue(CompTable table);
    bool checkAdaptivity();
    void pickThreshold(CompThreshold list);
    CompThresholdItems thresholdItems() const;
    void postBlock3Patch(int index, qint32 value);
    void placeMarker(CompTable table, int column);
    void enableOtherPages();
    // The way back from a widget to its table, for handlers that are given only the object. The
    // result is empty when the object belongs to none of the tables, so test it before use.
    std::optional<CompTable> tableOf(const QObject* object) const;
    QString decimalSeparator() const;
    QString dictionaryText(int marker, int offset) const;

    // Held by reference: the program state has to outlive the page.
    ProgramState& state_;
    FormSlot<FrmCompensaOps> slot_;
    qint32 visualizza_ = 0;
    qint32 parito_ = 0;
    bool layoutBusy_ = false;
    // Placed at the ratios of the view shown, whose design height changes
    // with the view, so not from the page's size alone.
    DesignLayout viewLayout_ {TwipsSize {DesignWidth, DesignHeight}};
    DesignCaptions captions_;
    // Both ratios start at 1.0, the design size unscaled.
    double widthRatio_ = 1.0;
    double heightRatio_ = 1.0;
    int markerStep_ = 0;
    int markerOrigin_ = 0;
    QString enabledText_;
    QString disabledText_;
    bool sliderMarked_ = false;
    bool slider2Marked_ = false;
    QWidget* body_ = nullptr;
    std::array<QWidget*, CompTableCount> frames_ {};
    std::array<QTableWidget*, CompTableCount> tables_ {};
    // The owning array among these: it deletes its adapters with the page, while the arrays around
    // it hold plain pointers and delete nothing.
    std::array<std::unique_ptr<GridAdapter>, CompTableCount> grids_;
    std::array<LvButton*, CompTableCount> boxes_ {};
    std::array<QWidget*, CompTableCount> markers_ {};
    // Declared after grids_ and therefore destroyed before it, so the hold is gone before the
    // adapters its steps may write to. Keep this order when adding members.
    CompensationKeyHold hold_;
    CompensationMarks marks_;
};
