#include "ui/changeover/frm_vepsensori.h"

#include "config/load_checks.h"
#include "link/ecu_tables_data.h"
#include "session/request_codes.h"
#include "shell/page_table.h"
#include "base/error_message.h"
#include "program/program_state.h"
#include "ui/controls/arrow_picture.h"
#include "ui/controls/esc_key_preview.h"
#include "ui/controls/focus_sink.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/text_fit.h"
#include "ui/controls/design_label.h"
#include "ui/dashboard/dashboard_shape.h"
#include "ui/startup/form_helpers.h"
#include "forms/frm_vepdashboard_ops.h"
#include "forms/mdi_frm_ops.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

namespace {

using C = SensorCombo;

constexpr double CaptionHeight = 360;
const QColor LightBlue(199, 213, 250);
const QColor BandGreen(0, 255, 0);
const QColor ReserveRed(255, 0, 0);
constexpr int GasParameters = 3;

const char* const LevelRowTexts[LevelRows] {"3/4 - 4/4", "2/4 - 3/4", "1/4 - 2/4", "R - 1/4"};

void setColour(QLabel* label, const QColor& colour)
{
    if (label->palette().color(QPalette::Window) == colour && label->autoFillBackground())
        return;
    label->setAutoFillBackground(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, colour);
    label->setPalette(pal);
}

void setVisibleIfChanged(QWidget* w, bool visible)
{
    if (w->isHidden() == visible)
        w->setVisible(visible);
}

void setEnabledIfChanged(QWidget* w, bool enabled)
{
    if (w->isEnabled() != enabled)
        w->setEnabled(enabled);
}

} // namespace

FRM_VEPSensori::FRM_VEPSensori(ProgramState& state, QWidget* parent)
    : QWidget(parent), state_(state), beep_([] { QApplication::beep(); }),
      combos_(layout_, [this](SensorCombo c, int index) { comboChosen(c, index); }),
      edits_(state.link, state.forms.FrmUpdate, state.requests, Refreshing)
{
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(221, 221, 221));
    setPalette(pal);
    resize(DesignWidth / 15, DesignHeight / 15);
    build();
    new EscKeyPreview(*this, [this] { state_.forms.MDIFrm->SelezioneScheda(Pages::StartMenu); });
    state_.forms.FRM_VEPSensori = this;

    // Load: texts, lists, and no panel open.
    CaricaLingua();
    RiempiCmbSwtch(state_.startup.config.ConfigLines);
    for (LvButton* b : CMD_SENSORI) {
        b->setValue(false);
        b->setPicture(arrowPicture(false));
    }
    placeControls();
}

FRM_VEPSensori::~FRM_VEPSensori()
{
    static FRM_VEPSensoriOps idle;
    if (state_.forms.FRM_VEPSensori == this)
        state_.forms.FRM_VEPSensori = &idle;
}

// ---- building ----

QLabel* FRM_VEPSensori::label(QWidget* parent, const TwipsRect& rect, double points)
{
    auto* l = new QLabel(parent);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(points);
    l->setFont(f);
    l->setWordWrap(true);
    layout_.add(l, rect, points);
    return l;
}

DashboardShape* FRM_VEPSensori::line(QWidget* parent, double y, double x, double width)
{
    return addDesignShape(parent, layout_, {x, y, width, 15}, DashboardShape::Kind::Rectangle, std::nullopt,
                          QColor(153, 153, 153), 1);
}

QWidget* FRM_VEPSensori::panel(const TwipsRect& rect)
{
    auto* frame = new QWidget(this);
    frame->setAutoFillBackground(true);
    QPalette pal = frame->palette();
    pal.setColor(QPalette::Window, QColor(221, 221, 221));
    frame->setPalette(pal);
    layout_.add(frame, rect);
    frame->hide();
    return frame;
}

