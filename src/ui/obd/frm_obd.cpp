#include "ui/obd/frm_obd.h"

#include "lang/cls_lingue.h"
#include "pages/diagnosis/wizard.h"
#include "link/ecu_tables_data.h"
#include "link/firmware_feature.h"
#include "link/operating_point.h"
#include "pages/obd/obd_dtc_lists.h"
#include "session/session_tick.h"
#include "session/page_helpers.h"
#include "shell/page_table.h"
#include "forms/shell_data.h"
#include "program/program_state.h"
#include "ui/controls/arrow_picture.h"
#include "ui/controls/combo_fill.h"
#include "ui/controls/lazy_drop_down_combo.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/design_label.h"
#include "ui/controls/text_fit.h"
#include "ui/dashboard/dashboard_shape.h"
#include "ui/startup/form_helpers.h"
#include "ui/pictures/svg_picture.h"
#include "forms/frm_calcolovacuum_ops.h"
#include "forms/frm_mappetta_ops.h"
#include "forms/frm_obd_mobile_ops.h"
#include "forms/frm_tester_ops.h"
#include "forms/mdi_frm_ops.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace {

QColor bgr(quint32 v) { return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)); }
QColor colour(RgbColor c) { return QColor(c.r, c.g, c.b); }

constexpr double ComboHeight = 360;
constexpr double ChartX[3] {660, 2220, 3780};
const TwipsRect ScaleColumn {3000, 120, 600, 1920};
const TwipsRect Marker {2880, 1020, 840, 120};

void setText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        setFittedText(label, text);
}

} // namespace

FrmObd::FrmObd(ProgramState& state, QWidget* parent)
    : QWidget(parent), state_(state), beep_([] { QApplication::beep(); })
{
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, bgr(0xDDDDDD));
    setPalette(pal);
    resize(DesignWidth / 15, DesignHeight / 15);
    build();
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    state_.forms.FrmObd = this;

    // Load.
    ObdPageData& page = state_.obd.ObdPage;
    page.SwitchBackPresetPending = false;
    page.SogliaRpmL = qint32(std::nearbyint(8.0 / 3));
    page.SogliaRpmH = qint32(std::nearbyint(16.0 / 3));
    setFittedText(LblRpmH, ObdRpmBoundaryCaption(page.SogliaRpmH));
    setFittedText(LblRpmL, ObdRpmBoundaryCaption(page.SogliaRpmL));
    CaricaLingua();
    AzzeraRiferimenti();
    RiempiCmbSwtch(state_.startup.config.ConfigLines);
    page.marks = ObdMarks {};
    page.ObdTypeList = ReadObdTypeList(state_.startup.config.ConfigLines);
    CmbTipoObd->clear();
    for (ObdTypeEntry& e : page.ObdTypeList) {
        if (e.ProtocolCode == 11)
            e.Name = mapObd(8); // the generic type in the user's language
        CmbTipoObd->addItem(e.Name);
    }
    page.SelectionsRefreshing = false;
    placeControls();
}

FrmObd::~FrmObd()
{
    static FrmObdOps idle;
    if (state_.forms.FrmObd == this)
        state_.forms.FrmObd = &idle;
}

// ---- building ----

QLabel* FrmObd::label(QWidget* parent, const TwipsRect& rect, double points, bool bold)
{
    return addDesignLabel(parent, layout_, rect, points, bold);
}

QComboBox* FrmObd::combo(QWidget* parent, const TwipsRect& rect)
{
    auto* box = new LazyDropDownCombo(parent);
    box->setStyleSheet(QStringLiteral("QComboBox { background: #C7D5FA; color: black; font-weight: bold; }"));
    layout_.add(box, rect, 8.25);
    return box;
}

QCheckBox* FrmObd::check(QWidget* parent, const TwipsRect& rect)
{
    auto* box = new QCheckBox(parent);
    layout_.add(box, rect, 8.25);
    return box;
}

LvButton* FrmObd::button(QWidget* parent, const TwipsRect& rect)
{
    auto* b = new LvButton(parent);
    layout_.add(b, rect, 8.25);
    return b;
}

DashboardShape* FrmObd::shape(QWidget* parent, const TwipsRect& rect, bool rounded)
{
    auto* s = new DashboardShape(rounded ? DashboardShape::Kind::RoundedRectangle : DashboardShape::Kind::Rectangle,
                                 parent);
    layout_.add(s, rect);
    return s;
}

void FrmObd::place(QWidget* control, const TwipsRect& designRect)
{
    for (auto& d : drawn_) {
        if (d.first == control) {
            d.second = designRect;
            break;
        }
    }
    const double rw = width() * 15.0 / DesignWidth;
    const double rh = height() * 15.0 / DesignHeight;
    control->setGeometry(twipsToPixelRect(scaledRect(designRect, rw, rh)));
}

void FrmObd::build()
{
    for (auto& s : SHP) {
        s = new DashboardShape(DashboardShape::Kind::RoundedRectangle, this);
        s->setOutline(bgr(0x808080), 1);
        s->hide();
    }
    const std::pair<int, TwipsRect> frames[] {{0, {180, 180, 5640, 1680}}, {2, {180, 1860, 5640, 4500}},
                                              {5, {5940, 1680, 5880, 4740}}, {10, {5940, 180, 5880, 1440}}};
    for (const auto& [k, r] : frames) {
        layout_.add(SHP[k], r);
        SHP[k]->show();
    }
    buildSettings();
    buildLiveData();
    buildGauge();
    buildButtons();
    buildCharts();
    buildAdvanced();
}

void FrmObd::buildSettings()
{
    FRM1 = new QWidget(this);
    layout_.add(FRM1, {240, 240, 5520, 1560});
    LblAbilObd = label(FRM1, {120, 150, 1800, 300}, 8.25, true);
    CmbAbilObd = combo(FRM1, {2040, 120, 3300, ComboHeight});
    LblGestObd = label(FRM1, {120, 630, 1800, 300}, 8.25, true);
    CmbGestObd = combo(FRM1, {2040, 600, 3300, ComboHeight});
    LblTipoObd = label(FRM1, {120, 1110, 1800, 300}, 8.25, true);
    CmbTipoObd = combo(FRM1, {2040, 1080, 3300, ComboHeight});
    connect(CmbAbilObd, &QComboBox::activated, this, &FrmObd::CmbAbilObd_Click);
    connect(CmbGestObd, &QComboBox::activated, this, &FrmObd::CmbGestObd_Click);
    connect(CmbTipoObd, &QComboBox::activated, this, &FrmObd::CmbTipoObd_Click);
}

