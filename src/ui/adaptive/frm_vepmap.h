#pragma once

#include "pages/adaptive/adaptive_page.h"
#include "forms/frm_vepmap_ops.h"
#include "ui/controls/grid_adapter.h"
#include "ui/controls/twips_geometry.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class AdaptiveMapCorrection;
class DashboardShape;
class LvButton;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QTableWidget;
class SoundPlayer;
struct ProgramState;

// The adaptive map page (page 6): one of the four learned tables in the
// grid with its lock marks and the working-cell cursor, the learning
// settings and indicators around it, and the result-map tools. Clicks only
// mark their control; the display tick's GestioneMAP serves one mark a tick.
class FRM_VEPMap final : public QWidget, public FRM_VEPMapOps {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 12000;
    static constexpr int DesignHeight = 7005;

    FRM_VEPMap(ProgramState& state, QWidget* parent = nullptr);
    ~FRM_VEPMap() override;

    // FRM_VEPMapOps.
    void AggiornaSelezioniUnaTantum() override;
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
    void resizeEvent(QResizeEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSizeF smallMapCell() const;
    void build();
    void buildGrid();
    void buildSettings();
    void buildIndicators();
    void buildTools();
    void buildExpert();
    void buildMenu();
    LvButton* button(QWidget* parent, const TwipsRect& rect, bool toggle = false);
    QComboBox* combo(QWidget* parent, const TwipsRect& rect);
    QCheckBox* check(QWidget* parent, const TwipsRect& rect, const QString& caption);
    void markOn(LvButton* b, MapMark mark);
    void markGuarded(QComboBox* c, MapMark mark);
    void markGuarded(QCheckBox* c, MapMark mark);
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
    DashboardShape* outline(const TwipsRect& rect, quint32 colour);
    void runPageEntry();

    ProgramState& state_;
    DesignLayout layout_ {TwipsSize {DesignWidth, DesignHeight}};
    GridAdapter grid_;
    AdaptiveMapPageData page_;
    int offset_ = 0;
    int tuningMarker_ = -1;
    QString hoursExtraItem_;
    std::array<QString, 2> adaptivityTexts_ {};
    std::array<QString, 2> colouringTips_ {};
    std::array<QString, 2> soundTips_ {};
    std::array<QString, 2> editTips_ {};
    TwipsRect gridRect_ {720, 540, 7200, 5400};
    TwipsRect targetScale_ {8160, 2280, 3000, 240};
    TwipsRect stabilityScale_ {8520, 3240, 2280, 240};
    int fillFrameWidth_ = 0;
    bool entryDue_ = true; // the first showing enters the page, whatever shows it
    std::unique_ptr<SoundPlayer> ownSounds_;
    SoundPlayer* sounds_ = nullptr;
    std::unique_ptr<AdaptiveMapCorrection> correction_;
};