void FRM_VEPSensori::build()
{
    addDesignShape(this, layout_, {0, 0, DesignWidth, DesignHeight}, DashboardShape::Kind::Rectangle, std::nullopt,
                   QColor(153, 153, 153), 3);
    SHP[1] = addDesignShape(this, layout_, {180, 180, 5955, 5775}, DashboardShape::Kind::RoundedRectangle, std::nullopt,
                            QColor(128, 128, 128), 1);
    SHP[0] = addDesignShape(this, layout_, {6360, 180, 5415, 6615}, DashboardShape::Kind::RoundedRectangle, std::nullopt,
                            QColor(128, 128, 128), 1);
    SHP[0]->hide();
    lblTitolo = label(this, {7080, 300, 3975, 435}, 12);
    QFont title = lblTitolo->font();
    title.setUnderline(true);
    lblTitolo->setFont(title);
    lblTitolo->setAlignment(Qt::AlignCenter);
    lblTitolo->hide();
    buildLeftColumn();
    FrmLevel = panel({6420, 720, 5295, 5505});
    FrmTemp = panel({6420, 720, 5295, 5475});
    FrmPress = panel({6420, 720, 5295, 5475});
    buildLevelPanel();
    buildTemperaturePanel();
    buildPressurePanel();
}

void FRM_VEPSensori::buildLeftColumn()
{
    SHP[2] = line(this, 1560);
    SHP[7] = line(this, 2880);
    SHP[3] = line(this, 4680);
    LblTipoLev = new QLineEdit(this);
    makeCaretlessFocusSink(*LblTipoLev);
    QFont f = LblTipoLev->font();
    f.setBold(true);
    f.setPointSizeF(9.75);
    LblTipoLev->setFont(f);
    LblTipoLev->setStyleSheet(QStringLiteral("QLineEdit { background: white; color: black; }"));
    layout_.add(LblTipoLev, {420, 420, 5475, CaptionHeight}, 9.75);
    combos_.make(C::TipoLev0, this, 2640, 900, 2355);
    combos_.make(C::TipoLev1, this, 2640, 900, 2355);
    LBLTipoSensTemp = label(this, {420, 1740, 5475, CaptionHeight});
    combos_.make(C::TipoSensTemp, this, 2640, 2220, 2355);
    LblTipoSensMap = label(this, {420, 3060, 5475, CaptionHeight});
    combos_.make(C::TipoSensMap, this, 2640, 3540, 2355);
    combos_.make(C::TipoSensMapFull, this, 2640, 3540, 2355);
    LabWarning = label(this, {300, 4020, 5715, 675});
    LabWarning->setAlignment(Qt::AlignCenter);
    QPalette red = LabWarning->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    LabWarning->setPalette(red);
    LabWarning->hide();
    LblTurbo = label(this, {420, 4860, 4575, CaptionHeight});
    combos_.make(C::Turbo, this, 2640, 5340, 2355);
    const double tops[] {795, 2115, 3435};
    for (int k = 0; k < 3; ++k) {
        CMD_SENSORI[k] = new LvButton(this, LvButton::Mode::Check);
        CMD_SENSORI[k]->setPictureSize(22);
        layout_.add(CMD_SENSORI[k], {5160, tops[k], 735, 510});
        connect(CMD_SENSORI[k], &LvButton::clicked, this, [this, k] { CMD_SENSORI_Click(k); });
    }
}

