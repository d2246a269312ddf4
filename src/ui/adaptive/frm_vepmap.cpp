#include "ui/adaptive/frm_vepmap.h"

#include "pages/adaptive/adaptive_display.h"
#include "pages/adaptive/sound_player.h"
#include "lang/cls_lingue.h"
#include "link/ecu_block.h"
#include "link/ecu_tables_data.h"
#include "link/map_data.h"
#include "link/correction_line.h"
#include "session/session_tick.h"
#include "session/page_helpers.h"
#include "shell/page_table.h"
#include "base/numbers.h"
#include "program/program_state.h"
#include "base/waits.h"
#include "ui/adaptive/wave_player.h"
#include "ui/controls/combo_fill.h"
#include "ui/controls/design_label.h"
#include "ui/controls/lazy_drop_down_combo.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/text_fit.h"
#include "ui/dashboard/dashboard_shape.h"
#include "ui/startup/form_helpers.h"
#include "ui/pictures/svg_picture.h"
#include "forms/mdi_frm_ops.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

namespace {

using namespace EcuBlockIndex;

constexpr quint32 CursorLight = 0xC0C0FF;
constexpr quint32 CursorDark = 0x8080FF;
constexpr int ComboHeightTwips = 315;
constexpr int CursorMarginTwips = 30;

QColor bgr(quint32 v) { return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)); }
QColor colour(RgbColor c) { return QColor(c.r, c.g, c.b); }
RgbColor rgbOf(quint32 v) { return RgbColor {quint8(v & 0xFF), quint8((v >> 8) & 0xFF), quint8((v >> 16) & 0xFF)}; }
int tw(int pixels) { return pixels * 15; }

QLabel* pictureLabel(QWidget* parent, DesignLayout& layout, const TwipsRect& rect, const QPixmap& picture)
{
    auto* l = new QLabel(parent);
    l->setPixmap(picture);
    l->setScaledContents(true);
    layout.add(l, rect);
    return l;
}

QStringList comboItems(const QComboBox* c)
{
    QStringList items;
    for (int i = 0; i < c->count(); ++i)
        items.append(c->itemText(i));
    return items;
}

QString selectedText(const QComboBox* c) { return c->currentIndex() >= 0 ? c->currentText() : QString(); }

void showAll(std::initializer_list<QWidget*> widgets, bool visible)
{
    for (QWidget* w : widgets)
        if (w)
            w->setVisible(visible);
}

} // namespace

FRM_VEPMap::FRM_VEPMap(ProgramState& state, QWidget* parent)
    : QWidget(parent), GrdMapAdat(new QTableWidget(this)), state_(state), grid_(GrdMapAdat), correction_(std::make_unique<AdaptiveMapCorrection>(state))
{
    setObjectName(QStringLiteral("FRM_VEPMap"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, bgr(0xDDDDDD));
    setPalette(pal);
    resize(DesignWidth / 15, DesignHeight / 15);
    build();
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    ownSounds_ = std::make_unique<WavePlayer>();
    sounds_ = ownSounds_.get();

    // Load.
    const double now = GetMicrosecondClock(state_.clock);
    page_.NextCyclicRead = now;
    page_.NextSoundCheck = now;
    lblriempimento->setProperty("Tag", -1);
    CaricaLingua();
    fillCombos();
    cmbvisselect->setCurrentIndex(MapView::ResultMap);
    cmbmaxdeltainterpolazione->setCurrentIndex(3);
    ImpostaAssiMappetta();
    cmdabilmodificazione->setValue(false);
    setEditMode(false);
    page_.SavedGridSelection = GridSelection {};
    VisualizzaExperz(false);

    state_.forms.FRM_VEPMap = this;
    state_.forms.AdaptiveCorrection = correction_.get();
}

FRM_VEPMap::~FRM_VEPMap()
{
    static FRM_VEPMapOps idlePage;
    static AdaptiveCorrectionOps idleCorrection;
    if (state_.forms.FRM_VEPMap == this)
        state_.forms.FRM_VEPMap = &idlePage;
    if (state_.forms.AdaptiveCorrection == correction_.get())
        state_.forms.AdaptiveCorrection = &idleCorrection;
}

// ---- building ----

LvButton* FRM_VEPMap::button(QWidget* parent, const TwipsRect& rect, bool toggle)
{
    auto* b = new LvButton(parent, toggle ? LvButton::Mode::Check : LvButton::Mode::Command);
    layout_.add(b, rect, 8.25);
    return b;
}

QComboBox* FRM_VEPMap::combo(QWidget* parent, const TwipsRect& rect)
{
    auto* box = new LazyDropDownCombo(parent);
    box->setStyleSheet(QStringLiteral("QComboBox { background: #C7D5FA; color: black; font-weight: bold; }"));
    layout_.add(box, rect, 8.25);
    return box;
}

QCheckBox* FRM_VEPMap::check(QWidget* parent, const TwipsRect& rect, const QString& caption)
{
    auto* box = new QCheckBox(parent);
    setFittedText(box, caption);
    layout_.add(box, rect, 8.25);
    return box;
}

void FRM_VEPMap::markOn(LvButton* b, MapMark mark)
{
    connect(b, &QAbstractButton::clicked, this, [this, mark] { page_.mark(mark); });
}

void FRM_VEPMap::markGuarded(QComboBox* c, MapMark mark)
{
    connect(c, &QComboBox::activated, this, [this, mark] {
        if (!page_.RefreshingControls)
            page_.mark(mark);
    });
}

void FRM_VEPMap::markGuarded(QCheckBox* c, MapMark mark)
{
    connect(c, &QAbstractButton::clicked, this, [this, mark] {
        if (!page_.RefreshingControls)
            page_.mark(mark);
    });
}

void FRM_VEPMap::build()
{
    lbltitlemap = new QLineEdit(this);
    lbltitlemap->setReadOnly(true);
    lbltitlemap->setFrame(false);
    lbltitlemap->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; font-weight: bold; }"));
    layout_.add(lbltitlemap, {720, 120, 7200, 360}, 12);
    buildGrid();
    buildSettings();
    buildIndicators();
    buildTools();
    buildExpert();
    buildMenu();
    SHP1 = outline({7980, 2220, 3960, 4740}, 0x000000);
    SHP4 = outline({8100, 2820, 3720, 780}, 0x000000);
    SHP5 = outline({8700, 4380, 3120, 1620}, 0x000000);
    SHP7 = outline({8100, 1860, 3720, 720}, 0x000000);
    shpgradientecontrorno = outline(targetScale_, 0x000000);
    SHP_Contorno = outline({30, 30, DesignWidth - 60, DesignHeight - 60}, 0x999999);
}