void FrmObd::buildLiveData()
{
    FRM2 = new QWidget(this);
    layout_.add(FRM2, {240, 1920, 5520, 1920});
    const auto value = [&](const TwipsRect& r) {
        QLabel* l = label(FRM2, r, 8.25, true);
        l->setFrameShape(QFrame::Box);
        l->setAlignment(Qt::AlignCenter);
        l->setAutoFillBackground(true);
        QPalette p = l->palette();
        p.setColor(QPalette::Window, Qt::white);
        l->setPalette(p);
        return l;
    };
    LblShortTerm = label(FRM2, {1800, 60, 1620, 270}, 8.25, true);
    LblLongTerm = label(FRM2, {3600, 60, 1620, 270}, 8.25, true);
    for (QLabel* l : {LblShortTerm, LblLongTerm})
        l->setAlignment(Qt::AlignCenter);
    LblStatusB1 = label(FRM2, {120, 450, 1560, 300});
    LblPidVal06 = value({1800, 420, 1620, 330});
    LblPidVal07 = value({3600, 420, 1620, 330});
    SHP[8] = shape(FRM2, {60, 810, 5400, 420}, true);
    SHP[8]->setOutline(bgr(0x808080), 1);
    LblStatusB2 = label(FRM2, {120, 870, 1560, 300});
    LblPidVal08 = value({1800, 840, 1620, 330});
    LblPidVal09 = value({3600, 840, 1620, 330});
    lblStatusB = label(FRM2, {120, 1410, 1560, 300});
    LblPidVal03_B1 = value({1800, 1380, 1620, 330});
    LblPidVal03_B2 = value({3600, 1380, 1620, 330});
    for (QLabel* l : {LblPidVal03_B1, LblPidVal03_B2}) {
        QFont f = l->font();
        f.setPointSizeF(6.75);
        l->setFont(f);
    }
}

void FrmObd::buildGauge()
{
    FRM3 = new QWidget(this);
    layout_.add(FRM3, {240, 3960, 5520, 2160});
    lblTitoloMEdia = label(FRM3, {120, 120, 2640, 300}, 8.25, true);
    LblMediaObd = label(FRM3, {600, 600, 1440, 480}, 14.25, true);
    LblMediaObd->setAlignment(Qt::AlignCenter);
    LblMediaObd->setFrameShape(QFrame::Box);
    ShpBack[0] = new DashboardShape(DashboardShape::Kind::Rectangle, FRM3);
    ShpBack[0]->setFill(QColor(199, 213, 250));
    ShpBack[1] = new DashboardShape(DashboardShape::Kind::Rectangle, FRM3);
    ShpBack[1]->setFill(QColor(199, 250, 213));
    ShpPuntoMediaObd = new DashboardShape(DashboardShape::Kind::Rectangle, FRM3);
    ShpPuntoMediaObd->setFill(QColor(255, 144, 144));
    scaleRect_ = ScaleColumn;
    bandRect_ = {ScaleColumn.left, ScaleColumn.top + ScaleColumn.height / 2, ScaleColumn.width, 0};
    markerRect_ = Marker;
    for (QWidget* w : std::initializer_list<QWidget*> {ShpBack[0], ShpBack[1], ShpPuntoMediaObd})
        drawn_.append(QPair<QWidget*, TwipsRect>(w, TwipsRect {}));
    place(ShpBack[0], scaleRect_);
    place(ShpBack[1], bandRect_);
    place(ShpPuntoMediaObd, markerRect_);
    for (int k = 0; k < 5; ++k) {
        const double top = ScaleColumn.top + (ScaleColumn.height - 270) * (4 - k) / 4.0;
        LblObdValMedio[k] = label(FRM3, {3780, top, 900, 270}, 8.25, true);
        LblObdValMedio[k]->setVisible(k % 2 == 0);
    }
}

void FrmObd::buildButtons()
{
    LblNumEcuObdDIDA = label(this, {6060, 270, 2400, 270}, 8.25, true);
    LblNumEcuObd = label(this, {6060, 600, 2460, 900});
    LblNumEcuObd->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PIC_OBD = new QLabel(this);
    PIC_OBD->setScaledContents(true);
    PIC_OBD->setPixmap(svgPicture(QStringLiteral("obd_socket")));
    layout_.add(PIC_OBD, {8640, 270, 1500, 1050});
    LBLPIC_OBD = label(this, {8640, 1320, 1500, 270});
    LBLPIC_OBD->setAlignment(Qt::AlignCenter);
    LabOBDStatusConnection = label(this, {10260, 270, 1500, 270});
    CmdRunObd = button(this, {10260, 600, 1500, 420});
    CmdStopObd = button(this, {10260, 600, 1500, 420});
    CmdStopObd->hide();
    CmdScanTool = button(this, {10260, 1080, 1500, 420});
    CMDAdvanced = button(this, {240, 6480, 480, 420});
    CMDAdvanced->setPicture(arrowPicture(true));
    CMDAdvanced->setPictureSize(18);
    LAB_ADVPAR = new QLineEdit(this);
    LAB_ADVPAR->setReadOnly(true);
    LAB_ADVPAR->setFrame(false);
    LAB_ADVPAR->setFocusPolicy(Qt::StrongFocus);
    layout_.add(LAB_ADVPAR, {780, 6540, 2760, 300}, 8.25);
    CmdMappetta = button(this, {3660, 6480, 2100, 420});
    // The viewer's button has no caption of its own: a small map of coloured
    // cells, in any language.
    CmdMappetta->setPicture(svgPicture(QStringLiteral("map_viewer")));
    CmdMappetta->setPictureSize(22);
    CmdMappetta->hide(); // shown from the full access level
    CmdCancIsto = button(this, {11340, 1740, 420, 390});
    CmdCancIsto->setCaption(QStringLiteral("X"));
    // The caption leads the two idle buttons it names.
    LBL_ESCLUDI = label(this, {5880, 6540, 1620, 300});
    LBL_ESCLUDI->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    CmdWizNOOBDMin = button(this, {7620, 6480, 1980, 420});
    CmdWizSIOBDMin = button(this, {9720, 6480, 1980, 420});
    connect(CmdRunObd, &LvButton::clicked, this, &FrmObd::CmdRunObd_Click);
    connect(CmdStopObd, &LvButton::clicked, this, &FrmObd::CmdStopObd_Click);
    connect(CmdScanTool, &LvButton::clicked, this, &FrmObd::CmdScanTool_Click);
    connect(CmdMappetta, &LvButton::clicked, this, &FrmObd::CmdMappetta_Click);
    connect(CMDAdvanced, &LvButton::clicked, this, &FrmObd::CMDAdvanced_Click);
    connect(CmdWizSIOBDMin, &LvButton::clicked, this, &FrmObd::CmdWizSIOBDMin_Click);
    connect(CmdWizNOOBDMin, &LvButton::clicked, this, &FrmObd::CmdWizNOOBDMin_Click);
    connect(CmdCancIsto, &LvButton::clicked, this, &FrmObd::CmdCancIsto_Click);
    connect(CmdCancIsto, &LvButton::mouseOnButton, this, &FrmObd::CmdCancIsto_MouseOnButton);
}

void FrmObd::buildCharts()
{
    LBL_Corrections = label(this, {6060, 1770, 4800, 300}, 8.25, true);
    FRM4 = new QWidget(this);
    layout_.add(FRM4, {6000, 2160, 5400, 3840});
    auto* gradientLoad = new QLabel(FRM4);
    gradientLoad->setScaledContents(true);
    gradientLoad->setPixmap(svgPicture(QStringLiteral("load_scale")));
    layout_.add(gradientLoad, {15, 60, 135, 3615});
    DashboardShape* outline = shape(FRM4, {15, 60, 135, 3615});
    outline->setOutline(Qt::black, 2);
    IMG_Cursor = new DashboardShape(DashboardShape::Kind::RoundedRectangle, FRM4);
    IMG_Cursor->setFill(QColor(40, 80, 160));
    LBL_CARRICO = new QLabel(FRM4);
    QFont f = LBL_CARRICO->font();
    f.setBold(true);
    f.setPointSizeF(6.75);
    LBL_CARRICO->setFont(f);
    LBL_CARRICO->setAlignment(Qt::AlignCenter);
    cursorRect_ = {180, 720, 435, 255};
    loadRect_ = {180, 300, 435, 255};
    drawn_.append(QPair<QWidget*, TwipsRect>(IMG_Cursor, TwipsRect {}));
    drawn_.append(QPair<QWidget*, TwipsRect>(LBL_CARRICO, TwipsRect {}));
    place(IMG_Cursor, cursorRect_);
    place(LBL_CARRICO, loadRect_);
    for (int c = 0; c < 3; ++c)
        buildChart(c, ChartX[c]);
    LBL_LOAD = label(this, {6000, 6060, 900, 300}, 8.25, true);
    LblRpmL = label(this, {6000 + ChartX[1] - 600, 6060, 1200, 300});
    LblRpmH = label(this, {6000 + ChartX[2] - 600, 6060, 1200, 300});
    for (QLabel* l : {LblRpmL, LblRpmH})
        l->setAlignment(Qt::AlignCenter);
}