void FRM_VEPSensori::buildLevelPanel()
{
    const double tops[] {420, 1020, 1620, 2220};
    ShpRiserva = new DashboardShape(DashboardShape::Kind::RoundedRectangle, FrmLevel);
    ShpRiserva->setFill(std::nullopt);
    ShpRiserva->setOutline(Qt::transparent, 0);
    layout_.add(ShpRiserva, {3900, 2160, 1275, 555});
    for (int i = 0; i < LevelRows; ++i) {
        LblLevel[i] = label(FrmLevel, {120, tops[i], 1215, 435});
        LblLevel[i]->setAlignment(Qt::AlignCenter);
        LblLevel[i]->setText(QString::fromLatin1(LevelRowTexts[i]));
        HScrLevel[i] = new QScrollBar(Qt::Horizontal, FrmLevel);
        HScrLevel[i]->setRange(0, 1023);
        HScrLevel[i]->setSingleStep(8);
        HScrLevel[i]->setPageStep(50);
        // A thumb drag is one change, at its release: the moves in between
        // would each post a write.
        HScrLevel[i]->setTracking(false);
        layout_.add(HScrLevel[i], {1440, tops[i], 2415, 435});
        connect(HScrLevel[i], &QScrollBar::valueChanged, this, [this, i] { HScrLevel_Change(i); });
        LblLevelVal[i] = label(FrmLevel, {4020, tops[i], 1035, 435});
        LblLevelVal[i]->setFrameShape(QFrame::Box);
        LblLevelVal[i]->setAlignment(Qt::AlignCenter);
        setColour(LblLevelVal[i], LightBlue);
    }
    ShpRiserva->lower();
    CmdMinimo = new LvButton(FrmLevel);
    layout_.add(CmdMinimo, {300, 2940, 1455, 975}, 9.75);
    connect(CmdMinimo, &LvButton::clicked, this, &FRM_VEPSensori::CmdMinimo_Click);
    for (int k = 0; k < 2; ++k) {
        CmdLevDef[k] = new LvButton(FrmLevel);
        layout_.add(CmdLevDef[k], {1920, 2940, 1455, 975}, 9.75);
        connect(CmdLevDef[k], &LvButton::clicked, this, [this, k] { CmdLevDef_Click(k); });
    }
    CmdMassimo = new LvButton(FrmLevel);
    layout_.add(CmdMassimo, {3510, 2940, 1455, 975}, 9.75);
    connect(CmdMassimo, &LvButton::clicked, this, &FRM_VEPSensori::CmdMassimo_Click);
    LblValFisLevelNoFil = label(FrmLevel, {300, 4050, 3075, 435});
    LblSensValNoFiltrato = label(FrmLevel, {3600, 4050, 1395, 435}, 13.5);
    LblSensValNoFiltrato->setFrameShape(QFrame::Box);
    LblSensValNoFiltrato->setAlignment(Qt::AlignCenter);
    Lbl_SlowingTime = label(FrmLevel, {300, 4515, 3075, 435});
    combos_.make(C::SlowingTime, FrmLevel, 3600, 4590, 1395);
    LblValFisLevel = label(FrmLevel, {300, 5040, 3075, 435});
    LblValFisLevel->hide();
    LblSensValFiltrato = label(FrmLevel, {3600, 5040, 1395, 435});
    LblSensValFiltrato->setFrameShape(QFrame::Box);
    LblSensValFiltrato->setAlignment(Qt::AlignCenter);
    LblSensValFiltrato->hide();
}

void FRM_VEPSensori::buildTemperaturePanel()
{
    LblMinTempGas = label(FrmTemp, {360, 360, 4575, 585});
    combos_.make(C::MinTempGas, FrmTemp, 3000, 900, 1935);
    SHP[4] = line(FrmTemp, 1500, 360, 4575);
    LblDeltaMinTempGas = label(FrmTemp, {360, 1680, 4575, 585});
    combos_.make(C::DeltaMinTempGas, FrmTemp, 3000, 2220, 1935);
}

