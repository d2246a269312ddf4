/*
 * Builds a diagnosis page from two design tables, one for the fixed controls and one for the test
 * rows on a scrolling panel, and keeps its pictures in step with the program state. Refresh calls
 * read ProgramState or ask page_, then pass their pictures through showReference, which skips a
 * label that already shows the right one. A click on a row goes the other way: page_ starts the
 * test, and a guided row opens the wizard as well. Language texts have to be loaded before the
 * condition icons are drawn, because the icons take their tooltips from them.
 */
#include "ui/diagnosis/frm_vepdiagnosi.h"

#include "pages/diagnosis/wizard.h"
#include "lang/cls_lingue.h"
#include "shell/page_table.h"
#include "program/program_state.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/text_fit.h"
#include "ui/dashboard/dashboard_shape.h"
#include "ui/startup/form_helpers.h"
#include "forms/frm_wizard_ops.h"
#include "forms/mdi_frm_ops.h"
#include "ui/pictures/svg_picture.h"
#include "ui/controls/plain_text.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

namespace {

// These are twips, the unit of the design tables, 15 to a pixel at design size. A pitch of 720
// therefore puts neighbouring rows 48 pixels apart.
constexpr int RowPitch = 720;
constexpr int ScrollTop = 105;
constexpr int RowsLeft = 300;

}

FRM_VEPDiagnosi::FRM_VEPDiagnosi(ProgramState& state, QWidget* parent)
    : DesignForm(TwipsSize {DesignWidth, DesignHeight}, parent), state_(state), page_(state)
{
    setObjectName(QStringLiteral("FRM_VEPDiagnosi"));
    setFocusPolicy(Qt::StrongFocus);
    setBackground(QColor(221, 221, 221));
    // The tooltip stays empty here; CaricaLingua fills it in.
    const auto art = [](const char* name) { return Reference {svgPicture(QLatin1String(name)), {}}; };
    // The order has to match the ConditionPicture indexes, by which CaricaLingua assigns the
    // tooltips.
    PicRef = {art("key_struck"), art("key"), art("piston_struck"), art("piston"),
              art("pump_struck"), art("pump"), art("flame")};
    PicRes = {art("tick"), art("cross"), art("question"), art("gears")};
    // Every control has its place once the page is first laid out.
    buildDesign(*this, designLayout(), designTable(), {nullptr, false});
    // The test rows scroll inside their container, on a panel of their own.
    PIC_Scorrevole = new QWidget(PIC_Contenitore);
    PIC_Scorrevole->setAutoFillBackground(true);
    // The rows get a layout of their own, so they scale with the panel and not with the form. The
    // container must already exist, as it is the panel's parent.
    buildDesign(*this, rowsLayout_, rowsTable(), {PIC_Scorrevole, false});
    finishControls();
    slot_.hold(state_.forms.FRM_VEPDiagnosi, this);

    // The order matters: PredisponiDiagnosi copies tooltips out of PicRef, which CaricaLingua has
    // to fill first.
    CaricaLingua();
    PredisponiDiagnosi();
    placeControls();
}

namespace {

using F = FRM_VEPDiagnosi;
using Row = DesignRow<F>;

// Passing flags replaces the default bold instead of adding to it, so the suggestion text passes 0
// to get a plain face.
Row caption(const DesignSlot<F, QLabel>& slot, const TwipsRect& rect, unsigned flags = DesignFlags::Bold)
{
    return label(slot, rect, 9.75, DesignFlags::Centre | DesignFlags::Wrap | flags)
        .inFace(QStringLiteral("Comic Sans MS"));
}

// A picture scaled to its box.
Row icon(const DesignSlot<F, QLabel>& slot, const TwipsRect& rect) { return control<QLabel>(slot, rect); }

} // namespace