DashboardShape* FRM_VEPMap::outline(const TwipsRect& rect, quint32 colour)
{
    auto* shape = new DashboardShape(DashboardShape::Kind::Rectangle, this);
    shape->setFill(std::nullopt);
    shape->setOutline(bgr(colour), 1);
    shape->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout_.add(shape, rect);
    shape->lower();
    return shape;
}

void FRM_VEPMap::buildGrid()
{
    GrdMapAdat->setObjectName(QStringLiteral("GrdMapAdat"));
    GrdMapAdat->horizontalHeader()->hide();
    GrdMapAdat->verticalHeader()->hide();
    GrdMapAdat->horizontalHeader()->setMinimumSectionSize(1);
    GrdMapAdat->verticalHeader()->setMinimumSectionSize(1);
    GrdMapAdat->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    GrdMapAdat->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    GrdMapAdat->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout_.add(GrdMapAdat, gridRect_, 8.25);
    grid_.setPicture(svgPicture(QStringLiteral("cell_lock")));
    grid_.setSize(AdaptiveRows + 1, AdaptiveColumns + 1);
    grid_.setFixed(1, 1);
    GrdMapAdat->viewport()->installEventFilter(this);

    for (int i = 0; i < AdaptiveRows; ++i) {
        txtjumper[i] = new QLineEdit(this);
        txtjumper[i]->setAlignment(Qt::AlignCenter);
        layout_.add(txtjumper[i], {120, gridRect_.top + 340.0 * (i + 1), 540, 340}, 8.25);
        connect(txtjumper[i], &QLineEdit::textChanged, this, [this, i] {
            if (!page_.RefreshingControls)
                txtjumper[i]->setStyleSheet(QStringLiteral("QLineEdit { background: #FFFF00; }"));
        });
    }
    cmddownloadscala = button(this, {120, gridRect_.top, 540, 340});
    cmddownloadscala->setCaption(QStringLiteral("V"));
    markOn(cmddownloadscala, MapMark::WriteJumpers);

    for (int k = 0; k < 2; ++k) {
        TxtMat[k] = new LvButton(this);
        TxtMat[k]->setAttribute(Qt::WA_TransparentForMouseEvents);
        TxtMat[k]->setBackColor(CursorLight);
        TxtMat[k]->hide();
    }
    TxtMat[1]->setForeColor(0xFFFFFF); // a locked cell's cursor: white text
}

void FRM_VEPMap::buildSettings()
{
    const int x = 8160;
    cmbvisselect = combo(this, {x, 540, 3600, 315});
    cmbadaptivemode = combo(this, {x, 960, 3600, 315});
    markGuarded(cmbadaptivemode, MapMark::AdaptiveMode);
    cmdattivaadattativita = button(this, {x, 1380, 2400, 420}, true);
    connect(cmdattivaadattativita, &QAbstractButton::clicked, this, [this] { adaptivityClicked(); });
    cmdbloccapetrolio = button(this, {x + 2520, 1380, 1080, 420});
    cmdbloccapetrolio->setPicture(svgPicture(QStringLiteral("lock_petrol")));
    markOn(cmdbloccapetrolio, MapMark::LockPetrol);
    cmdliberapetrolio = button(this, {x + 2520, 1380, 1080, 420});
    cmdliberapetrolio->setPicture(svgPicture(QStringLiteral("release_petrol")));
    cmdliberapetrolio->setBackColor(0x8080FF);
    markOn(cmdliberapetrolio, MapMark::ReleasePetrol);
    cmdliberapetrolio->hide();

    cmtargetdown = button(this, {x, 1920, 420, 300});
    cmtargetdown->setPicture(svgPicture(QStringLiteral("minus")));
    markOn(cmtargetdown, MapMark::TargetDown);
    lblmaptarget = addDesignLabel(this, layout_, {x + 480, 1920, 2640, 300}, 9, true);
    lblmaptarget->setAlignment(Qt::AlignCenter);
    cmtargetup = button(this, {x + 3180, 1920, 420, 300});
    cmtargetup->setPicture(svgPicture(QStringLiteral("plus")));
    markOn(cmtargetup, MapMark::TargetUp);

    cmdtempostabilitadown = button(this, {x, 2880, 420, 300});
    cmdtempostabilitadown->setPicture(svgPicture(QStringLiteral("plus")));
    markOn(cmdtempostabilitadown, MapMark::StabilityDown);
    lblmaptempostabilita = addDesignLabel(this, layout_, {x + 480, 2880, 2640, 300}, 9, true);
    lblmaptempostabilita->setAlignment(Qt::AlignCenter);
    cmdtempostabilitaup = button(this, {x + 3180, 2880, 420, 300});
    cmdtempostabilitaup->setPicture(svgPicture(QStringLiteral("minus")));
    markOn(cmdtempostabilitaup, MapMark::StabilityUp);
}

