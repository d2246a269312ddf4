#include "ui/strategy/frm_vepgestione.h"

#include "shell/page_table.h"
#include "base/error_message.h"
#include "program/program_state.h"
#include "ui/controls/arrow_picture.h"
#include "ui/controls/esc_key_preview.h"
#include "ui/controls/focus_sink.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/design_label.h"
#include "ui/controls/text_fit.h"
#include "ui/dashboard/dashboard_shape.h"
#include "ui/startup/form_helpers.h"
#include "ui/pictures/svg_picture.h"
#include "forms/frm_seqinj_ops.h"
#include "forms/mdi_frm_ops.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

using C = StrategyCombo;

QColor bgr(quint32 v) { return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)); }

constexpr double ComboHeight = 360;

} // namespace

FRM_VEPGestione::FRM_VEPGestione(ProgramState& state, QWidget* parent)
    : QWidget(parent), state_(state), combos_(layout_, [this](StrategyCombo c, int index) { comboChosen(c, index); }),
      edits_(state.link, state.forms.FrmUpdate, state.requests, RefreshInProgress), beep_([] { QApplication::beep(); })
{
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, bgr(0xDDDDDD));
    setPalette(pal);
    resize(DesignWidth / 15, DesignHeight / 15);
    build();
    new EscKeyPreview(*this, [this] { state_.forms.MDIFrm->SelezioneScheda(Pages::StartMenu); });
    // A locked text box: it takes the focus after each refresh and, read-only,
    // shows no caret.
    lblAnticipo->setFocusPolicy(Qt::StrongFocus);
    state_.forms.FRM_VEPGestione = this;

    // Load.
    CaricaLingua();
    RiempiCmbSwtch(state_.startup.config.ConfigLines);
    SettaDeffoInit();
    placeControls();
}

FRM_VEPGestione::~FRM_VEPGestione()
{
    static FRM_VEPGestioneOps idle;
    if (state_.forms.FRM_VEPGestione == this)
        state_.forms.FRM_VEPGestione = &idle;
}

QLabel* FRM_VEPGestione::label(QWidget* parent, const TwipsRect& rect, double points, bool bold)
{
    return addDesignLabel(parent, layout_, rect, points, bold);
}

void FRM_VEPGestione::build()
{
    addDesignShape(this, layout_, {0, 0, DesignWidth, DesignHeight}, DashboardShape::Kind::Rectangle, std::nullopt,
                   bgr(0x999999), 3);
    for (const TwipsRect& r : {TwipsRect {300, 180, 11400, 840}, TwipsRect {240, 1140, 11535, 2655},
                               TwipsRect {240, 3900, 11535, 2235}})
        addDesignShape(this, layout_, r, DashboardShape::Kind::RoundedRectangle, QColor(235, 235, 235),
                       bgr(0x808080), 1);
    buildTop();
    buildLowBox();
    buildHighBox();
    buildAdvanced();
    buildLamps();
}

void FRM_VEPGestione::buildTop()
{
    lblAnticipo = new QLineEdit(this);
    makeCaretlessFocusSink(*lblAnticipo);
    layout_.add(lblAnticipo, {540, 420, 2700, 300}, 9.75);
    LblStatoAnticipoVal = label(this, {3360, 420, 3180, 300}, 9.75, true);
    LblStatoAnticipoVal->setFrameShape(QFrame::Box);
    CmdSeqInj = new LvButton(this);
    CmdSeqInj->setPicture(arrowPicture(true));
    CmdSeqInj->setPictureSize(18);
    layout_.add(CmdSeqInj, {6660, 360, 480, 420});
    connect(CmdSeqInj, &LvButton::clicked, this, &FRM_VEPGestione::CmdSeqInj_Click);
    SHP5 = addDesignShape(this, layout_, {7980, 300, 3660, 540}, DashboardShape::Kind::RoundedRectangle, std::nullopt,
                          bgr(0x808080), 1);
    CMDAdvanced = new LvButton(this);
    CMDAdvanced->setPicture(arrowPicture(false));
    CMDAdvanced->setPictureSize(18);
    layout_.add(CMDAdvanced, {8040, 360, 480, 420});
    connect(CMDAdvanced, &LvButton::clicked, this, &FRM_VEPGestione::CMDAdvanced_Click);
    LAB_ADVPAR = label(this, {9120, 420, 2400, 300});
}