QList<Row> FRM_VEPDiagnosi::designTable()
{
    const auto noShape = unnamed<F, DashboardShape>();
    using K = DashboardShape::Kind;
    return {
        shape(noShape, {0, 0, 12000, 7000}, K::Rectangle, std::nullopt, QColor(153, 153, 153), 3),
        shape(noShape, {7200, 120, 4620, 795}, K::RoundedRectangle, QColor(199, 213, 250), Qt::black, 2),
        shape(noShape, {7800, 1380, 4020, 4755}, K::RoundedRectangle, Qt::white, Qt::black, 2),
        edit(slot(&F::lbl_iniettori, "lbl_iniettori"), {300, 270, 4500, 375})
            .inFace(QStringLiteral("Comic Sans MS"))
            .flagged(DesignFlags::Bold),
        button(slot(&F::CmdSwtchRitardo, "CmdSwtchRitardo"), {4920, 180, 915, 555}, LvButton::Mode::Command, 28)
            .onClick([](F& form) { form.state_.forms.MDIFrm->SelezioneScheda(Pages::InjectorPopUp); }),
        caption(slot(&F::lbl_status, "lbl_status"), {7320, 300, 1620, 375}),
        icon(slot(&F::PicChiaveReal, "PicChiaveReal"), {9060, 210, 555, 555}),
        icon(slot(&F::PicMotoreReal, "PicMotoreReal"), {9960, 210, 555, 555}),
        icon(slot(&F::PicCarburanteReal, "PicCarburanteReal"), {10860, 210, 555, 555}),
        caption(slot(&F::lbl_diagtitlemain, "lbl_diagtitlemain"), {900, 990, 2895, 375}),
        caption(slot(&F::lbl_esito, "lbl_esito"), {4020, 990, 1155, 375}),
        caption(slot(&F::lbl_condizioni, "lbl_condizioni"), {5460, 990, 2100, 375}),
        caption(slot(&F::lbl_titlesuggest, "lbl_titlesuggest"), {7920, 1500, 3780, 375}),
        caption(slot(&F::lbl_diagsuggest, "lbl_diagsuggest"), {7920, 1980, 3780, 4035}, 0)
            .aligned(Qt::AlignTop | Qt::AlignHCenter),
        scrollBar(slot(&F::VScrollamelo, "VScrollamelo"), {300, 1380, 255, 4755}, Qt::Vertical)
            .onChange([](F& form) { form.VScrollamelo_Change(form.VScrollamelo->value()); }),
        panel(slot(&F::PIC_Contenitore, "PIC_Contenitore"), {600, 1380, 6975, 4755}, std::nullopt),
    };
}

// One row a test, on the scrolling panel.
QList<Row> FRM_VEPDiagnosi::rowsTable()
{
    QList<Row> rows;
    for (int k = 0; k < DiagnosisRows; ++k) {
        // Row 13, the last of fourteen, starts at 60 + 720 * 13 = 9420 and its button ends at
        // 9975, inside the panel height of 10095.
        const double top = 60 + RowPitch * k;
        // The click handler captures k by value, so each button keeps its own row number after the
        // loop has moved on.
        rows << caption(slot(&F::lbl_diagtitle, k, "lbl_diagtitle"), {300, top + 90, 2895, 375})
             << button(slot(&F::cmd_diagexec, k, "cmd_diagexec"), {3120, top, 915, 555}, LvButton::Mode::Command, 26)
                    .onClick([k](F& form) { form.cmd_diagexec_Click(k); })
             << icon(slot(&F::PicEsito, k, "PicEsito"), {4320, top, 555, 555})
             << icon(slot(&F::PicChiave, k, "PicChiave"), {5160, top, 555, 555})
             << icon(slot(&F::PicMotore, k, "PicMotore"), {5940, top, 555, 555})
             << icon(slot(&F::PicCarburante, k, "PicCarburante"), {6720, top, 555, 555});
    }
    return rows;
}