void FRM_VEPMap::buildIndicators()
{
    imggradientetarget = pictureLabel(this, layout_, targetScale_, svgPicture(QStringLiteral("target_scale")));
    shptolleranza = new DashboardShape(DashboardShape::Kind::Rectangle, this);
    shptolleranza->setFill(std::nullopt);
    shptolleranza->setOutline(Qt::black, 2);
    layout_.add(shptolleranza, targetScale_);
    imgpuntatoretarget = pictureLabel(this, layout_, {targetScale_.left, targetScale_.top - 240, 180, 240},
                                      svgPicture(QStringLiteral("scale_pointer")));
    imagelumaca = pictureLabel(this, layout_, {8160, 3240, 300, 300}, svgPicture(QStringLiteral("snail")));
    imggradientestabilita = pictureLabel(this, layout_, stabilityScale_,
                                         svgPicture(QStringLiteral("speed_scale")));
    imglepre = pictureLabel(this, layout_, {10860, 3240, 300, 300}, svgPicture(QStringLiteral("hare")));
    imgorologio = pictureLabel(this, layout_, {11280, 3240, 300, 300}, svgPicture(QStringLiteral("clock")));
    imgpuntatoretstab = pictureLabel(this, layout_, {stabilityScale_.left, stabilityScale_.top - 240, 180, 240},
                                     svgPicture(QStringLiteral("scale_pointer")));

    shpriempito = new DashboardShape(DashboardShape::Kind::Rectangle, this);
    shpriempito->setFill(Qt::white);
    shpriempito->setOutline(Qt::black, 1);
    layout_.add(shpriempito, {8160, 3720, 3600, 300});
    shpriempimento = new DashboardShape(DashboardShape::Kind::Rectangle, this);
    shpriempimento->setOutline(Qt::black, 1);
    layout_.add(shpriempimento, {8160, 3720, 0, 300});
    lblriempimento = addDesignLabel(this, layout_, {8160, 4050, 3600, 270}, 8.25, true);
    lblriempimento->setAlignment(Qt::AlignCenter);

    shpstabilita = new DashboardShape(DashboardShape::Kind::Circle, this);
    shpstabilita->setOutline(Qt::black, 1);
    layout_.add(shpstabilita, {8160, 4440, 360, 360});

    pctretta = new QWidget(this);
    pctretta->setAutoFillBackground(true);
    pctretta->setPalette(QPalette(Qt::white));
    layout_.add(pctretta, {8760, 4440, 3000, 1500});
    shpcursorretta = new DashboardShape(DashboardShape::Kind::Circle, pctretta);
    shpcursorretta->setFill(Qt::red);
    shpcursorretta->resize(8, 8);
    PicMappa = new QWidget(this);
    PicMappa->setAutoFillBackground(true);
    PicMappa->setPalette(QPalette(Qt::white));
    layout_.add(PicMappa, {8760, 4440, 3000, 1500});
    ShpCursMap = new DashboardShape(DashboardShape::Kind::Rectangle, PicMappa);
    ShpCursMap->setFill(QColor(255, 200, 200));
    ShpCursMap->setOutline(Qt::red, 1);
    lblpicmappa = new QLabel(PicMappa);
    pctretta->installEventFilter(this);
    PicMappa->installEventFilter(this);
}

// The tool row shows pictures only; the texts are tooltips, those of the
// three toggles set by their state.
void FRM_VEPMap::buildTools()
{
    const int y = 6090;
    const int w = 780;
    int x = 720;
    const auto next = [&](bool toggle = false) {
        LvButton* b = button(this, {double(x), y, w - 60, 480}, toggle);
        x += w;
        return b;
    };
    cmdabilmodificazione = next(true);
    cmdabilmodificazione->setPicture(svgPicture(QStringLiteral("pencil")));
    connect(cmdabilmodificazione, &QAbstractButton::clicked, this,
            [this] { setEditMode(cmdabilmodificazione->value()); });
    cmdreload = next();
    cmdreload->setPicture(svgPicture(QStringLiteral("reload")));
    markOn(cmdreload, MapMark::Reload);
    cmdmapup = next();
    cmdmapup->setPicture(svgPicture(QStringLiteral("step_up")));
    markOn(cmdmapup, MapMark::MapUp);
    cmdmapdw = next();
    cmdmapdw->setPicture(svgPicture(QStringLiteral("step_down")));
    markOn(cmdmapdw, MapMark::MapDown);
    cmdadattaviasw = next();
    cmdadattaviasw->setPicture(svgPicture(QStringLiteral("adapt_in_software")));
    markOn(cmdadattaviasw, MapMark::AdaptInSoftware);
    cmdscrivivalori = next();
    cmdscrivivalori->setPicture(svgPicture(QStringLiteral("write_values")));
    markOn(cmdscrivivalori, MapMark::WriteValues);
    cmdresetcampbenz = next();
    cmdresetcampbenz->setPicture(svgPicture(QStringLiteral("reset_petrol")));
    markOn(cmdresetcampbenz, MapMark::ResetPetrol);
    cmdresetcampgas = next();
    cmdresetcampgas->setPicture(svgPicture(QStringLiteral("reset_gas")));
    markOn(cmdresetcampgas, MapMark::ResetGas);
    cmdazzeraresult = next();
    cmdazzeraresult->setPicture(svgPicture(QStringLiteral("zero_result")));
    markOn(cmdazzeraresult, MapMark::ZeroResult);

    cmdcambiacolorazione = button(this, {8160, 6090, 840, 480}, true);
    cmdcambiacolorazione->setPicture(svgPicture(QStringLiteral("colouring")));
    connect(cmdcambiacolorazione, &QAbstractButton::clicked, this, [this] { page_.recolourMark = true; });
    CHK_Audio = button(this, {9060, 6090, 840, 480}, true);
    CHK_Audio->setPicture(svgPicture(QStringLiteral("speaker")));
    connect(CHK_Audio, &QAbstractButton::clicked, this, [this] { soundClicked(); });
    CMD_Experz = button(this, {9960, 6090, 1800, 480});
    CMD_Experz->setPicture(svgPicture(QStringLiteral("expert")));
    connect(CMD_Experz, &QAbstractButton::clicked, this, [this] { VisualizzaExperz(true); });
}

