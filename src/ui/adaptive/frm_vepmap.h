#pragma once

#include "pages/adaptive/adaptive_page.h"
#include "forms/frm_vepmap_ops.h"
#include "ui/controls/design_form.h"
#include "ui/controls/design_table.h"
#include "ui/controls/ecu_values_view.h"
#include "ui/controls/grid_adapter.h"

#include <array>
#include <functional>
#include <memory>

class AdaptiveCorrectionOps;
class AdaptiveMapCorrection;
class QComboBox;
class QFrame;
class QTableWidget;
class SoundPlayer;
struct ProgramState;

// The adaptive map page (page 6): one of the four learned tables in the
// grid with its lock marks and the working-cell cursor, the learning
// settings and indicators around it, and the result-map tools. Clicks only
// mark their control; the display tick's GestioneMAP serves one mark a tick.
class FRM_VEPMap final : public DesignForm, public FRM_VEPMapOps, public EcuValuesView {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 12000;
    static constexpr int DesignHeight = 7005;

    FRM_VEPMap(ProgramState& state, QWidget* parent = nullptr);
    ~FRM_VEPMap() override;

    // FRM_VEPMapOps.
    void AggiornaSelezioniUnaTantum() override;
    // EcuValuesView: the settings and the shown table; a mark made before
    // keeps its origin, and its request is dropped with the write's box.
    void showConnection() override;
    void GestioneMAP() override;
    void CaricaLingua() override;

    // The page entry runs when the page is switched to, not when its window
    // comes back from being minimised or hidden: the flag boxes and the
    // settings from the blocks, the axis captions, the controls offered by
    // access level, the expert frame closed.
    void AggiornaSelezioniCicliche();
    void ImpostaAssiMappetta();
    void VisualizzaTarget(bool show);
    void VisualizzaExperz(bool show);
    void ApplyAccessLevel(qint32 accessLevel);

    // Tests put a recording player in.
    void setSoundPlayer(SoundPlayer* player) { sounds_ = player; }
    AdaptiveMapPageData& page() { return page_; }
    GridAdapter& grid() { return grid_; }