void FrmObd::buildChart(int chart, double x)
{
    std::array<DashboardShape*, 31>& shapes = BARSHP[chart];
    for (int band = 0; band < 15; ++band) {
        const double top = 60 + 240.0 * band;
        shapes[band] = new DashboardShape(DashboardShape::Kind::Rectangle, FRM4);
        shapes[band]->setFill(Qt::yellow);
        shapes[band]->setOutline(Qt::yellow, 0);
        barRects_[chart][band] = {x + 180, top, 780, 255};
        drawn_.append(QPair<QWidget*, TwipsRect>(shapes[band], TwipsRect {}));
        place(shapes[band], barRects_[chart][band]);
    }
    stripRects_[chart] = {x, 0, 1155, 75};
    shapes[15] = shape(FRM4, stripRects_[chart]);
    shapes[15]->hide();
    for (int band = 0; band < 15; ++band) {
        const double top = 60 + 240.0 * band;
        shapes[16 + band] = shape(FRM4, {x, top, 1155, 255});
        shapes[16 + band]->setOutline(Qt::black, 1);
        frameColours_[chart * 15 + band] = Rgb::Black;
        QLabel* l = label(FRM4, {x + 1140, top, 375, 255}, 6, true);
        l->setText(QStringLiteral("0"));
        l->setAlignment(Qt::AlignCenter);
        l->setFrameShape(QFrame::Box);
        QPalette p = l->palette();
        p.setColor(QPalette::Window, Qt::yellow);
        l->setPalette(p);
        LBL_AVE[chart][band] = l;
    }
    DashboardShape* column = shape(FRM4, {x + 1140, 60, 375, 3615});
    column->setOutline(Qt::black, 2);
    DashboardShape* area = shape(FRM4, {x, 60, 1155, 3615});
    area->setOutline(Qt::black, 2);
    auto* legend = new QLabel(FRM4);
    legend->setScaledContents(true);
    legend->setPixmap(svgPicture(QStringLiteral("error_legend")));
    layout_.add(legend, {x, 3660, 1155, 135});
}

void FrmObd::buildAdvanced()
{
    FRM_OBDADV_1 = new QWidget(this);
    FRM_OBDADV_1->setAutoFillBackground(true);
    QPalette pal = FRM_OBDADV_1->palette();
    pal.setColor(QPalette::Window, QColor(235, 235, 235));
    FRM_OBDADV_1->setPalette(pal);
    layout_.add(FRM_OBDADV_1, {180, 180, 11640, 6180});
    QWidget* p = FRM_OBDADV_1;
    for (int k = 0; k < ObdAdvancedListCount; ++k) {
        advancedLabels[k] = label(p, {120, 150 + 420.0 * k, 2400, 300});
        advancedCombos[k] = combo(p, {2580, 120 + 420.0 * k, 1500, ComboHeight});
    }
    CmdInfoMinDiff = button(p, {4140, 120 + 420.0 * int(ObdAdvancedList::MiDiff), 360, 360});
    CmdInfoTarget = button(p, {4140, 120 + 420.0 * int(ObdAdvancedList::Target), 360, 360});
    CmdInfoSogliaVac = button(p, {4140, 120 + 420.0 * int(ObdAdvancedList::SogliaVac), 360, 360});
    CmdInfoSogliaRpm = button(p, {4140, 120 + 420.0 * int(ObdAdvancedList::SohRpmAdat), 360, 360});
    for (LvButton* b : {CmdInfoMinDiff, CmdInfoTarget, CmdInfoSogliaVac, CmdInfoSogliaRpm})
        b->setCaption(QStringLiteral("?"));
    // Shown from the full level once the refresh has read the idle point.
    CmdInfoSogliaVac->hide();
    CmdInfoSogliaRpm->hide();
    connect(CmdInfoMinDiff, &LvButton::clicked, this, &FrmObd::CmdInfoMinDiff_Click);
    connect(CmdInfoTarget, &LvButton::clicked, this, &FrmObd::CmdInfoTarget_Click);
    connect(CmdInfoSogliaVac, &LvButton::clicked, this, &FrmObd::CmdInfoSogliaVac_Click);
    connect(CmdInfoSogliaRpm, &LvButton::clicked, this, &FrmObd::CmdInfoSogliaRpm_Click);
    ChkAdatStat = check(p, {120, 3960, 4200, 300});
    ChkBankB2 = check(p, {120, 4380, 4200, 300});
    ChkSpegnispia = check(p, {120, 4800, 4200, 300});
    CHK_LeggiCaricoMotore = check(p, {120, 5220, 4200, 300});
    connect(ChkBankB2, &QCheckBox::clicked, this, &FrmObd::ChkBankB2_Click);
    connect(ChkSpegnispia, &QCheckBox::clicked, this, &FrmObd::ChkSpegnispia_Click);
    using AM = ObdAdvancedMark;
    const AM comboMarks[ObdAdvancedListCount] {AM::CmbPeriodAcq, AM::CmbMaxValCorr, AM::CmbMiDiff, AM::CmbSogliaVac,
                                               AM::CmbTarget, AM::CmbClosedLoopDelay, AM::CmbOreAdat,
                                               AM::CmbTempAdat, AM::CmbSohRpmAdat};
    for (int k = 0; k < ObdAdvancedListCount; ++k)
        connect(advancedCombos[k], &QComboBox::activated, this, [this, m = comboMarks[k]] { advancedChosen(m); });
    connect(ChkAdatStat, &QCheckBox::clicked, this, [this] { advancedChosen(AM::ChkAdatStat); });
    connect(CHK_LeggiCaricoMotore, &QCheckBox::clicked, this, [this] { advancedChosen(AM::ChkLeggiCaricoMotore); });
    chkEraseKeyOff = check(p, {4800, 150, 3300, 300});
    chkEraseKeyOn = check(p, {4800, 510, 3300, 300});
    CHK_SpegniSpiaPermanente = check(p, {4800, 870, 3300, 300});
    CHK_AbilitaCancellazioneSelettiva = check(p, {4800, 1230, 3300, 300});
    CHK_AbilitaRetropassaggioOBD = check(p, {4800, 1590, 3300, 300});
    connect(chkEraseKeyOff, &QCheckBox::clicked, this, [this] { advancedChosen(AM::ChkEraseKeyOff); });
    connect(chkEraseKeyOn, &QCheckBox::clicked, this, [this] { advancedChosen(AM::ChkEraseKeyOn); });
    connect(CHK_SpegniSpiaPermanente, &QCheckBox::clicked, this, [this] { advancedChosen(AM::ChkSpegniSpiaPermanente); });
    connect(CHK_AbilitaCancellazioneSelettiva, &QCheckBox::clicked, this,
            [this] { advancedChosen(AM::ChkAbilitaCancellazioneSelettiva); });
    connect(CHK_AbilitaRetropassaggioOBD, &QCheckBox::clicked, this,
            [this] { advancedChosen(AM::ChkAbilitaRetropassaggioOBD); });
    cmbManagError = button(p, {8400, 150, 480, 420});
    cmbManagError->setPicture(arrowPicture(true));
    cmbManagError->setPictureSize(18);
    connect(cmbManagError, &LvButton::clicked, this, &FrmObd::cmbManagError_Click);
    CMD_StatusOBDInfo = button(p, {9000, 150, 2400, 420});
    connect(CMD_StatusOBDInfo, &LvButton::clicked, this, &FrmObd::CMD_StatusOBDInfo_Click);
    SHP_StatusOBDKeyOn = shape(p, {9000, 660, 360, 360}, true);
    SHP_StatusOBDKeyOn->setFill(QColor(192, 192, 192));
    CmdMil = button(p, {9480, 660, 1920, 420});
    CmdMil->setCaption(QStringLiteral("MIL"));
    connect(CmdMil, &LvButton::clicked, this, &FrmObd::CmdMil_Click);
    buildErrorLists(p);
    FRM_OBDADV_1->hide();
}