void FRM_VEPMap::buildExpert()
{
    frmexperz = new QFrame(this);
    frmexperz->setFrameStyle(QFrame::Box | QFrame::Plain);
    frmexperz->setAutoFillBackground(true);
    layout_.add(frmexperz, {8040, 2280, 3840, 4620});
    const TwipsRect frame {8040, 2280, 3840, 4620};
    const auto at = [&](double x, double y, double w, double h) { return TwipsRect {frame.left + x, frame.top + y, w, h}; };
    std::array<QComboBox**, 7> combos {&cmbmaptolleranza, &cmbmapvalmax, &cmbmaptemperatura, &cmbmapopenloopdelay,
                                       &cmbmaporeadat, &cmbagentecorrettivotiming, &cmbmaxdeltainterpolazione};
    for (int i = 0; i < 7; ++i) {
        expertLabels[i] = addDesignLabel(frmexperz, layout_, at(120, 120 + 390 * i, 2160, 315), 8.25, false);
        *combos[i] = combo(frmexperz, at(2340, 120 + 390 * i, 1380, 315));
    }
    // The design layout places children in form twips; the frame's own
    // origin is taken off below.
    markGuarded(cmbmaptolleranza, MapMark::Tolerance);
    markGuarded(cmbmapvalmax, MapMark::MaxValue);
    markGuarded(cmbmaptemperatura, MapMark::Temperature);
    markGuarded(cmbmapopenloopdelay, MapMark::OpenLoopDelay);
    markGuarded(cmbmaporeadat, MapMark::AdaptiveHours);
    markGuarded(cmbagentecorrettivotiming, MapMark::AgentTiming);
    chkabiladatmap = check(frmexperz, at(120, 2880, 1800, 285), QStringLiteral("AbilAdatMap"));
    chkmapmon = check(frmexperz, at(120, 3180, 1800, 285), QStringLiteral("MapMon"));
    chkmaptmode = check(frmexperz, at(120, 3480, 1800, 285), QStringLiteral("MapTmode"));
    chkdurmapacq = check(frmexperz, at(1980, 2880, 1740, 285), QStringLiteral("AdaptMAP"));
    chkdurobdacq = check(frmexperz, at(1980, 3180, 1740, 285), QStringLiteral("AdaptOBD"));
    chkdurmapacq->setAttribute(Qt::WA_TransparentForMouseEvents);
    chkdurobdacq->setAttribute(Qt::WA_TransparentForMouseEvents);
    markGuarded(chkabiladatmap, MapMark::AbilAdatMap);
    markGuarded(chkmapmon, MapMark::MapMon);
    markGuarded(chkmaptmode, MapMark::MapTmode);
    for (int k = 0; k < 4; ++k) {
        shpflagmon[k] = new DashboardShape(DashboardShape::Kind::Circle, frmexperz);
        shpflagmon[k]->setOutline(Qt::black, 1);
        shpflagmon[k]->setFill(Qt::black);
        layout_.add(shpflagmon[k], at(1980 + 330 * k, 3540, 240, 240));
    }
    cmdresetistogram = button(frmexperz, at(120, 3900, 2160, 480));
    markOn(cmdresetistogram, MapMark::ResetHistogram);
    CMD_Close = button(frmexperz, at(2460, 3900, 1260, 480));
    CMD_Close->setPicture(svgPicture(QStringLiteral("close")));
    connect(CMD_Close, &QAbstractButton::clicked, this, [this] { VisualizzaExperz(false); });
}

void FRM_VEPMap::buildMenu()
{
    frmmenumobile = new QFrame(this);
    frmmenumobile->setFrameStyle(QFrame::Box | QFrame::Plain);
    frmmenumobile->setAutoFillBackground(true);
    frmmenumobile->resize(twipsToPixels(1500), twipsToPixels(1380));
    cmdbloccarisult = new LvButton(frmmenumobile);
    cmdliberarisult = new LvButton(frmmenumobile);
    cmdescirisult = new LvButton(frmmenumobile);
    int y = 60;
    for (LvButton* b : {cmdbloccarisult, cmdliberarisult, cmdescirisult}) {
        b->setGeometry(twipsToPixels(60), twipsToPixels(y), twipsToPixels(1380), twipsToPixels(390));
        y += 430;
    }
    cmdbloccarisult->setPicture(svgPicture(QStringLiteral("cell_lock")));
    const auto menuMark = [this](LvButton* b, MapMark mark) {
        connect(b, &QAbstractButton::clicked, this, [this, mark] {
            page_.mark(mark);
            frmmenumobile->hide();
        });
    };
    menuMark(cmdbloccarisult, MapMark::LockCells);
    menuMark(cmdliberarisult, MapMark::FreeCells);
    connect(cmdescirisult, &QAbstractButton::clicked, frmmenumobile, &QWidget::hide);
    frmmenumobile->hide();
}

// ---- texts and lists ----

QString FRM_VEPMap::text(int offset) const
{
    return state_.language.LanguageDictionary.currentText(offset_ + offset);
}