    QLineEdit* lbltitlemap = nullptr;
    QTableWidget* GrdMapAdat = nullptr;
    QComboBox* cmbvisselect = nullptr;
    QComboBox* cmbadaptivemode = nullptr;
    LvButton* cmdattivaadattativita = nullptr;
    LvButton* cmdabilmodificazione = nullptr;
    LvButton* cmdcambiacolorazione = nullptr;
    LvButton* CHK_Audio = nullptr;
    LvButton* cmdmapup = nullptr;
    LvButton* cmdmapdw = nullptr;
    LvButton* cmdreload = nullptr;
    LvButton* cmdadattaviasw = nullptr;
    LvButton* cmdscrivivalori = nullptr;
    LvButton* cmdresetcampbenz = nullptr;
    LvButton* cmdresetcampgas = nullptr;
    LvButton* cmdazzeraresult = nullptr;
    LvButton* cmdbloccapetrolio = nullptr;
    LvButton* cmdliberapetrolio = nullptr;
    LvButton* cmdtempostabilitaup = nullptr;
    LvButton* cmdtempostabilitadown = nullptr;
    LvButton* cmtargetup = nullptr;
    LvButton* cmtargetdown = nullptr;
    LvButton* CMD_Experz = nullptr;
    LvButton* CMD_Close = nullptr;
    std::array<LvButton*, 2> TxtMat {};
    QFrame* frmexperz = nullptr;
    QComboBox* cmbmapvalmax = nullptr;
    QComboBox* cmbmaptolleranza = nullptr;
    QComboBox* cmbmaptemperatura = nullptr;
    QComboBox* cmbmapopenloopdelay = nullptr;
    QComboBox* cmbmaporeadat = nullptr;
    QComboBox* cmbagentecorrettivotiming = nullptr;
    QComboBox* cmbmaxdeltainterpolazione = nullptr;
    std::array<QLabel*, 7> expertLabels {}; // tolerance, max value, temperature, delay, hours, timing, delta
    QCheckBox* chkabiladatmap = nullptr;
    QCheckBox* chkmapmon = nullptr;
    QCheckBox* chkmaptmode = nullptr;
    QCheckBox* chkdurmapacq = nullptr;
    QCheckBox* chkdurobdacq = nullptr;
    LvButton* cmdresetistogram = nullptr;
    std::array<DashboardShape*, 4> shpflagmon {};
    DashboardShape* shpstabilita = nullptr;
    QFrame* frmmenumobile = nullptr;
    LvButton* cmdbloccarisult = nullptr;
    LvButton* cmdliberarisult = nullptr;
    LvButton* cmdescirisult = nullptr;
    std::array<QLineEdit*, AdaptiveRows> txtjumper {};
    LvButton* cmddownloadscala = nullptr;
    QLabel* lblmaptempostabilita = nullptr;
    QLabel* lblmaptarget = nullptr;
    QLabel* lblriempimento = nullptr;
    DashboardShape* shpriempito = nullptr;
    DashboardShape* shpriempimento = nullptr;
    QLabel* imggradientetarget = nullptr;
    QLabel* imgpuntatoretarget = nullptr;
    DashboardShape* shptolleranza = nullptr;
    QLabel* imggradientestabilita = nullptr;
    QLabel* imgpuntatoretstab = nullptr;
    QLabel* imagelumaca = nullptr;
    QLabel* imglepre = nullptr;
    QLabel* imgorologio = nullptr;
    QWidget* pctretta = nullptr;
    QWidget* PicMappa = nullptr;
    DashboardShape* shpcursorretta = nullptr;
    DashboardShape* ShpCursMap = nullptr;
    QLabel* lblpicmappa = nullptr;
    // Outlines that group controls: the expert frame's (SHP1), the stability
    // scale's (SHP4), the small views' (SHP5), the target scale's (SHP7 and
    // shpgradientecontrorno) and the page's own (SHP_Contorno).
    DashboardShape* SHP1 = nullptr;
    DashboardShape* SHP4 = nullptr;
    DashboardShape* SHP5 = nullptr;
    DashboardShape* SHP7 = nullptr;
    DashboardShape* shpgradientecontrorno = nullptr;
    DashboardShape* SHP_Contorno = nullptr;

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void afterPlacing() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Row = DesignRow<FRM_VEPMap>;
    static QList<Row> designTable();
    static QList<Row> menuTable();
    void finishControls();
    QSizeF smallMapCell() const;
    void fillCombos();
    AdaptivePageControls controls() const;
    QString text(int offset) const;
    void setEditMode(bool pressed);
    void adaptivityClicked();
    void soundClicked();
    void showMenuAt(const QPoint& gridPoint);
    void SaltiMaxeVelAgente(bool graphicsOnly);
    void placeCursors();
    void AggiornaCursoreMappaAdattativa();
    void AggiornaCursoreRettaSmall();
    void AggiornaCursoreMappaSmall();
    void showFillBar();
    void showLamps();
    void showTargetAndStability();
    void playSound(MapSound sound);
    void ColorazioneMappa();
    void message(const QString& text, bool critical);
    void refreshFromBlocks();
    void layoutGrid();
    void runPageEntry();

    ProgramState& state_;
    // The pop-up menu keeps its design pixels whatever the page's size: its
    // layout places it once, as it is built.
    DesignLayout menuLayout_ {TwipsSize {DesignWidth, DesignHeight}};
    DesignCaptions captions_;
    GridAdapter grid_;
    AdaptiveMapPageData page_;
    int offset_ = 0;
    int tuningMarker_ = -1;
    QString hoursExtraItem_;
    std::array<QString, 2> adaptivityTexts_ {};
    std::array<QString, 2> colouringTips_ {};
    std::array<QString, 2> soundTips_ {};
    std::array<QString, 2> editTips_ {};
    bool entryDue_ = true; // the first showing enters the page, whatever shows it
    std::unique_ptr<SoundPlayer> ownSounds_;
    SoundPlayer* sounds_ = nullptr;
    std::unique_ptr<AdaptiveMapCorrection> correction_;
    FormSlot<FRM_VEPMapOps> slot_;
    FormSlot<AdaptiveCorrectionOps> correctionSlot_;
};
