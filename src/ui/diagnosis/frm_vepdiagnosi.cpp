#include "ui/diagnosis/frm_vepdiagnosi.h"

#include "pages/diagnosis/wizard.h"
#include "lang/cls_lingue.h"
#include "shell/page_table.h"
#include "program/program_state.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/text_fit.h"
#include "ui/controls/design_label.h"
#include "ui/dashboard/dashboard_shape.h"
#include "ui/startup/form_helpers.h"
#include "ui/pictures/svg_picture.h"
#include "forms/frm_wizard_ops.h"
#include "forms/mdi_frm_ops.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

namespace {

constexpr int RowPitch = 720;
constexpr int ScrollTop = 105;
constexpr int RowsLeft = 300;

}

FRM_VEPDiagnosi::FRM_VEPDiagnosi(ProgramState& state, QWidget* parent)
    : QWidget(parent), state_(state), page_(state)
{
    setObjectName(QStringLiteral("FRM_VEPDiagnosi"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(221, 221, 221));
    setPalette(pal);
    resize(DesignWidth / 15, DesignHeight / 15);
    const auto art = [](const char* name) { return Reference {svgPicture(QLatin1String(name)), {}}; };
    PicRef = {art("key_struck"), art("key"), art("piston_struck"), art("piston"),
              art("pump_struck"), art("pump"), art("flame")};
    PicRes = {art("tick"), art("cross"), art("question"), art("gears")};
    build();
    state_.forms.FRM_VEPDiagnosi = this;

    CaricaLingua();
    PredisponiDiagnosi();
    placeControls();
}

FRM_VEPDiagnosi::~FRM_VEPDiagnosi()
{
    static FRM_VEPDiagnosiOps idle;
    if (state_.forms.FRM_VEPDiagnosi == this)
        state_.forms.FRM_VEPDiagnosi = &idle;
}

QLabel* FRM_VEPDiagnosi::label(QWidget* parent, DesignLayout& layout, const TwipsRect& rect, bool bold)
{
    auto* l = new QLabel(parent);
    QFont f(QStringLiteral("Comic Sans MS"));
    f.setPointSizeF(9.75);
    f.setBold(bold);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    layout.add(l, rect, 9.75);
    return l;
}

QLabel* FRM_VEPDiagnosi::icon(QWidget* parent, DesignLayout& layout, const TwipsRect& rect)
{
    auto* l = new QLabel(parent);
    l->setScaledContents(true);
    layout.add(l, rect);
    return l;
}

void FRM_VEPDiagnosi::build()
{
    addDesignShape(this, layout_, {0, 0, 12000, 7000}, DashboardShape::Kind::Rectangle, std::nullopt, QColor(153, 153, 153), 3);
    addDesignShape(this, layout_, {7200, 120, 4620, 795}, DashboardShape::Kind::RoundedRectangle, QColor(199, 213, 250), Qt::black, 2);
    addDesignShape(this, layout_, {7800, 1380, 4020, 4755}, DashboardShape::Kind::RoundedRectangle, Qt::white, Qt::black, 2);

    lbl_iniettori = new QLineEdit(this);
    lbl_iniettori->setReadOnly(true);
    lbl_iniettori->setFrame(false);
    lbl_iniettori->setAlignment(Qt::AlignCenter);
    QFont bold(QStringLiteral("Comic Sans MS"));
    bold.setPointSizeF(9.75);
    bold.setBold(true);
    lbl_iniettori->setFont(bold);
    layout_.add(lbl_iniettori, {300, 270, 4500, 375}, 9.75);
    CmdSwtchRitardo = new LvButton(this);
    CmdSwtchRitardo->setPicture(svgPicture(QStringLiteral("gears")));
    CmdSwtchRitardo->setPictureSize(28);
    layout_.add(CmdSwtchRitardo, {4920, 180, 915, 555});
    connect(CmdSwtchRitardo, &LvButton::clicked, this, [this] { state_.forms.MDIFrm->SelezioneScheda(Pages::InjectorPopUp); });
    lbl_status = label(this, layout_, {7320, 300, 1620, 375}, true);
    PicChiaveReal = icon(this, layout_, {9060, 210, 555, 555});
    PicMotoreReal = icon(this, layout_, {9960, 210, 555, 555});
    PicCarburanteReal = icon(this, layout_, {10860, 210, 555, 555});
    lbl_diagtitlemain = label(this, layout_, {900, 990, 2895, 375}, true);
    lbl_esito = label(this, layout_, {4020, 990, 1155, 375}, true);
    lbl_condizioni = label(this, layout_, {5460, 990, 2100, 375}, true);
    lbl_titlesuggest = label(this, layout_, {7920, 1500, 3780, 375}, true);
    lbl_diagsuggest = label(this, layout_, {7920, 1980, 3780, 4035}, false);
    lbl_diagsuggest->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    VScrollamelo = new QScrollBar(Qt::Vertical, this);
    VScrollamelo->setRange(0, 8);
    layout_.add(VScrollamelo, {300, 1380, 255, 4755});
    connect(VScrollamelo, &QScrollBar::valueChanged, this, [this](int v) { VScrollamelo_Change(v); });
    PIC_Contenitore = new QWidget(this);
    layout_.add(PIC_Contenitore, {600, 1380, 6975, 4755});
    PIC_Scorrevole = new QWidget(PIC_Contenitore);
    PIC_Scorrevole->setAutoFillBackground(true);
    buildRows();
    for (QObject* o : children())
        if (auto* shape = qobject_cast<DashboardShape*>(o))
            shape->lower();
}

void FRM_VEPDiagnosi::buildRows()
{
    for (int k = 0; k < DiagnosisRows; ++k) {
        const double top = 60 + RowPitch * k;
        lbl_diagtitle[k] = label(PIC_Scorrevole, rowsLayout_, {300, top + 90, 2895, 375}, true);
        cmd_diagexec[k] = new LvButton(PIC_Scorrevole);
        cmd_diagexec[k]->setPicture(svgPicture(k < GuidedTests ? QStringLiteral("question") : QStringLiteral("pump")));
        cmd_diagexec[k]->setPictureSize(26);
        rowsLayout_.add(cmd_diagexec[k], {3120, top, 915, 555});
        connect(cmd_diagexec[k], &LvButton::clicked, this, [this, k] { cmd_diagexec_Click(k); });
        PicEsito[k] = icon(PIC_Scorrevole, rowsLayout_, {4320, top, 555, 555});
        PicChiave[k] = icon(PIC_Scorrevole, rowsLayout_, {5160, top, 555, 555});
        PicMotore[k] = icon(PIC_Scorrevole, rowsLayout_, {5940, top, 555, 555});
        PicCarburante[k] = icon(PIC_Scorrevole, rowsLayout_, {6720, top, 555, 555});
    }
}

void FRM_VEPDiagnosi::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeControls();
}