void FRM_VEPSensori::buildPressurePanel()
{
    LblFineGas = label(FrmPress, {360, 360, 4575, 585});
    combos_.make(C::FineGas, FrmPress, 3000, 900, 1935);
    SHP[5] = line(FrmPress, 1500, 360, 4575);
    LblSwtchBar = label(FrmPress, {360, 1680, 4575, 585});
    combos_.make(C::SwtchBar, FrmPress, 3000, 2220, 1935);
    SHP[6] = line(FrmPress, 2820, 360, 4575);
    LblSwtchDelayPress = label(FrmPress, {360, 3000, 4575, 585});
    combos_.make(C::SwtchDelayPress, FrmPress, 3000, 3540, 1935);
    SHP[8] = line(FrmPress, 4140, 360, 4575);
    LAB_AbilGasFastSound = label(FrmPress, {360, 4320, 4575, 585});
    combos_.make(C::AbilGasFastSound, FrmPress, 3000, 4860, 1935);
}

// ---- texts and lists ----

QString FRM_VEPSensori::dictionaryText(int marker, int offset) const
{
    if (marker < 0)
        return {};
    return state_.language.LanguageDictionary.currentText(marker + offset);
}

void FRM_VEPSensori::CaricaLingua()
{
    const ClsLingue& d = state_.language.LanguageDictionary;
    const int level = d.findEntry(QStringLiteral("[FrmLevel]"), 0);
    const auto l = [&](QWidget* w, int offset) { setFittedText(w, dictionaryText(level, offset)); };
    l(LblValFisLevelNoFil, 3);
    l(LblValFisLevel, 4);
    l(CmdLevDef[0], 5);
    l(CmdLevDef[1], 5);
    maximumText_ = dictionaryText(level, 6);
    minimumText_ = dictionaryText(level, 7);
    l(Lbl_SlowingTime, 8);

    const int config = d.findEntry(QStringLiteral("[Frm_Config]"), 0);
    const auto c = [&](QWidget* w, int offset) { setFittedText(w, dictionaryText(config, offset)); };
    c(LblTurbo, 23);
    c(LblFineGas, 25);
    c(LblSwtchBar, 26);
    c(LblSwtchDelayPress, 27);
    c(LblTipoSensMap, 32);
    c(LBLTipoSensTemp, 33);
    LblTipoLev->setText(dictionaryText(config, 35));
    setFittedText(LblMinTempGas, dictionaryText(config, 52) + QStringLiteral("\r\n")
                                     + state_.forms.FRM_VEPDashBoard->LABSXL_Caption(1));
    c(LblDeltaMinTempGas, 53);
    panelTitles_ = {dictionaryText(config, 54), dictionaryText(config, 55), dictionaryText(config, 56)};
    turboRefusal_ = dictionaryText(config, 70);
    c(LAB_AbilGasFastSound, 77);
    c(LabWarning, 78);
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

void FRM_VEPSensori::RiempiCmbSwtch(const QStringList& FileArr)
{
    const ClsLingue& d = state_.language.LanguageDictionary;
    ConfigFilesData& tables = state_.configFiles;
    const SensorListFill fill = scanSensorLists(FileArr, state_.startup.DecimalSeparator, d.currentText(19),
                                                tables.PressureSensorTypesFullBuilt);
    for (int k = 0; k < SensorComboCount; ++k)
        if (fill.scanned[k])
            combos_.setList(SensorCombo(k), *fill.scanned[k]);
    if (fill.pressure) {
        tables.PressureSensorTypes = *fill.pressure;
        tables.PressureSensorTypesBuilt = true;
    }
    if (fill.pressureFull) {
        tables.PressureSensorTypesFull = *fill.pressureFull;
        tables.PressureSensorTypesFullBuilt = true;
    }
    SensorLists fixed = combos_.lists();
    fillFixedSensorLists(fixed, {state_.startup.DecimalSeparator, d.currentText(19), d.currentText(18),
                                 &state_.startup.config},
                         tables.PressureSensorTypes, tables.PressureSensorTypesFull);
    for (C c : {C::Turbo, C::FineGas, C::AbilGasFastSound, C::TipoLev0, C::TipoLev1, C::TipoSensTemp, C::TipoSensMap,
                C::TipoSensMapFull})
        combos_.setList(c, fixed[sensorSlot(c)]);
    for (int e = 0; e < fill.errors; ++e)
        ShowErrorMessage(state_.prompts, state_.edition.windowTitle, QStringLiteral("Error 002"),
                         QStringLiteral("Config error"));
}

// ---- panels ----

void FRM_VEPSensori::CMD_SENSORI_Click(int index)
{
    for (int i = 0; i < 3; ++i) {
        if (i != index)
            CMD_SENSORI[i]->setValue(false);
        CMD_SENSORI[i]->setPicture(arrowPicture(CMD_SENSORI[i]->value()));
    }
    std::array<QWidget*, 3> panels {FrmLevel, FrmTemp, FrmPress};
    int open = -1;
    for (int i = 0; i < 3 && open < 0; ++i)
        if (CMD_SENSORI[i]->value())
            open = i;
    if (open >= 0)
        setFittedText(lblTitolo, panelTitles_[open]);
    for (int i = 0; i < 3; ++i)
        panels[i]->setVisible(i == open);
    SHP[0]->setVisible(open >= 0);
    lblTitolo->setVisible(open >= 0);
}

// ---- gates ----

void FRM_VEPSensori::ApplicaLivelloAccesso(qint32 accessLevel)
{
    CMD_SENSORI[1]->show();
    const bool full = accessLevel > 4419;
    for (QWidget* w : std::initializer_list<QWidget*> {SHP[4], LblDeltaMinTempGas, combo(C::DeltaMinTempGas)})
        w->setVisible(full);
}

void FRM_VEPSensori::ApplicaGenerazioneHw(qint32 hardwareGeneration, bool fastSound)
{
    combo(C::TipoSensTemp)->show();
    LBLTipoSensTemp->show();
    const bool second = hardwareGeneration == 1 || hardwareGeneration == 2;
    combo(C::TipoLev0)->setVisible(!second);
    CmdLevDef[0]->setVisible(!second);
    combo(C::TipoLev1)->setVisible(second);
    CmdLevDef[1]->setVisible(second);
    for (QWidget* w : std::initializer_list<QWidget*> {LAB_AbilGasFastSound, combo(C::AbilGasFastSound), SHP[8]})
        w->setVisible(fastSound);
}

void FRM_VEPSensori::VisualizzaDiscrepanza()
{
    const DiscrepancyView v = planDiscrepancy(state_.startup.config.SensorDiscrepancyMode, state_.shell.AccessLevel,
                                              [this] { return HasSensorDiscrepancy(state_); });
    setVisibleIfChanged(combo(C::TipoSensMap), v.normalVisible);
    setEnabledIfChanged(combo(C::TipoSensMap), v.normalEnabled);
    setVisibleIfChanged(combo(C::TipoSensMapFull), v.fullVisible);
    setEnabledIfChanged(combo(C::TipoSensMapFull), v.fullEnabled);
    setVisibleIfChanged(LabWarning, v.warningVisible);
}

// ---- refresh ----

const QList<TypeRecord>& FRM_VEPSensori::levelTypes() const
{
    return levelTypesOfEcu(state_.startup.config, state_.session.HardwareGeneration);
}

const EcuBlock& FRM_VEPSensori::block(int index) const
{
    static const EcuBlock none;
    const QList<EcuBlock>& blocks = state_.link.EcuBlocks;
    return index >= 0 && index < blocks.size() ? blocks[index] : none;
}

void FRM_VEPSensori::AggiornaSelezioni()
{
    edits_.refresh([this] { showSelections(); });
}

void FRM_VEPSensori::showSelections()
{
    SensorRefreshInput input;
    input.blocks = &state_.link.EcuBlocks;
    input.config = &state_.startup.config;
    input.pressure = &state_.configFiles.PressureSensorTypes;
    input.pressureFull = &state_.configFiles.PressureSensorTypesFull;
    input.hardwareGeneration = state_.session.HardwareGeneration;
    input.decimalSeparator = state_.startup.DecimalSeparator;
    const SensorRefreshPlan plan = planSensorRefresh(combos_.lists(), input);
    for (int k = 0; k < SensorComboCount; ++k) {
        if (!plan[k])
            continue;
        QComboBox* box = combos_.box(SensorCombo(k));
        box->setCurrentIndex(*plan[k] < box->count() ? *plan[k] : -1);
    }
    LblTipoLev->setFocus();
}

void FRM_VEPSensori::CaricaSoglieLivello()
{
    LoadingThresholds = true;
    const std::optional<ThresholdLoad> load = loadThresholds(levelTypes(), block(GasParameters));
    if (!load)
        return; // stays set: the panel does nothing until a load finds the type
    setFittedText(CmdMassimo, load->inverted ? minimumText_ : maximumText_);
    setFittedText(CmdMinimo, load->inverted ? maximumText_ : minimumText_);
    for (int row = 0; row < LevelRows; ++row) {
        HScrLevel[row]->setValue(load->bars[row]);
        setFittedText(LblLevelVal[row], thresholdVoltsText(load->bars[row], state_.startup.DecimalSeparator));
    }
    LoadingThresholds = false;
}

void FRM_VEPSensori::CaricaLivelliAttuale()
{
    const QString& sep = state_.startup.DecimalSeparator;
    const EcuBlock& live = block(1);
    const LiveLevelTexts texts = liveLevelTexts(live, state_.shell.AccessLevel, sep);
    setVisibleIfChanged(LblValFisLevel, texts.filteredShown);
    setVisibleIfChanged(LblSensValFiltrato, texts.filteredShown);
    if (texts.filteredShown && LblSensValFiltrato->text() != texts.filtered)
        setFittedText(LblSensValFiltrato, texts.filtered);
    if (LblSensValNoFiltrato->text() != texts.unfiltered)
        setFittedText(LblSensValNoFiltrato, texts.unfiltered);
    const LevelLamps lamps = levelLamps(block(GasParameters), blockValueOr(live, 41));
    for (int row = 0; row < LevelRows; ++row)
        setColour(LblLevelVal[row], lamps.green[row] ? BandGreen : LightBlue);
    const std::optional<QColor> fill = lamps.reserveLit ? std::optional<QColor>(ReserveRed) : std::nullopt;
    if (ShpRiserva->fill() != fill)
        ShpRiserva->setFill(fill);
}

// ---- edits ----

void FRM_VEPSensori::post(const SensorEdit& edit)
{
    if (edit.loadRowStep)
        state_.session.LoadBandWidth = *edit.loadRowStep;
    if (edit.refresh)
        AggiornaSelezioni();
    if (edit.turboRefusal)
        showTurboRefusal();
    if (edit.target == SensorTarget::None)
        return;
    if (!sensorEditFits(edit, state_.link.EcuBlocks)) {
        beep_();
        AggiornaSelezioni();
        return;
    }
    edits_.post(edit.request(), edit.writes());
}

void FRM_VEPSensori::showTurboRefusal()
{
    state_.prompts.showMessage(state_.edition.windowTitle, turboRefusal_, UserPrompts::Icon::Information,
                               UserPrompts::Buttons::Ok);
}

void FRM_VEPSensori::comboChosen(C c, int index)
{
    if (edits_.refreshing())
        return;
    const QString text = combos_.pick(c, index);
    const QString& sep = state_.startup.DecimalSeparator;
    if (c == C::TipoSensMap || c == C::TipoSensMapFull) {
        // An index outside the table is undone before the mailbox is asked.
        const QList<PressureSensorType>& types = c == C::TipoSensMap ? state_.configFiles.PressureSensorTypes
                                                                     : state_.configFiles.PressureSensorTypesFull;
        const SensorEdit edit = editPressureSensor(index, types);
        if (edit.refresh || state_.link.PendingRequest == 0)
            post(edit);
        return;
    }
    if (edits_.blocked())
        return;
    switch (c) {
    case C::TipoLev0:
    case C::TipoLev1: {
        const QList<TypeRecord>& types = c == C::TipoLev0 ? state_.startup.config.GasLevelSensorTypes
                                                          : state_.startup.config.SecondGasLevelSensorTypes;
        if (index >= 0 && index < types.size())
            post(block3Edit(levelTypePatches(types[index])));
        break;
    }
    case C::Turbo: {
        const TurboContext context {blockValueOr(block(GasParameters), 50), blockValueOr(block(20), 0),
                                    state_.tables.FirmwareFeatures[FirmwareFeatureEuro6]};
        post(editTurbo(index, context));
        break;
    }
    case C::FineGas: post(editFineGas(index)); break;
    case C::AbilGasFastSound: post(editFastSound(index)); break;
    case C::SwtchBar: post(editSwtchBar(text, sep)); break;
    case C::SwtchDelayPress: post(editSwtchDelayPress(text, sep)); break;
    case C::TipoSensTemp: post(editTemperatureSensor(index, state_.startup.config.TemperatureSensorTypes)); break;
    case C::MinTempGas: post(editMinTempGas(index, text, sep)); break;
    case C::DeltaMinTempGas: post(editDeltaMinTempGas(text, sep)); break;
    case C::SlowingTime: post(editSlowingTime(text, sep)); break;
    default: break;
    }
}

void FRM_VEPSensori::HScrLevel_Change(int index)
{
    if (LoadingThresholds)
        return;
    LoadingThresholds = true;
    QScrollBar* bar = HScrLevel[index];
    bar->setEnabled(false);
    const std::optional<ThresholdLoad> load = loadThresholds(levelTypes(), block(GasParameters));
    if (!load) {
        // No current type: nothing is written and the flag stays for the next load.
        bar->setEnabled(true);
        return;
    }
    std::array<qint32, LevelRows> bars {};
    for (int row = 0; row < LevelRows; ++row)
        bars[row] = HScrLevel[row]->value();
    const ThresholdMove move = moveThreshold(bars, index, load->inverted);
    bar->setValue(move.value);
    setFittedText(LblLevelVal[index], thresholdVoltsText(move.value, state_.startup.DecimalSeparator));
    bar->setEnabled(true);
    bar->setFocus();
    levelButtonPost({ParamPatch {move.value, move.parameter, 0}});
    LoadingThresholds = false;
}

void FRM_VEPSensori::levelButtonPost(const QList<ParamPatch>& patches)
{
    edits_.post(REQ_WRITE_BLK3, {BlockPatches {GasParameters, patches}});
}

void FRM_VEPSensori::CmdMinimo_Click()
{
    if (LoadingThresholds || state_.link.PendingRequest != 0)
        return;
    levelButtonPost(calibrateEmpty(block(GasParameters), blockValueOr(block(1), 41)));
}

void FRM_VEPSensori::CmdMassimo_Click()
{
    if (LoadingThresholds || state_.link.PendingRequest != 0)
        return;
    levelButtonPost(calibrateFull(block(GasParameters), blockValueOr(block(1), 41)));
}

void FRM_VEPSensori::CmdLevDef_Click(int index)
{
    if (LoadingThresholds || state_.link.PendingRequest != 0)
        return;
    const std::optional<int> type = currentLevelType(levelTypes(), block(GasParameters));
    const QList<TypeRecord>& list =
        index == 0 ? state_.startup.config.GasLevelSensorTypes : state_.startup.config.SecondGasLevelSensorTypes;
    if (!type || *type >= list.size())
        return;
    levelButtonPost(levelDefaultPatches(list[*type]));
}

// ---- form events ----

void FRM_VEPSensori::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeControls();
}

void FRM_VEPSensori::placeControls()
{
    layout_.apply(size());
    // A list's height follows its font, which the layout has scaled.
    combos_.fitHeightsToFont();
}