void FRM_VEPGestione::buildLowBox()
{
    FrmBassiRPM = label(this, {360, 1260, 4400, 300}, 9.75, true);
    const double lefts[] {5040, 7620, 11160, 11160};
    const double tops[] {1260, 1260, 1260, 1740};
    const TwipsRect labels[] {{5460, 1290, 2100, 300}, {8040, 1290, 1500, 300}, {9600, 1290, 1500, 300},
                              {9600, 1770, 1500, 300}};
    for (int k = 0; k < 4; ++k) {
        laboptionLow[k] = label(this, labels[k]);
        optionLow[k] = new LvButton(this, LvButton::Mode::Option);
        optionLow[k]->setAutoExclusive(false); // the two groups share the page
        optionLow[k]->setPictureSize(18);
        layout_.add(optionLow[k], {lefts[k], tops[k], 390, 390});
        connect(optionLow[k], &LvButton::clicked, this, [this, k] { optionLow_Click(k); });
    }
    txtlaboptionEnable = label(this, {6090, 1230, 3000, 300}, 12);
    txtlaboptionEnable->setAlignment(Qt::AlignCenter);
    txtlaboptionEnable->hide();
    lblGiriMinimo = label(this, {480, 1800, 2400, 300});
    combos_.make(C::GiriMinimo, this, 3000, 1740, 1500);
    lblGiriA = label(this, {480, 2280, 2400, 300});
    combos_.make(C::GiriA, this, 3000, 2220, 1500);
    LblNumIniettateRientro = label(this, {480, 2760, 2400, 300});
    combos_.make(C::NumIniettateRientro, this, 3000, 2700, 1500);
    auto* line = new DashboardShape(DashboardShape::Kind::Rectangle, this);
    line->setOutline(bgr(0x999999), 1);
    layout_.add(line, {4800, 1740, 15, 1800});
    lab_MinOn_InjGasExit = label(this, {5040, 2280, 4400, 300});
    combos_.make(C::MinOnInjGasExit, this, 9660, 2220, 1500);
    labSOL_SwitchB_InjGas = label(this, {5040, 2760, 4400, 300});
    combos_.make(C::SolSwitchBInjGas, this, 9660, 2700, 1500);
}