// What the rows cannot say: the pictures, the locked injector line, the
// scroll range, and the frames drawn behind everything.
void FRM_VEPDiagnosi::finishControls()
{
    lbl_iniettori->setReadOnly(true);
    lbl_iniettori->setFrame(false);
    lbl_iniettori->setAlignment(Qt::AlignCenter);
    CmdSwtchRitardo->setPicture(svgPicture(QStringLiteral("gears")));
    // The scroll value is the row shown at the top. At 8, rows 8 to 13 remain and take about 6 *
    // 720 = 4320 twips, which fits the container height of 4755, so no higher value is needed.
    VScrollamelo->setRange(0, 8);
    for (int k = 0; k < DiagnosisRows; ++k)
        cmd_diagexec[size_t(k)]->setPicture(svgPicture(k < GuidedTests ? QStringLiteral("question") : QStringLiteral("pump")));
    for (QLabel* picture : {PicChiaveReal, PicMotoreReal, PicCarburanteReal})
        picture->setScaledContents(true);
    for (const auto* row : {&PicEsito, &PicChiave, &PicMotore, &PicCarburante}) {
        for (QLabel* picture : *row)
            picture->setScaledContents(true);
    }
    for (QObject* o : children())
        if (auto* shape = qobject_cast<DashboardShape*>(o))
            shape->lower();
}

void FRM_VEPDiagnosi::afterPlacing()
{
    // Scale against the design size: a form 800 pixels wide gives 800 * 15 / 12000 = 1.0. Width
    // and height scale independently.
    const double ratio = double(width()) * 15.0 / DesignWidth;
    const double ratioY = double(height()) * 15.0 / DesignHeight;
    // Sized like every other control of the page.
    const QSize panel = twipsToPixelRect(scaledRect({0, 0, 7335, 10095}, ratio, ratioY)).size();
    PIC_Scorrevole->resize(panel);
    // The rows must be placed before the scroll position is restored, because VScrollamelo_Change
    // reads the new y of a button.
    rowsLayout_.apply(panel);
    VScrollamelo_Change(VScrollamelo->value());
}

// Scrolls by moving the whole panel so that the button of row value lands just below the
// container's top edge. At scale 1, row 3 has its button at 2220 / 15 = 148 pixels; the panel
// moves to y = 7 - 148 = -141, which leaves the button 7 pixels down.
void FRM_VEPDiagnosi::VScrollamelo_Change(int value)
{
    // The clamp keeps the array index valid for callers other than the scroll bar.
    const int v = std::clamp(value, 0, DiagnosisRows - 1);
    const int rowTop = cmd_diagexec[size_t(v)]->y();
    const double ratioY = double(height()) * 15.0 / DesignHeight;
    // The rows begin 300 twips into the panel; the container shows them from there.
    const double ratioX = double(width()) * 15.0 / DesignWidth;
    PIC_Scorrevole->move(-int(RowsLeft / 15.0 * ratioX), int(ScrollTop / 15.0 * ratioY) - rowTop);
}