void FrmObd::buildErrorLists(QWidget* panel)
{
    // Hidden until cmbManagError opens it.
    FrmCodiceErrore = new QWidget(panel);
    layout_.add(FrmCodiceErrore, {4740, 2040, 6840, 3840});
    QWidget* f = FrmCodiceErrore;
    LAB_TitoloCancSel = label(f, {60, 120, 3300, 300}, 8.25, true);
    LAB_CodiceErrore = label(f, {60, 510, 1200, 300});
    TXT_Errore = new QLineEdit(f);
    layout_.add(TXT_Errore, {1320, 480, 1200, 360}, 8.25);
    CHK_AggiungiErrore = check(f, {2580, 510, 1200, 300});
    LST_Selettivo = new QListWidget(f);
    layout_.add(LST_Selettivo, {60, 960, 2460, 2340}, 8.25);
    CHK_TogliErrore = check(f, {60, 3375, 2460, 300});
    SHP[17] = shape(f, {3600, 60, 3180, 3720}, true);
    SHP[17]->setOutline(bgr(0x808080), 1);
    LAB_TitoloRetro = label(f, {3660, 120, 3000, 300}, 8.25, true);
    TXT_ErroreRetro = new QLineEdit(f);
    layout_.add(TXT_ErroreRetro, {3660, 480, 1200, 360}, 8.25);
    CHK_AggiungiErroreRetro = check(f, {4920, 510, 1740, 300});
    LST_SelettivoRetro = new QListWidget(f);
    layout_.add(LST_SelettivoRetro, {3660, 960, 2460, 2340}, 8.25);
    CHK_TogliErroreRetro = check(f, {3660, 3375, 2460, 300});
    for (const auto& [box, mark] : errorBoxes())
        connect(box, &QCheckBox::clicked, this, [this, m = mark] { ErrorBox_Click(m); });
    FrmCodiceErrore->hide();
}

std::array<std::pair<QCheckBox*, ObdAdvancedMark>, 4> FrmObd::errorBoxes() const
{
    using AM = ObdAdvancedMark;
    return {{{CHK_AggiungiErrore, AM::ChkAggiungiErrore},
             {CHK_AggiungiErroreRetro, AM::ChkAggiungiErroreRetro},
             {CHK_TogliErrore, AM::ChkTogliErrore},
             {CHK_TogliErroreRetro, AM::ChkTogliErroreRetro}}};
}

// ---- texts and lists ----

QString FrmObd::mapObd(int n) const { return state_.language.LanguageDictionary.currentText(mapMarker_ + n); }
QString FrmObd::tuning(int n) const { return state_.language.LanguageDictionary.currentText(tuningMarker_ + n); }
QString FrmObd::mapObdMessage(int n) const
{
    return state_.language.LanguageDictionary.currentText(state_.obd.ObdPage.MapObdTextBase - 1 + n);
}