void FRM_VEPGestione::buildHighBox()
{
    FrmAltiRPM = label(this, {360, 4020, 4400, 300}, 9.75, true);
    const double lefts[] {5040, 7620, 11160, 11160};
    const double tops[] {4020, 4020, 4020, 4500};
    const TwipsRect labels[] {{5460, 4050, 2100, 300}, {8040, 4050, 1500, 300}, {9600, 4050, 1500, 300},
                              {9600, 4530, 1500, 300}};
    for (int k = 0; k < 4; ++k) {
        laboptionHigh[k] = label(this, labels[k]);
        optionHigh[k] = new LvButton(this, LvButton::Mode::Option);
        optionHigh[k]->setAutoExclusive(false);
        optionHigh[k]->setPictureSize(18);
        layout_.add(optionHigh[k], {lefts[k], tops[k], 390, 390});
        connect(optionHigh[k], &LvButton::clicked, this, [this, k] { optionHigh_Click(k); });
    }
    txtlaboptionEnable2 = label(this, {6090, 4020, 3000, 300}, 12);
    txtlaboptionEnable2->setAlignment(Qt::AlignCenter);
    txtlaboptionEnable2->hide();
    LBL_MAXPOWER_RANGE = label(this, {540, 4620, 2200, 300});
    LBL_CONTRIB_RANGE = label(this, {540, 4620, 2200, 300});
    LBL_CONTRIB_RANGE->hide();
    LBL_CONTRIB_DA = label(this, {2820, 4620, 1000, 300});
    LBL_CONTRIB_DA->hide();
    LBL_CONTRIB_A = label(this, {2820, 5100, 1000, 300});
    LBL_CONTRIB_A->hide();
    lblTempoInjBen = label(this, {540, 5580, 3300, 300});
    for (C c : {C::GiriDa0, C::GiriDa1})
        combos_.make(c, this, 3900, 4560, 1500, true);
    for (C c : {C::GiriFine0, C::GiriFine1})
        combos_.make(c, this, 3900, 5040, 1500, true);
    for (C c : {C::TempoInjBen0, C::TempoInjBen1})
        combos_.make(c, this, 3900, 5520, 1500, true);
    auto* line = new DashboardShape(DashboardShape::Kind::Rectangle, this);
    line->setOutline(bgr(0x999999), 1);
    layout_.add(line, {5880, 4560, 15, 1400});
    lblValoreContr = label(this, {6300, 5100, 3300, 300});
    combos_.make(C::ValoreContr, this, 9660, 5040, 1500, true);
    LblTempoMortoBenz = label(this, {6300, 5580, 3300, 300});
    combos_.make(C::TempoMortoBenz, this, 9660, 5520, 1500, true);
    LblTDeadBenz = label(this, {6300, 5580, 2800, 300});
    const double lefts3[] {11100, 9660, 9180};
    const char* signs[] {"+", "-", "D"};
    for (int k = 0; k < 3; ++k) {
        CmdTDeadB[k] = new LvButton(this);
        CmdTDeadB[k]->setCaption(QString::fromLatin1(signs[k]));
        layout_.add(CmdTDeadB[k], {lefts3[k], 5580, 390, 390}, 9.75);
        connect(CmdTDeadB[k], &LvButton::clicked, this, [this, k] { CmdTDeadB_Click(k); });
    }
    LblTDeadB = label(this, {10140, 5580, 900, 360}, 9.75, true);
    LblTDeadB->setFrameShape(QFrame::Box);
    LblTDeadB->setAlignment(Qt::AlignCenter);
}

void FRM_VEPGestione::buildAdvanced()
{
    FRM_ADV = new QWidget(this);
    FRM_ADV->setAutoFillBackground(true);
    QPalette pal = FRM_ADV->palette();
    pal.setColor(QPalette::Window, Qt::white);
    FRM_ADV->setPalette(pal);
    layout_.add(FRM_ADV, {480, 4005, 11115, 2055});
    LblTempoMortoGas = label(FRM_ADV, {120, 180, 3200, 300});
    combos_.make(C::TempoMortoGas, FRM_ADV, 3420, 120, 1500, true);
    LblMonoFuel = label(FRM_ADV, {120, 660, 3200, 300});
    combos_.make(C::MonoFuel, FRM_ADV, 3420, 600, 1500);
    lblIsteresi = label(FRM_ADV, {120, 1140, 3200, 300});
    combos_.make(C::SwtchIsteresi, FRM_ADV, 3420, 1080, 1500);
    auto* line = new DashboardShape(DashboardShape::Kind::Rectangle, FRM_ADV);
    line->setOutline(bgr(0x999999), 1);
    layout_.add(line, {5200, 60, 15, 1900});
    const C right[] {C::MaxDutyEnter, C::MaxDutyTime, C::MaxDutyIsteresi, C::MaxPIsteresiRpm, C::MaxPIsteresiTinj};
    for (int k = 0; k < 5; ++k) {
        advancedLabels[k] = label(FRM_ADV, {5400, 60.0 + 420 * k, 3600, 300});
        combos_.make(right[k], FRM_ADV, 9060, 0.0 + 420 * k, 1500);
    }
    FRM_ADV->hide();
}