void FRM_VEPDiagnosi::keyReleaseEvent(QKeyEvent* event)
{
    // Escape is consumed here and does not reach the base handler.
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
    // Without the section, the base moves past UboundVoci. Left at -1, it would make offset 1 read
    // the dictionary's first entry.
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
    // Offsets 7 to 13 follow the section's order, which differs from the picture order, hence the
    // named indexes.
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
    // Injector rows share one caption with a number that starts at 1, so the first row after the
    // guided tests ends in " 1".
    for (int r = GuidedTests; r < DiagnosisRows; ++r)
        setFittedText(lbl_diagtitle[size_t(r)],
                      d.currentText(c + 18) + QLatin1Char(' ') + QString::number(r - GuidedTests + 1));
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

// Draws a picture only when it differs from the one on the label, which keeps frequent refreshes
// cheap. The comparison uses the tooltip alone, so pictures that can appear on the same label need
// different tooltips.
void FRM_VEPDiagnosi::showReference(QLabel* target, const Reference& reference)
{
    // The "shown" flag covers empty tooltips: a fresh label has no "shownTip", which reads as an
    // empty string and would otherwise count as already drawn.
    if (target->property("shownTip").toString() == reference.tip && target->property("shown").toBool())
        return;
    target->setPixmap(reference.picture);
    setPlainToolTip(*target, reference.tip);
    target->setProperty("shownTip", reference.tip);
    target->setProperty("shown", true);
}

void FRM_VEPDiagnosi::PredisponiDiagnosi()
{
    const DiagnosisConfig c = readDiagnosisConfig(state_.startup.config.ConfigLines, state_.diagnosis.settings);
    // The settings are stored even when the configuration has no icons; in that case the icons on
    // the page stay as they are.
    state_.diagnosis.settings = c.settings;
    if (!c.icons)
        return;
    for (int j = 0; j < DiagnosisRows; ++j) {
        QLabel* const targets[3] {PicChiave[size_t(j)], PicMotore[size_t(j)], PicCarburante[size_t(j)]};
        for (int f = 0; f < 3; ++f) {
            // Columns are key, engine and fuel, in the order of targets. A negative index means
            // the test has no condition to show there.
            const int index = (*c.icons)[size_t(j)][size_t(f)];
            if (index < 0) {
                targets[f]->clear();
                targets[f]->setToolTip(QString());
                targets[f]->setProperty("shown", false);
            } else {
                // Dropping the flag forces a redraw even if the tooltip is unchanged.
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
        // The state is an index into PicRes, so 0 shows the tick and 1 the cross. A state outside
        // the range leaves the previous picture in place.
        if (s >= 0 && s < ResultPictures)
            showReference(PicEsito[size_t(r)], PicRes[size_t(s)]);
    }
}

void FRM_VEPDiagnosi::drawLiveConditions()
{
    const std::array<int, 3> pictures = liveConditionPictures(readLiveConditions(state_));
    showReference(PicChiaveReal, PicRef[size_t(pictures[0])]);
    showReference(PicMotoreReal, PicRef[size_t(pictures[1])]);
    showReference(PicCarburanteReal, PicRef[size_t(pictures[2])]);
}

void FRM_VEPDiagnosi::AggiornaRealTime()
{
    drawLiveConditions();
    page_.serveWizardDone(shownFrom());
}

void FRM_VEPDiagnosi::showConnection()
{
    drawLiveConditions();
    // Draws from usableInjectors, whereas AggiornaIniettorame draws from the result of
    // refreshInjectors.
    drawInjectors(page_.usableInjectors());
}

void FRM_VEPDiagnosi::AggiornaIniettorame() { drawInjectors(page_.refreshInjectors()); }

void FRM_VEPDiagnosi::drawInjectors(const std::array<bool, 8>& usable)
{
    for (int k = 0; k < 8; ++k) {
        LvButton* b = cmd_diagexec[size_t(FirstInjectorRow + k)];
        if (b->isEnabled() != usable[size_t(k)])
            b->setEnabled(usable[size_t(k)]);
        // The values run backwards through the block: injector 0 reads index 16 and injector 7
        // reads index 9.
        const qint32 v = tableValueOr(state_.link.EcuBlocks, EcuBlockIndex::GasParameters, 16 - k);
        // A value without a picture leaves the old one standing. The index refers to PicRef, not
        // to PicRes as in the guided rows.
        if (const std::optional<int> picture = injectorPicture(v))
            showReference(PicEsito[size_t(FirstInjectorRow + k)], PicRef[size_t(*picture)]);
    }
    drawnFrom(state_.link.Connected);
}

void FRM_VEPDiagnosi::RichiediAggiornamentoBlocco3() { page_.RichiediAggiornamentoBlocco3(shownFrom()); }

void FRM_VEPDiagnosi::setSuggestion(const QString& text) { setFittedText(lbl_diagsuggest, text); }

void FRM_VEPDiagnosi::applyFirmwareGate(bool newHw3Firmware)
{
    // Only the last four guided tests depend on the firmware; rows 0 and 1 keep their state.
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
    // Rows from GuidedTests on are injector tests, which do not open the wizard and have their own
    // refusal check.
    if (row >= GuidedTests) {
        if (state_.forms.FrmWizard->refuseWhileSearching())
            return;
        page_.clickInjector(row, shownFrom());
        // The button stays disabled until drawInjectors finds the injector usable again.
        cmd_diagexec[size_t(row)]->setEnabled(false);
        return;
    }
    if (state_.forms.FrmWizard->refuseStart())
        return;
    const qint16 step = page_.startGuidedTest(row);
    // Redraws the result pictures after startGuidedTest, before the wizard opens.
    AggiornaStato();
    StartGuidedWizard(state_, step,
                      guidedTestTitle(designTextOf(lbl_diagtitlemain), row, designTextOf(lbl_diagtitle[size_t(row)])));
}