void FRM_VEPMap::CaricaLingua()
{
    const ClsLingue& d = state_.language.LanguageDictionary;
    const int marker = d.findEntry(QStringLiteral("[FrmMapAdat]"), 0);
    if (marker >= 0)
        offset_ = marker + 1;
    lbltitlemap->setText(text(0));
    const auto items = [this](QComboBox* c, std::initializer_list<int> offsets) {
        if (c->count() == int(offsets.size())) {
            int i = 0;
            for (int o : offsets)
                c->setItemText(i++, text(o));
            return;
        }
        c->clear();
        for (int o : offsets)
            c->addItem(text(o));
    };
    items(cmbvisselect, {1, 2, 3, 4});
    items(cmbadaptivemode, {5, 6, 7, 8, 46});
    adaptivityTexts_ = {text(9), text(10)};
    const std::pair<QWidget*, int> tips[] {
        {cmdbloccapetrolio, 11}, {cmdliberapetrolio, 12}, {imgorologio, 13}, {lblmaptempostabilita, 13},
        {cmdtempostabilitadown, 14}, {cmdtempostabilitaup, 15}, {imggradientetarget, 16}, {imgpuntatoretarget, 16},
        {lblmaptarget, 16}, {cmtargetup, 17}, {cmtargetdown, 18}, {lblriempimento, 19}, {cmdresetcampbenz, 20},
        {cmdresetcampgas, 21}, {cmdazzeraresult, 22}, {cmdbloccarisult, 27}, {cmdliberarisult, 28},
        {cmdescirisult, 29}, {cmdmapup, 32}, {cmdmapdw, 33}, {cmdadattaviasw, 34}, {cmdscrivivalori, 35},
        {cmdreload, 36}, {cmdresetistogram, 44},
    };
    for (const auto& [w, n] : tips)
        w->setToolTip(text(n));
    colouringTips_ = {text(23), text(24)};
    soundTips_ = {text(25), text(26)};
    editTips_ = {text(30), text(31)};
    for (int i = 0; i < 7; ++i) {
        setFittedText(expertLabels[i], text(37 + i));
        expertLabels[i]->setToolTip(text(37 + i));
    }
    cmdresetistogram->setCaption(text(44));
    cmdbloccarisult->setCaption(text(27));
    cmdliberarisult->setCaption(text(28));
    cmdescirisult->setCaption(text(29));
    const int tuning = d.findEntry(QStringLiteral("[Frm_Tuning]"), 0);
    hoursExtraItem_ = tuning >= 0 ? d.currentText(tuning + 21) : QString();
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

void FRM_VEPMap::fillCombos()
{
    const AdaptiveComboLists lists = RiempiCmbSwtch(state_.startup.config.ConfigLines, hoursExtraItem_, page_);
    const std::pair<const std::optional<QString>&, QComboBox*> filled[] {
        {lists.maxValue, cmbmapvalmax},     {lists.tolerance, cmbmaptolleranza}, {lists.openLoopDelay, cmbmapopenloopdelay},
        {lists.hours, cmbmaporeadat},       {lists.temperature, cmbmaptemperatura},
    };
    for (const auto& [list, box] : filled)
        if (list)
            FillComboFromList(*list, *box, 1);
    cmbagentecorrettivotiming->clear();
    for (int i = 0; i <= 10; ++i)
        cmbagentecorrettivotiming->addItem(QString::number(i));
    const int delta = cmbmaxdeltainterpolazione->currentIndex();
    cmbmaxdeltainterpolazione->clear();
    for (int i = 1; i <= 20; ++i)
        cmbmaxdeltainterpolazione->addItem(QString::number(i));
    cmbmaxdeltainterpolazione->setCurrentIndex(delta);
}

void FRM_VEPMap::ImpostaAssiMappetta() { ::ImpostaAssiMappetta(grid_, state_.session.LoadBandWidth); }

AdaptivePageControls FRM_VEPMap::controls() const
{
    AdaptivePageControls c;
    c.adaptivityPressed = cmdattivaadattativita->value();
    c.adaptiveMode = cmbadaptivemode->currentIndex();
    c.abilAdatMap = chkabiladatmap->isChecked();
    c.mapMon = chkmapmon->isChecked();
    c.mapTmode = chkmaptmode->isChecked();
    c.maxValue = selectedText(cmbmapvalmax);
    c.tolerance = selectedText(cmbmaptolleranza);
    c.temperature = selectedText(cmbmaptemperatura);
    c.openLoopDelay = selectedText(cmbmapopenloopdelay);
    c.hoursIndex = cmbmaporeadat->currentIndex();
    c.hours = selectedText(cmbmaporeadat);
    c.agentTiming = selectedText(cmbagentecorrettivotiming);
    c.maxDelta = selectedText(cmbmaxdeltainterpolazione);
    for (int i = 0; i < AdaptiveRows; ++i)
        c.jumpers[i] = txtjumper[i]->text();
    return c;
}

// ---- the handlers that act at once ----

void FRM_VEPMap::message(const QString& text, bool critical)
{
    state_.prompts.showMessage(state_.edition.windowTitle, text,
                               critical ? UserPrompts::Icon::Critical : UserPrompts::Icon::Information,
                               UserPrompts::Buttons::Ok);
}

void FRM_VEPMap::setEditMode(bool pressed)
{
    const qint32 p2 = tableValueOr(state_.link.EcuBlocks, Settings, 2);
    const qint32 p5 = tableValueOr(state_.link.EcuBlocks, Settings, 5);
    if (pressed) {
        if ((p2 & 0x20) && (p5 & 0x04)) {
            message(text(47), false);
            cmdabilmodificazione->setValue(false);
            return;
        }
        GrdMapAdat->setEnabled(true);
        for (LvButton* b : {cmdreload, cmdmapup, cmdmapdw, cmdadattaviasw, cmdscrivivalori})
            b->setEnabled(true);
        cmbvisselect->setEnabled(false);
        for (LvButton* b : {cmdresetcampbenz, cmdresetcampgas, cmdazzeraresult})
            b->setEnabled(false);
        for (int c = 0; c <= AdaptiveColumns; ++c)
            grid_.setCellColors(0, c, Rgb::Black, rgbOf(0xC0C0FF));
        for (int r = 1; r <= AdaptiveRows; ++r)
            grid_.setCellColors(r, 0, Rgb::Black, rgbOf(0xC0C0FF));
        if (page_.SavedGridSelection.saved())
            TransferGridSelection(grid_, page_.SavedGridSelection, 0);
        return;
    }
    if (page_.ResultMapEdited) {
        if (state_.prompts.showMessage(state_.edition.windowTitle, text(45), UserPrompts::Icon::Question,
                                       UserPrompts::Buttons::YesNo)
            == UserPrompts::Answer::No) {
            cmdabilmodificazione->setValue(true);
            return;
        }
        page_.ResultMapEdited = false;
    }
    TransferGridSelection(grid_, page_.SavedGridSelection, -1);
    grid_.setSelection(grid_.RowSel(), grid_.ColSel(), grid_.RowSel(), grid_.ColSel());
    GrdMapAdat->setEnabled(false);
    for (LvButton* b : {cmdreload, cmdmapup, cmdmapdw, cmdadattaviasw, cmdscrivivalori})
        b->setEnabled(false);
    cmbvisselect->setEnabled(true);
    for (LvButton* b : {cmdresetcampbenz, cmdresetcampgas, cmdazzeraresult})
        b->setEnabled(true);
    for (int c = 0; c <= AdaptiveColumns; ++c)
        grid_.setCellColors(0, c, Rgb::Black, rgbOf(0xFAD5C7));
    for (int r = 1; r <= AdaptiveRows; ++r)
        grid_.setCellColors(r, 0, Rgb::Black, rgbOf(0xFAD5C7));
    page_.shown[MapView::ResultMap].clear();
}

void FRM_VEPMap::adaptivityClicked()
{
    if (page_.RefreshingControls)
        return;
    if (!cmdattivaadattativita->value()) {
        page_.mark(MapMark::ActivateAdaptivity);
        return;
    }
    const auto refuse = [this](const QString& t) {
        message(t, false);
        cmdattivaadattativita->setValue(false);
    };
    if (cmdabilmodificazione->value())
        refuse(text(47));
    else if (IsAdaptiveSourceEnabled(state_))
        refuse(text(49));
    else if (tableValueOr(state_.link.EcuBlocks, ExtendedSettings, 5) & 0x08) {
        state_.prompts.showMessage(sessionCaption(state_, state_.session.SessionState == SessionStates::Offline),
                                   text(50), UserPrompts::Icon::Critical, UserPrompts::Buttons::Ok);
        cmdattivaadattativita->setValue(false);
    } else
        page_.mark(MapMark::ActivateAdaptivity);
}

void FRM_VEPMap::soundClicked()
{
    if (CHK_Audio->value())
        page_.SoundSamplesCopy = soundSampleTable(state_);
}

void FRM_VEPMap::showMenuAt(const QPoint& gridPoint)
{
    frmmenumobile->move(GrdMapAdat->pos() + gridPoint);
    frmmenumobile->show();
    frmmenumobile->raise();
}

void FRM_VEPMap::VisualizzaExperz(bool show)
{
    const qint32 level = state_.shell.AccessLevel;
    showAll({lblmaptempostabilita, cmddownloadscala, frmexperz, SHP1, CMD_Close, cmbvisselect, cmbadaptivemode}, show);
    SHP5->setVisible(!show);
    for (QLineEdit* t : txtjumper)
        t->setVisible(show);
    imgorologio->setVisible(level >= 4386 && !show);
    const QByteArray& d = state_.map.MapDescriptor;
    const bool lineMode = d.size() > MapDescriptorFlagsByte && (static_cast<quint8>(d[MapDescriptorFlagsByte]) & 0x04);
    pctretta->setVisible(!show && lineMode);
    PicMappa->setVisible(!show && !lineMode);
    CMD_Experz->setVisible(!show && level >= 4420);
    if (show)
        frmexperz->raise();
}

void FRM_VEPMap::VisualizzaTarget(bool show)
{
    showAll({imggradientetarget, SHP7, imgpuntatoretarget, shptolleranza, shpgradientecontrorno, lblmaptarget,
             cmtargetdown, cmtargetup},
            show);
}

void FRM_VEPMap::ApplyAccessLevel(qint32 level)
{
    showAll({cmdcambiacolorazione, imagelumaca, imgpuntatoretstab, imggradientestabilita, imglepre, imgorologio,
                lblmaptempostabilita, cmdtempostabilitadown, cmdtempostabilitaup, SHP4},
               level > 4385);
    CMD_Experz->setVisible(level > 4419);
}

// ---- refresh from the blocks ----

void FRM_VEPMap::AggiornaSelezioniCicliche()
{
    const QList<EcuBlock>& b = state_.link.EcuBlocks;
    if (b.size() <= Settings || !hasBlockValue(b[Settings], 5))
        return;
    page_.RefreshingControls = true;
    const qint32 p5 = b[Settings].Values[5];
    const std::pair<QCheckBox*, bool> boxes[] {{chkmapmon, p5 & 0x10}, {chkdurobdacq, p5 & 0x01}, {chkdurmapacq, p5 & 0x02}};
    for (const auto& [box, on] : boxes)
        if (box->isChecked() != on)
            box->setChecked(on);
    page_.RefreshingControls = false;
}

void FRM_VEPMap::AggiornaSelezioniUnaTantum()
{
    page_.RefreshingControls = true;
    refreshFromBlocks();
    page_.RefreshingControls = false;
}

void FRM_VEPMap::refreshFromBlocks()
{
    const QList<EcuBlock>& b = state_.link.EcuBlocks;
    const auto has = [&b](int block, int index) { return block < b.size() && hasBlockValue(b[block], index); };
    const auto val = [&b](int block, int index) { return b[block].Values[index]; };
    pctretta->update();
    if (has(Settings, 5)) {
        const qint32 p5 = val(Settings, 5);
        chkabiladatmap->setChecked(p5 & 0x04);
        cmdliberapetrolio->setVisible(p5 & 0x08);
        cmdbloccapetrolio->setVisible(!(p5 & 0x08));
    }
    if (has(Settings, 2))
        chkmaptmode->setChecked(val(Settings, 2) & 0x20);
    const QByteArray& d = state_.map.MapDescriptor;
    if (d.size() > 13) {
        setFittedText(lblmaptempostabilita, QString::number(quint8(d[12])));
        setFittedText(lblmaptarget, QString::number(qint8(d[13])));
    }
    const struct {
        QComboBox* box;
        qint64 factor, zero;
        bool zeroItem;
        int block, index;
    } combos[] {
        {cmbmapvalmax, 1, 0, false, GasParameters, 49},   {cmbmaptolleranza, 1, 0, false, GasParameters, 51},
        {cmbmapopenloopdelay, 1000, 0, false, ObdSettings2, 2}, {cmbmaporeadat, 1, 0xFFFF, true, ObdSettings2, 3},
        {cmbagentecorrettivotiming, 1, 0, false, ObdSettings2, 1},
    };
    for (const auto& c : combos)
        if (has(c.block, c.index))
            c.box->setCurrentIndex(
                AssegnaValoreAllaCombo(comboItems(c.box), c.factor, c.zero, c.zeroItem, val(c.block, c.index)));
    if (b.size() > PressureCompensation && !b[PressureCompensation].Values.isEmpty())
        cmbmaptemperatura->setCurrentIndex(
            AssegnaValoreAllaCombo(comboItems(cmbmaptemperatura), 1, 0, false, b[PressureCompensation].Values.last()));
    if (has(Settings, 2) && has(Settings, 5)) {
        const int mode = AdaptiveModeFromFlags(val(Settings, 2), val(Settings, 5));
        cmbadaptivemode->setCurrentIndex(mode);
        cmdattivaadattativita->setValue(AdaptivityPressedForMode(mode));
    }
    ConvertLockBits(state_.tables.AdaptiveLockBits, page_.CellLocks, -1);
    ShowLockMarks(page_.CellLocks, grid_, page_.SavedGridSelection, !cmdabilmodificazione->value());
    SaltiMaxeVelAgente(false);
    showTargetAndStability();
    lbltitlemap->setFocus();
}

void FRM_VEPMap::SaltiMaxeVelAgente(bool graphicsOnly)
{
    const QList<EcuBlock>& b = state_.link.EcuBlocks;
    const int rowHeight = GrdMapAdat->rowHeight(0);
    for (int i = 0; i < AdaptiveRows; ++i) {
        QLineEdit* box = txtjumper[i];
        box->setGeometry(box->x(), GrdMapAdat->y() + (i + 1) * rowHeight, box->width(), rowHeight);
        if (graphicsOnly || b.size() <= ObdSettings2 || !hasBlockValue(b[ObdSettings2], 30 + i))
            continue;
        box->setText(QString::number(b[ObdSettings2].Values[30 + i]));
        box->setStyleSheet(QStringLiteral("QLineEdit { background: white; }"));
    }
    cmddownloadscala->setGeometry(cmddownloadscala->x(), GrdMapAdat->y(), cmddownloadscala->width(), rowHeight);
}

void FRM_VEPMap::showTargetAndStability()
{
    const auto number = [](const QString& t) { return comboNumber(t).value_or(0); };
    const ScaleBox target {tw(imggradientetarget->x()), tw(imggradientetarget->y()), tw(imggradientetarget->width())};
    const TargetPlace place =
        ImpostaBarretta(tw(imgpuntatoretarget->width()), target, qint64(number(lblmaptarget->text())),
                        qint64(number(selectedText(cmbmaptolleranza))), qint64(number(selectedText(cmbmapvalmax))));
    if (place.moved) {
        imgpuntatoretarget->move(twipsToPixels(place.pointerLeft), imgpuntatoretarget->y());
        shptolleranza->setGeometry(twipsToPixels(place.bandLeft), imggradientetarget->y(),
                                   std::max(1, twipsToPixels(place.bandWidth)), imggradientetarget->height());
    }
    const ScaleBox stab {tw(imggradientestabilita->x()), tw(imggradientestabilita->y()),
                         tw(imggradientestabilita->width())};
    if (const auto left = ImpostaLepreELumaca(tw(imgpuntatoretstab->width()), stab,
                                              qint64(number(lblmaptempostabilita->text())), page_.StabilityTimeMin,
                                              page_.StabilityTimeMax))
        imgpuntatoretstab->move(twipsToPixels(*left), imgpuntatoretstab->y());
}

// ---- the dispatcher ----

void FRM_VEPMap::GestioneMAP()
{
    const bool on = cmdattivaadattativita->value();
    const QString& caption = adaptivityTexts_[on ? 1 : 0];
    if (cmdattivaadattativita->caption() != caption) {
        cmdattivaadattativita->setCaption(caption);
        cmdattivaadattativita->setToolTip(caption);
    }
    const auto tip = [](QWidget* w, const QString& t) {
        if (w->toolTip() != t)
            w->setToolTip(t);
    };
    tip(cmdcambiacolorazione, colouringTips_[cmdcambiacolorazione->value() ? 0 : 1]);
    tip(CHK_Audio, soundTips_[CHK_Audio->value() ? 1 : 0]);
    tip(cmdabilmodificazione, editTips_[cmdabilmodificazione->value() ? 1 : 0]);

    AggiornaSelezioniCicliche();
    AggiornaCursoreRettaSmall();
    AggiornaCursoreMappaSmall();
    AggiornaCursoreMappaAdattativa();
    showFillBar();
    showLamps();
    playSound(Suona(state_, page_, CHK_Audio->value()));

    const int view = cmbvisselect->currentIndex();
    const bool changed = RefreshMapGrid(state_, page_, grid_, view, cmdcambiacolorazione->value(),
                                        cmdabilmodificazione->value());
    if (view >= 0 && view <= MapView::Histogram && cmdabilmodificazione->isEnabled() != (view == MapView::ResultMap))
        cmdabilmodificazione->setEnabled(view == MapView::ResultMap);
    if (page_.recolourMark || changed)
        ColorazioneMappa();
    if (state_.link.PendingRequest != 0)
        return;

    if (const auto served = ServeMapMark(state_, page_, controls(), grid_)) {
        if (served->refreshControls)
            AggiornaSelezioniUnaTantum();
        if (served->jumpersRefused)
            message(QStringLiteral("Every jumper value must be a whole number the ECU can store."), false);
        if (served->leaveEditMode) {
            cmdabilmodificazione->setValue(false);
            setEditMode(false);
        }
        return;
    }
    CyclicTableRead(state_, page_);
}

void FRM_VEPMap::ColorazioneMappa()
{
    page_.recolourMark = false;
    if (cmdcambiacolorazione->value())
        ColoraMatricecCampioni(grid_, state_.tables.AdaptivePetrolSamples, state_.tables.AdaptiveGasSamples);
    else
        ColoraMatriceGradiente(grid_);
}

void FRM_VEPMap::AggiornaCursoreMappaAdattativa()
{
    const int cell = WorkingCell(state_);
    const int row = cell / AdaptiveColumns + 1;
    const int col = cell % AdaptiveColumns + 1;
    const int margin = twipsToPixels(CursorMarginTwips);
    const QPoint at = GrdMapAdat->pos()
                      + QPoint(GrdMapAdat->columnWidth(0) * col - margin, GrdMapAdat->rowHeight(0) * row - margin);
    const bool locked = page_.CellLocks[cell] == -1;
    for (LvButton* c : TxtMat) {
        c->move(at);
        if (c->caption() != grid_.TextMatrix(row, col))
            c->setCaption(grid_.TextMatrix(row, col));
    }
    if (TxtMat[1]->isHidden() && locked) {
        TxtMat[1]->show();
        TxtMat[0]->hide();
    } else if (TxtMat[0]->isHidden() && !locked) {
        TxtMat[0]->show();
        TxtMat[1]->hide();
    }
    const quint32 next = TxtMat[0]->property("back").toUInt() == CursorLight ? CursorDark : CursorLight;
    for (LvButton* c : TxtMat) {
        c->setBackColor(next);
        c->setProperty("back", next);
        c->raise();
    }
    TxtMat[1]->setBackColor(next == CursorLight ? 0x4040C0 : 0x2020A0);
}

void FRM_VEPMap::AggiornaCursoreRettaSmall()
{
    const QList<EcuBlock>& b = state_.link.EcuBlocks;
    const double x = tableValueOr(b, LiveData, 15) / 1000.0;
    const bool onGas = ignitionKeyOn(state_) && tableValueOr(b, Settings, 1) == 3;
    const double y = onGas ? tableValueOr(b, LiveData, 7) / 1000.0 : 0.0;
    const double w = pctretta->width();
    const double h = pctretta->height();
    const double hw = shpcursorretta->width() / 2.0;
    const double hh = shpcursorretta->height() / 2.0;
    const double px = std::clamp(w / 20.0 * x - hw, -hw, w - hw);
    const double py = std::clamp(h - h / 31.0 * y - hh, -hh, h - hh);
    shpcursorretta->move(int(std::lround(px)), int(std::lround(py)));
}

// The sketch's 12 x 12 cells in pixels, the last line on the frame's edge:
// cut to whole pixels, as the design's twips were, the grid would stop short
// of its frame and the other lines run on past it.
QSizeF FRM_VEPMap::smallMapCell() const
{
    return QSizeF((PicMappa->width() - 1) / 12.0, (PicMappa->height() - 1) / 12.0);
}

void FRM_VEPMap::AggiornaCursoreMappaSmall()
{
    const QList<EcuBlock>& b = state_.link.EcuBlocks;
    const int c = std::clamp(tableValueOr(b, LiveData, 50), 0, 23);
    const int r = std::clamp(tableValueOr(b, LiveData, 51), 0, 22);
    const QByteArray& map = state_.map.FuelMap;
    const int i = c * 23 + r;
    const QString value = QString::number(i < map.size() ? quint8(map[i]) : 0);
    if (lblpicmappa->text() != value)
        setFittedText(lblpicmappa, value);
    const double a = smallMapCell().width();
    const double bh = smallMapCell().height();
    const int X = std::min(c / 2, 11);
    const int Y = std::min(r / 2, 11);
    ShpCursMap->setGeometry(int(a * X), int(bh * Y), int(a) + 1, int(bh) + 1);
    lblpicmappa->adjustSize();
    lblpicmappa->move(ShpCursMap->x() + (ShpCursMap->width() - lblpicmappa->width()) / 2,
                      ShpCursMap->y() + (ShpCursMap->height() - lblpicmappa->height()) / 2);
    lblpicmappa->raise();
}

void FRM_VEPMap::showFillBar()
{
    const FillBar bar = RiempiBarra(state_.tables.AdaptivePetrolSamples);
    if (lblriempimento->property("Tag").toInt() == bar.sampledCells)
        return;
    lblriempimento->setProperty("Tag", bar.sampledCells);
    setFittedText(lblriempimento, bar.caption(state_.shell.AccessLevel, locale().decimalPoint()));
    shpriempimento->setGeometry(shpriempito->x(), shpriempito->y(),
                                int(std::lround(shpriempito->width() * bar.percent / 100.0)), shpriempito->height());
    shpriempimento->setFill(colour(bar.colour));
}

void FRM_VEPMap::showLamps()
{
    const LearningLamps lamps = AggiornaFlag(tableValueOr(state_.link.EcuBlocks, LiveData, 52));
    for (int k = 0; k < 4; ++k)
        shpflagmon[k]->setFill(colour(lamps.conditions[k]));
    shpstabilita->setFill(colour(lamps.stability));
}

void FRM_VEPMap::playSound(MapSound sound)
{
    if (sound == MapSound::None || !sounds_)
        return;
    sounds_->play(sound == MapSound::SampleOk ? state_.startup.paths.SampleOkSoundPath
                                              : state_.startup.paths.SamplingRunSoundPath);
}

// ---- events ----

void FRM_VEPMap::setVisible(bool visible)
{
    // Only a page switch shows the page itself; its window coming back from
    // the task bar or shown again brings it back as the installer left it.
    if (visible && isHidden())
        entryDue_ = true;
    QWidget::setVisible(visible);
}

void FRM_VEPMap::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!entryDue_)
        return;
    entryDue_ = false;
    runPageEntry();
}