void FrmObd::CaricaLingua()
{
    const ClsLingue& d = state_.language.LanguageDictionary;
    ObdPageData& page = state_.obd.ObdPage;
    // A missing marker reads past the end of language 0: empty captions.
    const int past = int(d.UboundVoci()) + 1;
    const int m = ObdSectionMarker(d, QStringLiteral("[Frm_MapObd]"));
    mapMarker_ = m >= 0 ? m : past;
    if (m >= 0)
        page.MapObdTextBase = m + 1;
    LblNumEcuObd->setProperty("Tag", mapObd(13));
    const std::pair<QWidget*, int> mapTexts[] {
        {LblShortTerm, 17}, {LblLongTerm, 18}, {ChkSpegnispia, 20}, {CmdRunObd, 21}, {LblAbilObd, 24},
        {LblTipoObd, 25}, {CmdStopObd, 26}, {ChkBankB2, 29}, {LblStatusB1, 30}, {LblStatusB2, 31},
        {LblGestObd, 37}, {lblTitoloMEdia, 41}, {LBLPIC_OBD, 43}, {LblNumEcuObdDIDA, 44},
        {LabOBDStatusConnection, 45}, {lblStatusB, 46}, {LBL_ESCLUDI, 47}, {CmdWizNOOBDMin, 48},
        {CmdWizSIOBDMin, 49}, {CmdScanTool, 51},
    };
    for (const auto& [w, n] : mapTexts)
        setFittedText(w, mapObd(n));
    CmbAbilObd->clear();
    for (int n : {32, 33, 34, 36})
        CmbAbilObd->addItem(mapObd(n));
    CmbGestObd->clear();
    for (int n : {38, 39, 40})
        CmbGestObd->addItem(mapObd(n));
    LAB_ADVPAR->setText(mapObd(42));
    page.AdaptivityRunningText = mapObd(50);

    const int t = ObdSectionMarker(d, QStringLiteral("[Frm_Tuning]"));
    tuningMarker_ = t >= 0 ? t : past;
    if (t >= 0)
        page.TuningTextBase = t + 1;
    using L = ObdAdvancedList;
    const auto adv = [&](L l) { return advancedLabels[int(l)]; };
    const std::pair<QWidget*, int> tuningTexts[] {
        {LBL_Corrections, 1}, {adv(L::PeriodAcq), 4}, {adv(L::MaxValCorr), 5}, {adv(L::MiDiff), 6},
        {adv(L::Target), 7}, {adv(L::SogliaVac), 8}, {ChkAdatStat, 9}, {adv(L::ClosedLoopDelay), 19},
        {adv(L::OreAdat), 20}, {adv(L::TempAdat), 26}, {adv(L::SohRpmAdat), 28}, {LBL_LOAD, 30},
        {CHK_AggiungiErrore, 39}, {CHK_AggiungiErroreRetro, 39}, {CHK_TogliErrore, 40},
        {CHK_TogliErroreRetro, 40}, {LAB_CodiceErrore, 41}, {chkEraseKeyOff, 45}, {chkEraseKeyOn, 46},
        {CHK_SpegniSpiaPermanente, 55}, {CHK_AbilitaCancellazioneSelettiva, 56},
        {CHK_AbilitaRetropassaggioOBD, 57}, {CHK_LeggiCaricoMotore, 58}, {LAB_TitoloCancSel, 59},
        {LAB_TitoloRetro, 60},
    };
    for (const auto& [w, n] : tuningTexts)
        setFittedText(w, tuning(n));
    CmdCancIsto->setToolTip(tuning(10));
    page.AdaptiveHoursFirstItem = tuning(21);
    if (CmbTipoObd->count() > 0)
        CmbTipoObd->setItemText(0, mapObd(8));
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

void FrmObd::RiempiCmbSwtch(const QStringList& FileArr)
{
    ObdPageData& page = state_.obd.ObdPage;
    const auto lines = ObdAdvancedListLines(FileArr, page.AdaptiveHoursFirstItem);
    QLocale locale = QLocale::c();
    if (state_.startup.DecimalSeparator == QLatin1String(","))
        locale = QLocale(QLocale::Italian);
    for (int k = 0; k < ObdAdvancedListCount; ++k) {
        if (!lines[k])
            continue;
        page.AdvancedLists[k] = ComboItemsFromList(*lines[k], 1, locale);
        advancedCombos[k]->clear();
        advancedCombos[k]->addItems(page.AdvancedLists[k]);
        advancedCombos[k]->setCurrentIndex(-1);
    }
}

void FrmObd::AzzeraRiferimenti() { ::AzzeraRiferimenti(state_.obd.ObdPage); }

// ---- selections ----

bool FrmObd::SelectionsRefreshing() const { return state_.obd.ObdPage.SelectionsRefreshing; }

void FrmObd::AggiornaSelezioniObd()
{
    ObdPageData& page = state_.obd.ObdPage;
    // Nest-safe: the generic-type box lets an executor refresh run inside.
    const bool outer = page.SelectionsRefreshing;
    page.SelectionsRefreshing = true;
    const ObdSelections s = PlanObdSelections(state_.link.EcuBlocks, page.ObdTypeList);
    CmbAbilObd->setCurrentIndex(-1);
    CmbAbilObd->setCurrentIndex(s.abilEntry < CmbAbilObd->count() ? s.abilEntry : -1);
    ChkSpegnispia->setChecked(s.spegniTicked);
    if (ChkSpegnispia->isEnabled() != s.spegniEnabled)
        ChkSpegnispia->setEnabled(s.spegniEnabled);
    ChkBankB2->setChecked(s.bankTicked);
    for (QWidget* w : std::initializer_list<QWidget*> {ChkBankB2, LblPidVal03_B2, LblStatusB2, LblPidVal08,
                                                       LblPidVal09, SHP[8]})
        w->setVisible(s.bankVisible);
    CmbTipoObd->setCurrentIndex(s.tipoIndex < CmbTipoObd->count() ? s.tipoIndex : -1);
    CmbGestObd->setCurrentIndex(s.gestIndex < CmbGestObd->count() ? s.gestIndex : -1);
    EnforceGenericObdType();
    if (isVisible())
        LAB_ADVPAR->setFocus();
    page.SelectionsRefreshing = outer;
}

void FrmObd::EnforceGenericObdType()
{
    if (!ObdGenericTypeWanted(state_.link.EcuBlocks))
        return;
    state_.prompts.showMessage(state_.edition.windowTitle, mapObdMessage(9), UserPrompts::Icon::Information,
                               UserPrompts::Buttons::Ok);
    MarkGenericObdType(state_.obd.ObdPage);
}

// ---- clicks ----

ObdBasicControls FrmObd::controls() const
{
    ObdBasicControls c;
    c.abilEntry = CmbAbilObd->currentIndex();
    c.gestEntry = CmbGestObd->currentIndex();
    c.tipoIndex = CmbTipoObd->currentIndex();
    c.bankTicked = ChkBankB2->isChecked();
    c.spegniTicked = ChkSpegnispia->isChecked();
    const QComboBox* hours = advancedCombo(ObdAdvancedList::OreAdat);
    c.oreAdatIndex = hours->currentIndex();
    c.oreAdatText = hours->currentText();
    return c;
}

void FrmObd::message(const QString& title, const QString& text, bool critical)
{
    state_.prompts.showMessage(title, text, critical ? UserPrompts::Icon::Critical : UserPrompts::Icon::Information,
                               UserPrompts::Buttons::Ok);
}

void FrmObd::CmbAbilObd_Click(int index)
{
    if (SelectionsRefreshing())
        return;
    if (CmbAbilObd->currentIndex() != index)
        CmbAbilObd->setCurrentIndex(index);
    if (const int refusal = ObdEnableRefusal(state_.link.EcuBlocks, index)) {
        message(sessionCaption(state_, state_.session.SessionState == SessionStates::Offline),
                mapObdMessage(refusal), true);
        AggiornaSelezioniObd();
        return;
    }
    MarkObdControl(state_, ObdMark::CmbAbilObd, controls());
}

void FrmObd::CmbGestObd_Click(int index)
{
    if (SelectionsRefreshing())
        return;
    if (CmbGestObd->currentIndex() != index)
        CmbGestObd->setCurrentIndex(index);
    MarkObdControl(state_, ObdMark::CmbGestObd, controls());
}

void FrmObd::CmbTipoObd_Click(int index)
{
    if (SelectionsRefreshing())
        return;
    if (CmbTipoObd->currentIndex() != index)
        CmbTipoObd->setCurrentIndex(index);
    MarkObdControl(state_, ObdMark::CmbTipoObd, controls());
}

void FrmObd::ChkBankB2_Click()
{
    if (SelectionsRefreshing())
        return;
    MarkObdControl(state_, ObdMark::ChkBankB2, controls());
}

void FrmObd::ChkSpegnispia_Click()
{
    if (SelectionsRefreshing())
        return;
    if (ObdLampSwitchOffRefused(state_.link.EcuBlocks)) {
        AggiornaSelezioniObd();
        return;
    }
    MarkObdControl(state_, ObdMark::ChkSpegnispia, controls());
}

void FrmObd::CmdRunObd_Click()
{
    if (IsAdaptivityRunning(state_)) {
        message(state_.edition.windowTitle, state_.obd.ObdPage.AdaptivityRunningText, false);
        return;
    }
    MarkObdControl(state_, ObdMark::CmdRunObd, controls());
}

void FrmObd::CmdStopObd_Click() { MarkObdControl(state_, ObdMark::CmdStopObd, controls()); }
void FrmObd::CmdMappetta_Click() { state_.forms.FrmMappetta->Show(); }
void FrmObd::CmdScanTool_Click() { state_.forms.FrmTester->Show(); }

// ---- periodic refresh ----

void FrmObd::AggiornaVisualizzazione()
{
    ServeObdMarks(state_, controls());
    AggiornaParametriObd();
    const ObdPageData& page = state_.obd.ObdPage;
    VISUALIZZABARREOBD(page.SogliaRpmL);
    VISUALIZZABARREOBD_c(page.SogliaRpmL, page.SogliaRpmH);
    VISUALIZZABARREOBD_h(page.SogliaRpmH, 8);
}

void FrmObd::AggiornaParametriObd()
{
    ObdLiveTexts texts;
    texts.heading = LblNumEcuObd->property("Tag").toString();
    for (int k = 0; k < 6; ++k)
        texts.status[k] = mapObdMessage(2 + k);
    texts.decimalSeparator = state_.startup.DecimalSeparator;
    const ObdGaugeGeometry gauge {scaleRect_.top, scaleRect_.height, markerRect_.height};
    const ObdLiveView v = ComputeObdLiveView(state_.link.EcuBlocks, state_.map.MapDescriptor, texts, gauge);
    QLabel* status[2] {LblPidVal03_B1, LblPidVal03_B2};
    for (int b = 0; b < 2; ++b) {
        setText(status[b], v.status[b]);
        if (v.statusTip[b])
            status[b]->setToolTip(*v.statusTip[b]);
    }
    QLabel* trims[4] {LblPidVal06, LblPidVal07, LblPidVal08, LblPidVal09};
    for (int t = 0; t < 4; ++t) {
        setText(trims[t], v.trims[t]);
        if (v.trimTipCleared[t])
            trims[t]->setToolTip(QString());
    }
    setText(LblMediaObd, v.average);
    if (ShpPuntoMediaObd->isVisible() != v.markerVisible)
        ShpPuntoMediaObd->setVisible(v.markerVisible);
    if (v.markerTop && *v.markerTop != markerRect_.top) {
        markerRect_.top = *v.markerTop;
        place(ShpPuntoMediaObd, markerRect_);
    }
    if (LblNumEcuObd->text() != v.technicalText)
        LblNumEcuObd->setText(v.technicalText);
    CmdRunObd->setVisible(v.runVisible);
    CmdStopObd->setVisible(v.stopVisible);
    CmdScanTool->setEnabled(v.scanEnabled);
    setText(LblObdValMedio[0], v.scaleLabels[0]);
    setText(LblObdValMedio[2], v.scaleLabels[1]);
    setText(LblObdValMedio[4], v.scaleLabels[2]);
    if (bandRect_.top != v.bandTop || bandRect_.height != v.bandHeight) {
        bandRect_.top = v.bandTop;
        bandRect_.height = v.bandHeight;
        place(ShpBack[1], bandRect_);
    }
}

void FrmObd::VISUALIZZABARREOBD(qint32 soglia) { drawChart(0, 0, soglia, ObdChartRange::Low); }
void FrmObd::VISUALIZZABARREOBD_c(qint32 first, qint32 second) { drawChart(1, first, second, ObdChartRange::Middle); }
void FrmObd::VISUALIZZABARREOBD_h(qint32 first, qint32 second) { drawChart(2, first, second, ObdChartRange::High); }

void FrmObd::drawChart(int chart, qint32 first, qint32 end, ObdChartRange range)
{
    ObdChartInput in;
    in.resultMap = state_.tables.ObdResultMap;
    in.first = first;
    in.end = end;
    in.range = range;
    in.maxCorrection = tableValueOr(state_.link.EcuBlocks, 3, 49);
    in.stripLeft = stripRects_[chart].left;
    in.stripWidth = stripRects_[chart].width;
    in.row = GetOperatingPointRow(state_);
    in.column = GetOperatingPointColumn(state_);
    in.decimalSeparator = state_.startup.DecimalSeparator;
    const ObdChart c = ComputeObdChart(in);
    for (int band = 0; band < 15; ++band) {
        const ObdChartBar& bar = c.bars[band];
        DashboardShape* shape = BARSHP[chart][band];
        TwipsRect& r = barRects_[chart][band];
        if (shape->fill() != colour(bar.fill)) {
            shape->setFill(colour(bar.fill));
            shape->setOutline(colour(bar.fill), 0);
        }
        if (r.left != bar.left || r.width != bar.width) {
            r.left = bar.left;
            r.width = bar.width;
            place(shape, r);
        }
        QLabel* label = LBL_AVE[chart][band];
        setText(label, bar.label);
    }
    if (range == ObdChartRange::Low)
        moveLoadCursor(in.row);
    for (int band = 0; band < 15; ++band) {
        const ObdChartBar& bar = c.bars[band];
        QLabel* label = LBL_AVE[chart][band];
        DashboardShape* frame = BARSHP[chart][16 + band];
        RgbColor& phase = frameColours_[chart * 15 + band];
        if (label->autoFillBackground() != bar.current)
            label->setAutoFillBackground(bar.current);
        if (bar.current) {
            phase = ObdNextFrameColour(phase);
            frame->setOutline(colour(phase), 3);
            frame->raise();
        } else {
            // Left in either phase of its blink, the frame goes back to thin black.
            phase = Rgb::Black;
            frame->setOutline(Qt::black, 1);
        }
    }
}

void FrmObd::moveLoadCursor(qint32 row)
{
    if (row < 0 || row > 14 || row == cursorBand_)
        return;
    cursorBand_ = row;
    cursorRect_.top = barRects_[0][row].top;
    loadRect_.top = cursorRect_.top + cursorRect_.height;
    place(IMG_Cursor, cursorRect_);
    place(LBL_CARRICO, loadRect_);
    const bool obdLoad = ObdLoadFromObd(state_.link.EcuBlocks, state_.tables.FirmwareFeatures[0]);
    LBL_CARRICO->setText(ObdLoadCursorText(row, state_.obd.ObdPage.list(ObdAdvancedList::SogliaVac), obdLoad,
                                           tableValueOr(state_.link.EcuBlocks, 12, 50),
                                           state_.startup.DecimalSeparator));
}

// ---- advanced panel ----

namespace {

// Written only on a change, so the lamps do not flicker.
void setButtonColour(LvButton* button, RgbColor c)
{
    const quint32 colour = quint32(c.r) | quint32(c.g) << 8 | quint32(c.b) << 16;
    const QVariant shown = button->property("BackColor");
    if (shown.isValid() && shown.toUInt() == colour)
        return;
    button->setBackColor(colour);
    button->setProperty("BackColor", colour);
}

} // namespace

void FrmObd::advancedChosen(ObdAdvancedMark mark)
{
    if (advanced_.AdvancedRefreshing)
        return;
    advanced_[mark] = true;
}

ObdAdvancedControls FrmObd::advancedControls() const
{
    ObdAdvancedControls c;
    for (int k = 0; k < ObdAdvancedListCount; ++k) {
        c.index[k] = advancedCombos[k]->currentIndex();
        c.text[k] = advancedCombos[k]->currentText();
    }
    c.adatStat = ChkAdatStat->isChecked();
    c.leggiCarico = CHK_LeggiCaricoMotore->isChecked();
    c.eraseKeyOff = chkEraseKeyOff->isChecked();
    c.eraseKeyOn = chkEraseKeyOn->isChecked();
    c.lampOffPermanent = CHK_SpegniSpiaPermanente->isChecked();
    c.selectiveErase = CHK_AbilitaCancellazioneSelettiva->isChecked();
    c.switchBack = CHK_AbilitaRetropassaggioOBD->isChecked();
    c.errorText = TXT_Errore->text();
    c.errorTextRetro = TXT_ErroreRetro->text();
    const auto selected = [](const QListWidget* list) -> std::optional<QString> {
        const QListWidgetItem* item = list->currentItem();
        if (!item || !item->isSelected())
            return std::nullopt;
        return item->text();
    };
    c.selected = selected(LST_Selettivo);
    c.selectedRetro = selected(LST_SelettivoRetro);
    c.decimalSeparator = state_.startup.DecimalSeparator;
    return c;
}

void FrmObd::AggiornaVisualizzazioni()
{
    if (state_.link.PendingRequest != 0)
        return;
    const ObdAdvancedService out = ServeObdAdvanced(state_, advanced_, advancedControls(),
                                                    state_.clock.microseconds(),
                                                    state_.tables.FirmwareFeatures[FirmwareFeatureCancErrSel]);
    if (out.beep)
        beep_();
    if (out.message)
        state_.prompts.showMessage(state_.edition.windowTitle, tuning(out.message), UserPrompts::Icon::Information,
                                   UserPrompts::Buttons::Ok);
    if (out.enableWizard)
        CmdWizSIOBDMin->setEnabled(true);
    if (out.release) {
        for (const auto& [box, mark] : errorBoxes()) {
            if (mark != out.release->box)
                continue;
            // Still disabled while it is unticked, so the change marks nothing.
            box->setChecked(false);
            box->setEnabled(out.release->enable);
        }
    }
    const qint32 pending = state_.link.PendingRequest;
    if (pending != 0 && pending != 33 && pending != 103)
        return;
    applyAdvancedRefresh(
        PlanObdAdvancedRefresh(state_, advanced_, state_.obd.ObdPage.AdvancedLists, CHK_LeggiCaricoMotore->isChecked()));
    UpdateObdStatusIndicator();
}

void FrmObd::applyAdvancedRefresh(const ObdAdvancedRefresh& r)
{
    // Nest-safe, as an executor refresh may run inside a box of the page.
    const bool outer = advanced_.AdvancedRefreshing;
    advanced_.AdvancedRefreshing = true;
    for (int k = 0; k < ObdAdvancedListCount; ++k) {
        if (!r.select[k])
            continue;
        QComboBox* box = advancedCombos[k];
        box->setCurrentIndex(*r.select[k] < box->count() ? *r.select[k] : -1);
    }
    const std::pair<QCheckBox*, std::optional<bool>> boxes[] {
        {CHK_LeggiCaricoMotore, r.leggiCarico}, {ChkAdatStat, r.adatStat},
        {chkEraseKeyOn, r.eraseKeyOn}, {chkEraseKeyOff, r.eraseKeyOff}};
    for (const auto& [box, ticked] : boxes)
        if (ticked)
            box->setChecked(*ticked);
    if (r.idle) {
        CmdWizNOOBDMin->setEnabled(r.idle->wizardNoEnabled);
        CmdWizSIOBDMin->setEnabled(r.idle->wizardYesEnabled);
        for (ObdAdvancedList l : {ObdAdvancedList::SogliaVac, ObdAdvancedList::SohRpmAdat}) {
            advancedCombos[int(l)]->setVisible(r.idle->thresholdsVisible);
            advancedLabels[int(l)]->setVisible(r.idle->thresholdsVisible);
        }
        CmdInfoSogliaVac->setVisible(r.idle->infoVisible);
        CmdInfoSogliaRpm->setVisible(r.idle->infoVisible);
    }
    if (r.helpEnabled) {
        for (LvButton* b : {CmdInfoMinDiff, CmdInfoTarget}) {
            b->setEnabled(true);
            b->setBackColor(0xFAD5C7);
        }
    }
    CmdMil->setEnabled(r.milEnabled);
    setButtonColour(CmdMil, r.milColour);
    RefreshErrorOptionBoxes(r.options);
    advanced_.AdvancedRefreshing = outer;
}

void FrmObd::RefreshErrorOptionBoxes(const ObdErrorOptionBoxes& options)
{
    const std::pair<QCheckBox*, ObdOptionBox> boxes[] {{CHK_AbilitaCancellazioneSelettiva, options.selectiveErase},
                                                       {CHK_AbilitaRetropassaggioOBD, options.switchBack},
                                                       {CHK_SpegniSpiaPermanente, options.lampOffPermanent}};
    for (const auto& [box, state] : boxes) {
        if (box->isEnabled() != state.enabled)
            box->setEnabled(state.enabled);
        if (box->isChecked() != state.ticked)
            box->setChecked(state.ticked);
    }
}

void FrmObd::ErrorBox_Click(ObdAdvancedMark mark)
{
    for (const auto& [box, m] : errorBoxes()) {
        if (m != mark || !box->isEnabled())
            continue;
        box->setEnabled(false);
        advanced_[mark] = true;
    }
}

void FrmObd::AggiornaElencoErroriSelettiviOBD()
{
    const bool euro6 = state_.tables.FirmwareFeatures[FirmwareFeatureEuro6];
    LST_Selettivo->clear();
    LST_Selettivo->addItems(ObdSelectiveListEntries(state_.link.EcuBlocks, euro6));
    if (!euro6)
        return;
    LST_SelettivoRetro->clear();
    LST_SelettivoRetro->addItems(ObdSwitchBackListEntries(state_.link.EcuBlocks));
}

void FrmObd::cmbManagError_Click()
{
    const bool open = FrmCodiceErrore->isHidden();
    FrmCodiceErrore->setVisible(open);
    cmbManagError->setPicture(arrowPicture(!open));
    AggiornaElencoErroriSelettiviOBD();
}

void FrmObd::UpdateObdStatusIndicator()
{
    const bool feature = state_.tables.FirmwareFeatures[FirmwareFeatureCancErrSel];
    const ObdLampTexts texts {tuning(34), tuning(35), tuning(36), tuning(37), tuning(47)};
    const ObdStatusLamp lamp = ComputeObdStatusLamp(state_.link.EcuBlocks, feature, texts);
    setButtonColour(CMD_StatusOBDInfo, lamp.colour);
    const bool yellowOrGreen = lamp.colour == Rgb::Yellow || lamp.colour == Rgb::Green;
    if (feature && state_.shell.AccessLevel <= 4369)
        CMD_StatusOBDInfo->setVisible(yellowOrGreen);
    if (CMD_StatusOBDInfo->property("Tag").toString() != lamp.text)
        CMD_StatusOBDInfo->setProperty("Tag", lamp.text);
    if (CMD_StatusOBDInfo->isEnabled() == lamp.grey())
        CMD_StatusOBDInfo->setEnabled(!lamp.grey());
    const QColor keyOn(lamp.keyOnColour.r, lamp.keyOnColour.g, lamp.keyOnColour.b);
    if (SHP_StatusOBDKeyOn->fill() != keyOn)
        SHP_StatusOBDKeyOn->setFill(keyOn);
}

void FrmObd::CMD_StatusOBDInfo_Click()
{
    const QString text = CMD_StatusOBDInfo->property("Tag").toString();
    if (!text.isEmpty())
        state_.prompts.showMessage(state_.edition.windowTitle, text, UserPrompts::Icon::None, UserPrompts::Buttons::Ok);
}

void FrmObd::CmdWizSIOBDMin_Click()
{
    if (SelectionsRefreshing())
        return;
    advanced_[ObdAdvancedMark::CmdWizSIOBDMin] = true;
    CmdWizSIOBDMin->setEnabled(false);
}

void FrmObd::CmdMil_Click()
{
    if (!ObdMilCommandAllowed(state_.link.EcuBlocks)) {
        state_.prompts.showMessage(state_.edition.windowTitle, tuning(27), UserPrompts::Icon::Warning,
                                   UserPrompts::Buttons::Ok);
        return;
    }
    advanced_[ObdAdvancedMark::CmdMil] = true;
}

void FrmObd::CmdInfoSogliaVac_Click() { state_.forms.FrmCalcoloVacuum->CaricaMessaggio(0, tuning(24), tuning(25)); }
void FrmObd::CmdInfoSogliaRpm_Click() { state_.forms.FrmCalcoloVacuum->CaricaMessaggio(1, tuning(24), tuning(29)); }

void FrmObd::CmdWizNOOBDMin_Click() { ::CmdWizNOOBDMin_Click(state_); }

void FrmObd::LAB_ADVPAR_GotFocus()
{
    // The focus parking place shows no caret: a read-only box draws none.
    LAB_ADVPAR->setReadOnly(true);
    LAB_ADVPAR->deselect();
}

void FrmObd::CmdInfoMinDiff_Click() { showSuggestion(ObdAdvancedList::MiDiff, 1, true); }
void FrmObd::CmdInfoTarget_Click() { showSuggestion(ObdAdvancedList::Target, 2, false); }

void FrmObd::showSuggestion(ObdAdvancedList list, std::uint8_t infoMode, bool minDifference)
{
    const ObdSuggestion s = ComputeObdSuggestion(state_.tables.ObdPetrolSamples);
    const QString caption = advancedLabels[int(list)]->text();
    if (!s.enough()) {
        state_.prompts.showMessage(state_.edition.windowTitle, tuning(31).replace(QStringLiteral("{0}"), QStringLiteral("10")),
                                   UserPrompts::Icon::Information, UserPrompts::Buttons::Ok);
        StartValues& values = state_.startup.values;
        if (values.ObdMobileBarsMode)
            return;
        values.ObdMobileInfoMode = infoMode;
        state_.forms.Frm_OBD_Mobile->Show();
        state_.forms.Frm_OBD_Mobile->SetLBL_Corrections(caption);
        return;
    }
    const qint32 suggestion = minDifference ? s.minDifference : s.target;
    state_.forms.FrmCalcoloVacuum->CaricaMessaggio(
        0, caption + QStringLiteral("\r\n\r\n") + tuning(22) + QString::number(suggestion), QString());
}

namespace {
QStringList comboItems(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}
} // namespace

QStringList FrmObd::CmbSogliaVacItems() const { return comboItems(advancedCombo(ObdAdvancedList::SogliaVac)); }
QStringList FrmObd::CmbSOH_RPM_ADATItems() const { return comboItems(advancedCombo(ObdAdvancedList::SohRpmAdat)); }

void FrmObd::CmdCancIsto_Click()
{
    const UserPrompts::Answer answer =
        state_.prompts.showMessage(sessionCaption(state_, state_.session.SessionState == SessionStates::Offline),
                                   tuning(14), UserPrompts::Icon::Question, UserPrompts::Buttons::YesNo);
    if (answer == UserPrompts::Answer::Yes)
        advanced_[ObdAdvancedMark::CmdCancIsto] = true;
}

void FrmObd::LblNumEcuObdDIDA_Click() { state_.obd.ObdPage.GestureDataLabelClicked = true; }
void FrmObd::CmdCancIsto_MouseOnButton() { state_.obd.ObdPage.GestureResetButtonHovered = true; }

void FrmObd::LBLPIC_OBD_Click()
{
    if (!ObdMilGestureComplete(state_.obd.ObdPage))
        return;
    // As the user's own click would, whether the box is enabled or not.
    ChkSpegnispia->setChecked(!ChkSpegnispia->isChecked());
    ChkSpegnispia_Click();
}

void FrmObd::CMDAdvanced_Click()
{
    QWidget* const views[] {FRM_OBDADV_1, SHP[10], FRM1, FRM2, FRM4, SHP[0], SHP[2], CmdCancIsto, SHP[5],
                            LBL_Corrections, LBL_LOAD, LblRpmH, LblRpmL};
    for (QWidget* w : views)
        w->setVisible(w->isHidden());
    CMDAdvanced->setPicture(arrowPicture(FRM_OBDADV_1->isHidden()));
    if (!FRM_OBDADV_1->isHidden())
        FRM_OBDADV_1->raise();
}

void FrmObd::Form_Resize()
{
    advanced_.ShownPetrolSamples.clear();
    placeControls();
    // The lists end 75 twips above their remove boxes.
    for (const auto& [list, remove] : {std::pair {LST_Selettivo, CHK_TogliErrore},
                                       std::pair {LST_SelettivoRetro, CHK_TogliErroreRetro}})
        list->resize(list->width(), std::max(0, remove->y() - list->y() - 75 / 15));
    const QByteArray& identification = state_.link.EcuBlocks.size() > 0 ? state_.link.EcuBlocks[0].LastReply
                                                                        : QByteArray();
    bool& cancErrSel = state_.tables.FirmwareFeatures[FirmwareFeatureCancErrSel];
    cancErrSel = CheckFirmwareFeature(state_, identification, FeatureCancErrSel);
    CmdScanTool->setVisible(CheckFirmwareFeature(state_, identification, FeatureTester));
    const ObdLayoutGates gates = ComputeObdLayoutGates(state_.shell.AccessLevel,
                                                       state_.tables.FirmwareFeatures[FirmwareFeatureEuro6], cancErrSel);
    for (QWidget* w : std::initializer_list<QWidget*> {cmbManagError, CMD_StatusOBDInfo,
                                                       CHK_AbilitaCancellazioneSelettiva, CHK_SpegniSpiaPermanente,
                                                       chkEraseKeyOff, chkEraseKeyOn, SHP_StatusOBDKeyOn})
        w->setVisible(gates.errorControls);
    CHK_AbilitaRetropassaggioOBD->setVisible(gates.switchBack);
    CHK_LeggiCaricoMotore->setVisible(gates.obdLoad);
    TXT_Errore->clear();
    TXT_ErroreRetro->clear();
}

void FrmObd::ApplicaLivelloAccesso(qint32 level, bool switchBackShown)
{
    using L = ObdAdvancedList;
    const auto row = [&](L l, bool shown) {
        advancedLabels[int(l)]->setVisible(shown);
        advancedCombos[int(l)]->setVisible(shown);
    };
    for (L l : {L::Target, L::MiDiff})
        row(l, true);
    CmdInfoTarget->show();
    CmdInfoMinDiff->show();
    const bool advanced = level >= AccessLevelAdvanced;
    for (L l : {L::PeriodAcq, L::OreAdat, L::MaxValCorr, L::ClosedLoopDelay})
        row(l, advanced);
    const bool full = level >= AccessLevelFull;
    row(L::TempAdat, full);
    ChkAdatStat->setVisible(full);
    CmdMappetta->setVisible(full);
    for (QWidget* w : std::initializer_list<QWidget*> {LAB_TitoloRetro, CHK_AggiungiErroreRetro, TXT_ErroreRetro,
                                                       LST_SelettivoRetro, CHK_TogliErroreRetro, SHP[17]})
        w->setVisible(switchBackShown);
}

// ---- form events ----

void FrmObd::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each showing of the page reads the OBD tables at once.
    advanced_.NextTablesReadTime = 0;
}

void FrmObd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void FrmObd::placeControls()
{
    layout_.apply(size());
    const int height = twipsToPixelRect(scaledRect({0, 0, 0, ComboHeight}, 1, 1)).height();
    for (QComboBox* box : findChildren<QComboBox*>())
        box->resize(box->width(), height);
    for (const auto& [w, r] : drawn_)
        place(w, r);
}

void FrmObd::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        state_.forms.MDIFrm->SelezioneScheda(Pages::StartMenu);
        return;
    }
    QWidget::keyReleaseEvent(event);
}

bool FrmObd::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && watched == LAB_ADVPAR)
        LAB_ADVPAR_GotFocus();
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == LblNumEcuObdDIDA)
            LblNumEcuObdDIDA_Click();
        else if (watched == LBLPIC_OBD)
            LBLPIC_OBD_Click();
    }
    if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        state_.forms.MDIFrm->SelezioneScheda(Pages::StartMenu);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