void FRM_VEPDiagnosi::placeControls()
{
    layout_.apply(size());
    const double ratio = double(width()) * 15.0 / DesignWidth;
    const double ratioY = double(height()) * 15.0 / DesignHeight;
    // Sized like every other control of the page.
    const QSize panel = twipsToPixelRect(scaledRect({0, 0, 7335, 10095}, ratio, ratioY)).size();
    PIC_Scorrevole->resize(panel);
    rowsLayout_.apply(panel);
    VScrollamelo_Change(VScrollamelo->value());
}

void FRM_VEPDiagnosi::VScrollamelo_Change(int value)
{
    const int v = std::clamp(value, 0, DiagnosisRows - 1);
    const int rowTop = cmd_diagexec[size_t(v)]->y();
    const double ratioY = double(height()) * 15.0 / DesignHeight;
    // The rows begin 300 twips into the panel; the container shows them from there.
    const double ratioX = double(width()) * 15.0 / DesignWidth;
    PIC_Scorrevole->move(-int(RowsLeft / 15.0 * ratioX), int(ScrollTop / 15.0 * ratioY) - rowTop);
}

void FRM_VEPDiagnosi::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        state_.forms.MDIFrm->SelezioneScheda(Pages::StartMenu);
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void FRM_VEPDiagnosi::CaricaLingua()
{
    const ClsLingue& d = state_.language.LanguageDictionary;
    int k = d.findEntry(QStringLiteral("[Start_VEP_Diagnosis]"));
    if (k < 0)
        k = d.UboundVoci() + 1;
    const auto text = [&](int offset) { return d.currentText(k + offset); };
    lbl_iniettori->setText(text(1));
    setFittedText(lbl_status, text(2));
    setFittedText(lbl_diagtitlemain, text(3));
    setFittedText(lbl_esito, text(4));
    setFittedText(lbl_condizioni, text(5));
    setFittedText(lbl_titlesuggest, text(6));
    setFittedText(lbl_diagsuggest, QStringLiteral("- - -"));
    using namespace ConditionPicture;
    PicRef[EngineStopped].tip = text(7);
    PicRef[EngineRunning].tip = text(8);
    PicRef[NoFuel].tip = text(9);
    PicRef[Gas].tip = text(10);
    PicRef[Petrol].tip = text(11);
    PicRef[KeyOff].tip = text(12);
    PicRef[KeyOn].tip = text(13);
    for (int i = 0; i < ResultPictures; ++i)
        PicRes[size_t(i)].tip = text(14 + i);
    for (int r = 0; r < GuidedTests; ++r)
        setFittedText(lbl_diagtitle[size_t(r)], text(18 + r));
    int c = d.findEntry(QStringLiteral("[Frm_Config]"));
    if (c < 0)
        c = d.UboundVoci() + 1;
    for (int r = GuidedTests; r < DiagnosisRows; ++r)
        setFittedText(lbl_diagtitle[size_t(r)],
                      d.currentText(c + 18) + QLatin1Char(' ') + QString::number(r - GuidedTests + 1));
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

void FRM_VEPDiagnosi::showReference(QLabel* target, const Reference& reference)
{
    if (target->property("shownTip").toString() == reference.tip && target->property("shown").toBool())
        return;
    target->setPixmap(reference.picture);
    target->setToolTip(reference.tip);
    target->setProperty("shownTip", reference.tip);
    target->setProperty("shown", true);
}

void FRM_VEPDiagnosi::PredisponiDiagnosi()
{
    const DiagnosisConfig c = readDiagnosisConfig(state_.startup.config.ConfigLines, state_.diagnosis.settings);
    state_.diagnosis.settings = c.settings;
    if (!c.icons)
        return;
    for (int j = 0; j < DiagnosisRows; ++j) {
        QLabel* const targets[3] {PicChiave[size_t(j)], PicMotore[size_t(j)], PicCarburante[size_t(j)]};
        for (int f = 0; f < 3; ++f) {
            const int index = (*c.icons)[size_t(j)][size_t(f)];
            if (index < 0) {
                targets[f]->clear();
                targets[f]->setToolTip(QString());
                targets[f]->setProperty("shown", false);
            } else {
                targets[f]->setProperty("shown", false);
                showReference(targets[f], PicRef[size_t(index)]);
            }
        }
    }
}

void FRM_VEPDiagnosi::AggiornaStato()
{
    for (int r = 0; r < GuidedTests; ++r) {
        const int s = state_.session.GuidedTestStates[size_t(r)];
        if (s >= 0 && s < ResultPictures)
            showReference(PicEsito[size_t(r)], PicRes[size_t(s)]);
    }
}

void FRM_VEPDiagnosi::AggiornaRealTime()
{
    const std::array<int, 3> pictures = liveConditionPictures(readLiveConditions(state_));
    showReference(PicChiaveReal, PicRef[size_t(pictures[0])]);
    showReference(PicMotoreReal, PicRef[size_t(pictures[1])]);
    showReference(PicCarburanteReal, PicRef[size_t(pictures[2])]);
    page_.serveWizardDone();
}

void FRM_VEPDiagnosi::AggiornaIniettorame()
{
    const std::array<bool, 8> usable = page_.refreshInjectors();
    for (int k = 0; k < 8; ++k) {
        LvButton* b = cmd_diagexec[size_t(FirstInjectorRow + k)];
        if (b->isEnabled() != usable[size_t(k)])
            b->setEnabled(usable[size_t(k)]);
        const qint32 v = tableValueOr(state_.link.EcuBlocks, EcuBlockIndex::GasParameters, 16 - k);
        if (const std::optional<int> picture = injectorPicture(v))
            showReference(PicEsito[size_t(FirstInjectorRow + k)], PicRef[size_t(*picture)]);
    }
}

void FRM_VEPDiagnosi::RichiediAggiornamentoBlocco3() { page_.RichiediAggiornamentoBlocco3(); }

void FRM_VEPDiagnosi::setSuggestion(const QString& text) { setFittedText(lbl_diagsuggest, text); }

void FRM_VEPDiagnosi::applyFirmwareGate(bool newHw3Firmware)
{
    for (int r = 2; r <= 5; ++r) {
        cmd_diagexec[size_t(r)]->setEnabled(newHw3Firmware);
        QFont f = lbl_diagtitle[size_t(r)]->font();
        f.setStrikeOut(!newHw3Firmware);
        lbl_diagtitle[size_t(r)]->setFont(f);
    }
}

void FRM_VEPDiagnosi::cmd_diagexec_Click(int row)
{
    if (row < 0 || row >= DiagnosisRows)
        return;
    if (row >= GuidedTests) {
        page_.clickInjector(row);
        cmd_diagexec[size_t(row)]->setEnabled(false);
        return;
    }
    if (state_.forms.FrmWizard->refuseStart())
        return;
    const qint16 step = page_.startGuidedTest(row);
    AggiornaStato();
    StartGuidedWizard(state_, step,
                      guidedTestTitle(designTextOf(lbl_diagtitlemain), row, designTextOf(lbl_diagtitle[size_t(row)])));
}