void FRM_VEPMap::runPageEntry()
{
    const qint32 level = state_.shell.AccessLevel;
    AggiornaSelezioniCicliche();
    AggiornaSelezioniUnaTantum();
    ImpostaAssiMappetta();
    ApplyAccessLevel(level);
    VisualizzaExperz(false);
    VisualizzaTarget(level > 4385);
}

void FRM_VEPMap::layoutGrid()
{
    const int w = tw(GrdMapAdat->width());
    const int h = tw(GrdMapAdat->height());
    const int cellW = std::max(15, roundHalfEvenToInt((w - 240) / double(AdaptiveColumns + 1)));
    const int cellH = std::max(15, roundHalfEvenToInt((h - 225) / double(AdaptiveRows + 1)));
    grid_.setGridFont(GrdMapAdat->font()); // scaled by the layout just now
    grid_.setCellSizes(twipsToPixels(cellW), twipsToPixels(cellH));
    for (LvButton* c : TxtMat) {
        c->setFont(GrdMapAdat->font());
        c->resize(twipsToPixels(cellW + 45), twipsToPixels(cellH + 45));
    }
    ResizeAss(grid_, QFontInfo(GrdMapAdat->font()).pointSizeF());
}

void FRM_VEPMap::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layout_.apply(size());
    // The expert frame's children are placed in form twips: take the frame's
    // origin off.
    for (QWidget* child : frmexperz->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->move(child->pos() - frmexperz->pos());
    for (QComboBox* box : findChildren<QComboBox*>())
        box->resize(box->width(), twipsToPixels(ComboHeightTwips));
    for (DashboardShape* lamp : {shpstabilita, shpflagmon[0], shpflagmon[1], shpflagmon[2], shpflagmon[3]}) {
        const int side = std::min(lamp->width(), lamp->height());
        lamp->resize(side, side);
    }
    layoutGrid();
    SaltiMaxeVelAgente(true);
    showTargetAndStability();
    ShowLockMarks(page_.CellLocks, grid_, page_.SavedGridSelection, !cmdabilmodificazione->value());
    lblriempimento->setProperty("Tag", -1);
}