void FRM_VEPGestione::buildLamps()
{
    const double lefts[] {180, 3240, 6300, 9540};
    for (int k = 0; k < 4; ++k) {
        ImgMaxMinCon[k] = new DashboardShape(DashboardShape::Kind::RoundedRectangle, this);
        ImgMaxMinCon[k]->setFill(bgr(k == 0 ? 0x80E0FF : LampGrey));
        ImgMaxMinCon[k]->setOutline(Qt::black, 1);
        layout_.add(ImgMaxMinCon[k], {lefts[k], 6180, 360, 360});
        LblMaxMinCon[k] = label(this, {lefts[k] + 480, 6210, 2400, 330}, 11.25, true);
    }
}

// ---- texts and lists ----

QString FRM_VEPGestione::dictionaryText(int marker, int offset) const
{
    if (marker < 0)
        return {};
    return state_.language.LanguageDictionary.currentText(marker + offset);
}

void FRM_VEPGestione::CaricaLingua()
{
    const ClsLingue& d = state_.language.LanguageDictionary;
    const int seq = d.findEntry(QStringLiteral("[FrmSeqInj]"), 0);
    strAnticipata_ = dictionaryText(seq, 20);
    strNormale_ = dictionaryText(seq, 21);

    const int config = d.findEntry(QStringLiteral("[Frm_Config]"), 0);
    setFittedText(lblIsteresi, dictionaryText(config, 13));
    lblAnticipo->setText(dictionaryText(config, 47));
    setFittedText(LblMonoFuel, dictionaryText(config, 48));

    const int param = d.findEntry(QStringLiteral("[Frm_Param]"), d.IdLingua());
    if (param >= 0)
        ParamOffsetLingua = param;
    const auto p = [&](QWidget* w, int offset) { setFittedText(w, dictionaryText(param, offset)); };
    p(FrmAltiRPM, 1);
    p(FrmBassiRPM, 2);
    p(laboptionHigh[0], 3);
    p(laboptionLow[0], 3);
    p(laboptionHigh[1], 4);
    p(laboptionLow[1], 4);
    p(laboptionHigh[2], 5);
    p(LBL_CONTRIB_RANGE, 6);
    p(lblTempoInjBen, 7);
    p(lblValoreContr, 8);
    p(lblGiriMinimo, 9);
    p(lblGiriA, 10);
    p(LBL_MAXPOWER_RANGE, 11);
    p(laboptionLow[2], 12);
    p(LblTempoMortoGas, 13);
    p(LblTempoMortoBenz, 14);
    p(LblNumIniettateRientro, 15);
    for (int k = 0; k < 5; ++k)
        p(advancedLabels[k], 17 + k);
    for (int k = 0; k < 4; ++k)
        p(LblMaxMinCon[k], 22 + k);
    p(LBL_CONTRIB_DA, 28);
    p(LBL_CONTRIB_A, 29);
    p(LblTDeadBenz, 30);
    p(txtlaboptionEnable, 31);
    p(txtlaboptionEnable2, 31);
    p(laboptionLow[3], 32);
    p(labSOL_SwitchB_InjGas, 33);
    p(lab_MinOn_InjGasExit, 34);
    p(laboptionHigh[3], 35);

    const int mapObd = d.findEntry(QStringLiteral("[Frm_MapObd]"), 0);
    setFittedText(LAB_ADVPAR, dictionaryText(mapObd, 42));

    fillFixedStrategyLists(combos_.lists(), d.currentText(19), d.currentText(18));
    for (C c : {C::MonoFuel, C::MaxDutyEnter, C::MaxDutyTime, C::MaxDutyIsteresi, C::MaxPIsteresiRpm,
                C::MaxPIsteresiTinj})
        combos_.showList(c);
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

void FRM_VEPGestione::RiempiCmbSwtch(const QStringList& FileArr)
{
    const StrategyListFill fill = ::RiempiCmbSwtch(FileArr, state_.startup.DecimalSeparator);
    for (int k = 0; k < StrategyComboCount; ++k) {
        if (fill.lists[k])
            combos_.setList(StrategyCombo(k), *fill.lists[k]);
    }
    for (int e = 0; e < fill.errors; ++e)
        ShowErrorMessage(state_.prompts, state_.edition.windowTitle, QStringLiteral("RiempiCmbSwtch_Err"),
                         QStringLiteral("Config error"));
}

void FRM_VEPGestione::SettaDeffoInit() { defaults_ = ::SettaDeffoInit(state_.startup.config.ConfigLines); }

QString FRM_VEPGestione::FrmAltiRPMCaption() const { return FrmAltiRPM->text(); }
QString FRM_VEPGestione::FrmBassiRPMCaption() const { return FrmBassiRPM->text(); }
QString FRM_VEPGestione::optionHighCaption(int index) const
{
    return index >= 0 && index < 4 ? laboptionHigh[index]->text() : QString();
}
QString FRM_VEPGestione::optionLowCaption(int index) const
{
    return index >= 0 && index < 4 ? laboptionLow[index]->text() : QString();
}

// ---- refresh ----

void FRM_VEPGestione::AggiornaSelezioni()
{
    edits_.refresh([this] { applyPlan(planStrategyRefresh(combos_.lists(), refreshInput())); });
}

StrategyRefreshInput FRM_VEPGestione::refreshInput() const
{
    const ClsLingue& d = state_.language.LanguageDictionary;
    StrategyRefreshInput input;
    input.descriptor = state_.map.MapDescriptor;
    input.blocks = &state_.link.EcuBlocks;
    input.accessLevel = state_.shell.AccessLevel;
    input.decimalSeparator = state_.startup.DecimalSeparator;
    input.defaultPetrolDeadTime = defaultPetrolDeadTime(state_.startup.config.DefaultLpgPresetPath,
                                                        state_.startup.config.DefaultCngPresetPath,
                                                        cngSystem(state_.link.EcuBlocks));
    input.advancedVisible = FRM_ADV->isVisible();
    const int seq = state_.forms.FrmSeqInj->SeqOffsetLingua(d);
    input.sequenceModeTexts = {dictionaryText(seq, 5), dictionaryText(seq, 6), dictionaryText(seq, 7)};
    input.strNormale = strNormale_;
    input.strAnticipata = strAnticipata_;
    return input;
}

void FRM_VEPGestione::markOption(std::array<LvButton*, 4>& group, int on)
{
    // The tick marks the chosen option.
    const QPixmap ok = svgPicture(QStringLiteral("ok_tick"));
    for (int k = 0; k < 4; ++k) {
        group[k]->setValue(k == on);
        group[k]->setPicture(k == on ? ok : QPixmap());
    }
}

void FRM_VEPGestione::applyPlan(const StrategyRefreshPlan& plan)
{
    for (int k = 0; k < StrategyComboCount; ++k) {
        QComboBox* box = combos_.box(StrategyCombo(k));
        const ComboRefresh& r = plan.combos[k];
        box->setCurrentIndex(r.index);
        if (r.index < 0 && box->isEditable())
            box->setEditText(r.text.value_or(QString()));
        if (r.enabled)
            box->setEnabled(*r.enabled);
    }
    markOption(optionHigh, plan.high.on);
    markOption(optionLow, plan.low.on);
    for (int k : {1, 2}) {
        optionHigh[k]->setEnabled(plan.high.middleEnabled);
        optionLow[k]->setEnabled(plan.low.middleEnabled);
    }
    txtlaboptionEnable2->setVisible(plan.high.noticeVisible);
    txtlaboptionEnable->setVisible(plan.low.noticeVisible);
    if (plan.petrolDeadTimeEnabled) {
        for (LvButton* b : CmdTDeadB)
            b->setEnabled(*plan.petrolDeadTimeEnabled);
        LblTDeadB->setEnabled(*plan.petrolDeadTimeEnabled);
    }
    LBL_MAXPOWER_RANGE->setVisible(plan.maxPowerRangeVisible);
    LBL_CONTRIB_RANGE->setVisible(plan.contribRangeVisible);
    LBL_CONTRIB_DA->setVisible(plan.contribDaVisible);
    LBL_CONTRIB_A->setVisible(plan.contribAVisible);
    combo(C::GiriFine0)->setVisible(plan.giriFine0Visible);
    combo(C::GiriFine1)->setVisible(plan.giriFine1Visible);
    const int set = plan.frontSet;
    for (C c : set == 0 ? std::array {C::GiriDa0, C::GiriFine0, C::TempoInjBen0}
                        : std::array {C::GiriDa1, C::GiriFine1, C::TempoInjBen1})
        combo(c)->raise();
    setFittedText(LblTDeadB, plan.tDeadBCaption);
    setFittedText(LblStatoAnticipoVal, plan.sequenceCaption);
    if (plan.advancedToFront)
        FRM_ADV->raise();
    lblAnticipo->setFocus();
}

void FRM_VEPGestione::ApplicaLivelloAccesso(qint32 level, bool euro6)
{
    const bool advanced = level > 4385;
    for (QWidget* w : std::initializer_list<QWidget*> {combo(C::GiriA), lblGiriA, combo(C::NumIniettateRientro),
                                                       LblNumIniettateRientro, lblIsteresi, combo(C::SwtchIsteresi),
                                                       combo(C::TempoMortoBenz), LblTempoMortoBenz})
        w->setVisible(advanced);
    for (QWidget* w : std::initializer_list<QWidget*> {CmdTDeadB[0], CmdTDeadB[1], CmdTDeadB[2], LblTDeadB,
                                                       LblTDeadBenz})
        w->setVisible(!advanced);
    for (QWidget* w : std::initializer_list<QWidget*> {LAB_ADVPAR, CMDAdvanced, SHP5})
        w->setVisible(level > 4419);
    const bool third = level == 4420 || euro6;
    for (QWidget* w : std::initializer_list<QWidget*> {optionLow[3], laboptionLow[3], optionHigh[3], laboptionHigh[3],
                                                       combo(C::MinOnInjGasExit), lab_MinOn_InjGasExit,
                                                       combo(C::SolSwitchBInjGas), labSOL_SwitchB_InjGas})
        w->setVisible(third);
}

// ---- lamps ----

void FRM_VEPGestione::AggiornaStatoEcu_FrmParam()
{
    const QByteArray& d = state_.map.MapDescriptor;
    const quint8 b15 = d.size() > 15 ? quint8(d[15]) : 0;
    const auto lamps = strategyLamps(b15, state_.link.EcuBlocks);
    for (int k = 0; k < 4; ++k) {
        if (!lamps[k].shown) {
            if (ImgMaxMinCon[k]->isVisible() || !ImgMaxMinCon[k]->isHidden())
                ImgMaxMinCon[k]->hide();
            if (!LblMaxMinCon[k]->isHidden())
                LblMaxMinCon[k]->hide();
            continue;
        }
        if (ImgMaxMinCon[k]->isHidden())
            ImgMaxMinCon[k]->show();
        if (LblMaxMinCon[k]->isHidden())
            LblMaxMinCon[k]->show();
        const QColor colour = bgr(lamps[k].green ? LampGreen : LampGrey);
        if (ImgMaxMinCon[k]->fill() != colour)
            ImgMaxMinCon[k]->setFill(colour);
    }
}

// ---- edits ----

void FRM_VEPGestione::post(const StrategyEdit& edit)
{
    if (edit.beep)
        beep_();
    if (edit.target == StrategyTarget::None)
        return;
    edits_.post(edit.request(), edit.writes(), [&] {
        if (edit.target == StrategyTarget::Descriptor)
            state_.map.MapDescriptorEdit = edit.descriptor;
    });
}

void FRM_VEPGestione::comboChosen(C c, int index)
{
    if (edits_.refreshing())
        return;
    const QString text = combos_.pick(c, index);
    const QString& sep = state_.startup.DecimalSeparator;
    const QByteArray& d = state_.map.MapDescriptor;
    if (c == C::TempoMortoGas) {
        const UserPrompts::Answer answer = state_.prompts.showMessage(
            state_.edition.windowTitle,
            dictionaryText(ParamOffsetLingua, 26) + QStringLiteral("\n\n") + dictionaryText(ParamOffsetLingua, 27),
            UserPrompts::Icon::Question, UserPrompts::Buttons::YesNo);
        if (answer != UserPrompts::Answer::Yes) {
            AggiornaSelezioni();
            return;
        }
        if (state_.link.PendingRequest != 0)
            return;
        post(editTempoMortoGas(text, sep));
        return;
    }
    if (edits_.blocked())
        return;
    switch (c) {
    case C::GiriFine0: case C::GiriFine1: post(editGiriFine(d, text, sep)); break;
    case C::GiriDa0: case C::GiriDa1: post(editGiriDa(d, text, sep)); break;
    case C::GiriMinimo: post(editGiriMinimo(d, text, sep)); break;
    case C::GiriA: post(editGiriA(d, text, sep)); break;
    case C::TempoInjBen0: case C::TempoInjBen1: post(editTempoInjBen(d, text, sep)); break;
    case C::ValoreContr: post(editValoreContr(d, text, sep)); break;
    case C::TempoMortoBenz: post(editTempoMortoBenz(d, text, sep)); break;
    case C::MinOnInjGasExit: {
        const MinOnFloor floor {state_.tables.FirmwareFeatures[FirmwareFeatureEuro6],
                                state_.link.EcuBlocks.size() > 3 && state_.link.EcuBlocks[3].Values.size() > 36
                                    ? state_.link.EcuBlocks[3].Values[36]
                                    : 0,
                                state_.startup.config.MinInjPedestalGasExitUs};
        post(editMinOnInjGasExit(text, sep, floor));
        break;
    }
    case C::MonoFuel: post(editMonoFuel(index)); break;
    case C::SwtchIsteresi: post(editBlock3Rounded(text, sep, 34)); break;
    case C::SolSwitchBInjGas: post(editBlock3Rounded(text, sep, 55)); break;
    case C::NumIniettateRientro: post(editBlock15Number(text, sep, 76)); break;
    case C::MaxDutyEnter: post(editMaxDutyEnter(index)); break;
    case C::MaxDutyTime: post(editBlock15Number(text, sep, 1)); break;
    case C::MaxDutyIsteresi: post(editBlock15Number(text, sep, 2)); break;
    case C::MaxPIsteresiRpm: post(editBlock15Number(text, sep, 74)); break;
    case C::MaxPIsteresiTinj: post(editBlock15Number(text, sep, 75)); break;
    default: break;
    }
}

void FRM_VEPGestione::optionLow_Click(int index)
{
    if (edits_.blocked())
        return;
    post(editOptionLow(state_.map.MapDescriptor, index));
    markOption(optionLow, index);
}

void FRM_VEPGestione::optionHigh_Click(int index)
{
    if (edits_.blocked())
        return;
    post(editOptionHigh(state_.map.MapDescriptor, index, defaults_));
    markOption(optionHigh, index);
}

void FRM_VEPGestione::CmdTDeadB_Click(int index)
{
    if (edits_.blocked())
        return;
    std::optional<quint8> byte;
    if (index != 0 && index != 1) {
        byte = defaultPetrolDeadTime(state_.startup.config.DefaultLpgPresetPath,
                                     state_.startup.config.DefaultCngPresetPath, cngSystem(state_.link.EcuBlocks));
    }
    post(editTDeadB(state_.map.MapDescriptor, index, defaults_, byte));
}

void FRM_VEPGestione::CMDAdvanced_Click()
{
    const bool open = FRM_ADV->isHidden();
    FRM_ADV->setVisible(open);
    CMDAdvanced->setPicture(arrowPicture(open));
    if (open)
        FRM_ADV->raise();
}

void FRM_VEPGestione::CmdSeqInj_Click() { state_.forms.MDIFrm->SelezioneScheda(Pages::SequencePopUp); }

// ---- form events ----

void FRM_VEPGestione::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeControls();
}

void FRM_VEPGestione::placeControls()
{
    layout_.apply(size());
    // Combo boxes keep their design height at every size.
    combos_.keepHeight(twipsToPixelRect({0, 0, 0, ComboHeight}).height());
}
