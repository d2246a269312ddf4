/*
 * Declares the page as one object that holds its controls, its view of the connected ECU and the
 * state of an edit in progress. Other forms drive it through the overridden operations, while the
 * private methods turn key presses and dialogs into edits. The constructor keeps a reference to
 * the shared ProgramState, so that state has to outlive the page. The control pointers start as
 * null, and code that can run before the controls are built must not follow them.
 */
#pragma once

#include "forms/frm_vepcarburazione_ops.h"
#include "pages/map/simplified_map.h"
#include "ui/controls/design_form.h"
#include "ui/controls/ecu_values_view.h"
#include "ui/controls/design_table.h"
#include "ui/controls/grid_adapter.h"


class LvButton;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
struct ProgramState;

// The simplified map page (page 19): every second map row and column in a
// 13 x 13 grid, or the easy face with the whole-map keys and the release and
// full-power corrections; the live point, the petrol and gas bars and the
// warning beep. Edits rebuild the whole map and post request 11.
class FRM_VEPCarburazione final : public DesignForm, public FRM_VEPCarburazioneOps, public EcuValuesView {
    Q_OBJECT
public:
    // The design size is in twips: at 15 twips to the pixel, 12000 x 7005 comes to 800 x 467
    // pixels.
    static constexpr int DesignWidth = 12000;
    static constexpr int DesignHeight = 7005;

    // DesignForm has to stay the first base class, because Qt's meta-object compiler expects the
    // QObject side ahead of plain interfaces.
    explicit FRM_VEPCarburazione(ProgramState& state, QWidget* parent = nullptr);
    ~FRM_VEPCarburazione() override;

    void CaricaMatriceInGriglia(const QByteArray& map, qint32 factor) override;
    void CaricaMatriceInTextEasy(quint8 cell, qint32 factor) override;
    void CaricaRilascioePotenza() override;
    void CaricaAssiInMatrice(const QByteArray& rpmAxis, const QByteArray& injTimeAxis) override;
    void AbilitaTasti() override;
    void AggiornaXY() override;
    void GestioneRichieste() override;
    void AggiornaCursMappaSmall() override;
    void VisualizzaPuntoMatrice(qint32 row, qint32 column) override;
    void CaricaLingua() override;
    void CambiaTipoGriglia(qint32 pageId) override;
    void SetEasyFace(bool easy) override;
    void SetFullAccessKeysVisible(bool visible) override;
    void SetCmdOBDMobileEnabled(bool enabled) override;
    void TakeKeyboardFocus() override;
    // The cells, axes and corrections of the new connection; the corrections
    // marked on the old ones are dropped.
    void showConnection() override;

    QTableWidget* GrdSmall = nullptr;
    QLabel* Lblrpm = nullptr;
    QLabel* Lblms = nullptr;
    QLineEdit* txtGain = nullptr;
    LvButton* CmdUp = nullptr;
    LvButton* CmdDw = nullptr;
    LvButton* CmdResetMap = nullptr;
    LvButton* CmdUndo = nullptr;
    LvButton* CmdChgAxis = nullptr;
    LvButton* CmdTableComp = nullptr;
    LvButton* CmdAccelera = nullptr;
    LvButton* CmdExtraInj = nullptr;
    LvButton* CmdSwitch2Retta = nullptr;
    LvButton* CmdOBDMobile = nullptr;
    LvButton* ChkSpiana = nullptr;
    QFrame* FrmEasy = nullptr;
    QLineEdit* txtValEasy = nullptr;
    LvButton* CmdUpEasy = nullptr;
    LvButton* CmdDwEasy = nullptr;
    LvButton* CmdAbilModifica = nullptr;
    QLabel* LblAbilModificaTitolo = nullptr;
    QLabel* LAB_CorrRilascio = nullptr;
    QLabel* LAB_CorrPotenza = nullptr;
    LvButton* CMD_Up_Rilascio = nullptr;
    LvButton* CMD_Down_Rilascio = nullptr;
    LvButton* CMD_Up_Potenza = nullptr;
    LvButton* CMD_Down_Potenza = nullptr;
    QLineEdit* TXT_ValRilascio = nullptr;
    QLineEdit* TXT_ValPotenza = nullptr;
    QPushButton* TxtMat = nullptr;
    QProgressBar* PROG_BEN = nullptr;
    QProgressBar* PROG_GAS = nullptr;
    QCheckBox* CHK_Audio = nullptr;
    QLabel* LAB_PLUSMINUS = nullptr;

    quint8 TipoMat = 0;
    // Hands out the page's own adapter, not a copy, so what a caller changes through it acts on
    // this page's grid.
    GridAdapter& grid() { return grid_; }
    // Both this reference and the one from marks() follow later changes and end with the page; a
    // caller that needs a fixed state has to copy it.
    const SimplifiedLive& live() const { return live_; }
    const CorrectionMarks& marks() const { return marks_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void afterPlacing() override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Static, so there is no form at hand while the rows are listed, and they have to name
    // controls through member pointers.
    static QList<DesignRow<FRM_VEPCarburazione>> designTable();
    static void addEasyFace(QList<DesignRow<FRM_VEPCarburazione>>& rows);
    void finishControls();
    void layoutPage();
    void layoutEasyFace();
    void paintSelection();
    void setKeysEnabled(bool enabled);
    void stepEdit(LvButton* pressed, int sign);
    void easyEdit(int sign);
    void undo();
    void enterValue();
    void pasteClipboard();
    void markCorrection(CorrectionButton button);
    void openAxesDialog();
    void openObdMobile();
    void resetMap();
    void switchToLine();
    QString dictionaryEntry(int index) const;

    // Members are initialised in the order they stand here, whatever the constructor's list says;
    // as the state comes first, the ones below can be built from it.
    ProgramState& state_;
    FormSlot<FRM_VEPCarburazioneOps> slot_;
    GridAdapter grid_;
    DesignCaptions captions_;
    SimplifiedLive live_;
    CorrectionMarks marks_ {};
    ConnectedEcu marksFrom_;
    bool spianaClickMarked_ = false;
    ConnectedEcu spianaClickFrom_;
    bool layingOut_ = false;
    bool painting_ = false;
    // A pointer of the kind reenableEditKeys takes by reference: that function gives the key its
    // focus back and then sets the pointer to null.
    LvButton* pressedKey_ = nullptr;
};