void FRM_VEPMap::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        state_.forms.MDIFrm->SelezioneScheda(Pages::StartMenu);
        return;
    }
    QWidget::keyReleaseEvent(event);
}

bool FRM_VEPMap::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == GrdMapAdat->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::RightButton)
            showMenuAt(GrdMapAdat->viewport()->mapTo(GrdMapAdat, e->position().toPoint()));
        else
            frmmenumobile->hide();
    }
    if (event->type() == QEvent::Paint && (watched == pctretta || watched == PicMappa)) {
        QWidget* w = static_cast<QWidget*>(watched);
        QPainter g(w);
        g.setPen(QColor(160, 160, 160));
        if (watched == PicMappa) {
            const QSizeF cell = smallMapCell();
            for (int i = 0; i <= 12; ++i) {
                const int x = qRound(cell.width() * i);
                const int y = qRound(cell.height() * i);
                g.drawLine(x, 0, x, w->height());
                g.drawLine(0, y, w->width(), y);
            }
        } else {
            const CorrectionLineModelData& m = state_.map.CorrectionLineModel;
            const double sx = w->width() / 20.0;
            const double sy = w->height() / 31.0;
            const double offset = (tableValueOr(state_.link.EcuBlocks, ExtendedSettings, 0) + m.offset) / 1000.0;
            g.setPen(QPen(Qt::blue, 2));
            for (int i = 0; i < 8; ++i) {
                const auto point = [&](int k) {
                    const double p = m.points[k].position * 0.128;
                    return QPointF(sx * p, w->height() - (p * m.points[k].correction / 128.0 + offset) * sy);
                };
                g.drawLine(point(i), point(i + 1));
            }
        }
        return false;
    }
    if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        state_.forms.MDIFrm->SelezioneScheda(Pages::StartMenu);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
