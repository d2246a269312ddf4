/*
 * Builds the dashboard strip from a table of design rows and keeps its labels current. Building
 * fills the public label and panel pointers, so it must come before anything that touches them,
 * the loading of the captions included. The language step stores its texts, and each refresh
 * passes them with the program state to dashboardStripView, then copies the result into the
 * labels. Most parts of that result are optional, and an absent one leaves its label as it was.
 */
#include "ui/dashboard/frm_vepdashboard.h"

#include "program/program_state.h"
#include "ui/controls/text_fit.h"
#include "ui/dashboard/dashboard_pictures.h"
#include "ui/dashboard/dashboard_shape.h"
#include "ui/startup/form_helpers.h"

#include <QLabel>
#include <QPainter>

namespace {

const QColor FormBack(221, 221, 221);
const QColor BorderGrey(153, 153, 153);
const QColor PanelFill(255, 224, 192);
const QString ComicSans = QStringLiteral("Comic Sans MS");

void setIfDifferent(QLabel& label, const QString& text)
{
    // Compared with the design text, since the shown one may be elided; against that, a long text
    // would look different at each refresh and be fitted again for nothing.
    if (designTextOf(&label) != text)
        setFittedText(&label, text);
}

void setColourIfDifferent(QLabel& label, const RgbColor& c)
{
    const QColor colour(c.r, c.g, c.b);
    QPalette palette = label.palette();
    // An unchanged colour ends here, which spares the label a new palette and the repaint that
    // follows.
    if (palette.color(QPalette::WindowText) == colour)
        return;
    palette.setColor(QPalette::WindowText, colour);
    label.setPalette(palette);
}

} // namespace

FRM_VEPDashBoard::FRM_VEPDashBoard(ProgramState& state, QWidget* parent)
    : DesignForm(TwipsSize {DesignWidth, DesignHeight}, parent), state_(state)
{
    buildDesign(*this, designLayout(), designTable());
    // Starts from the font the table gave the label, so face and size stay and only the underline
    // is added.
    QFont underlined = LABDIDA->font();
    underlined.setUnderline(true);
    LABDIDA->setFont(underlined);
    slot_.hold(state_.forms.FRM_VEPDashBoard, this);
    CaricaLingua();
}

QList<DesignRow<FRM_VEPDashBoard>> FRM_VEPDashBoard::designTable()
{
    using F = FRM_VEPDashBoard;
    using Label = DesignSlot<F, QLabel>;
    // Shapes go into no member: nothing changes them once they are built.
    const auto shapeSlot = unnamed<F, DashboardShape>();
    // A caption of the strip, or the value beside it in bold.
    const auto caption = [](const Label& s, const char* text, const TwipsRect& r, double points,
                            unsigned flags = DesignFlags::Wrap) {
        // Read as UTF-8 because some captions hold a degree sign, which takes more than one byte.
        // The see-through flag lets the panel's fill show behind the text.
        return label(s, r, points, flags | DesignFlags::SeeThrough).showing(QString::fromUtf8(text)).inFace(ComicSans);
    };
    const auto value = [&](const Label& s, const char* text, const TwipsRect& r, double points) {
        // These flags replace the default, Wrap included, so a value stays on one line.
        return caption(s, text, r, points, DesignFlags::Bold | DesignFlags::Centre);
    };
    const auto divider = [&](const char* frame, const TwipsRect& r) {
        return shape(shapeSlot, r, DashboardShape::Kind::Rectangle, std::nullopt, Qt::black, 2).in(frame);
    };

    // The border spans the whole form and has no fill, so the sky painted by the form itself stays
    // visible inside it.
    QList<DesignRow<F>> rows {shape(shapeSlot, {0, 0, DesignWidth, DesignHeight}, DashboardShape::Kind::Rectangle,
                                    std::nullopt, BorderGrey, 3)};
    // Six boxes serve seven panels, as the last two panels share the sixth box. Each box reaches
    // 60 twips beyond its panel: the first starts at 60, its panel at 120.
    for (const TwipsRect& r : {TwipsRect {60, 120, 1875, 1515}, TwipsRect {2040, 120, 1695, 1515},
                               TwipsRect {3840, 120, 1515, 1515}, TwipsRect {5460, 120, 2175, 1515},
                               TwipsRect {7740, 120, 1755, 1515}, TwipsRect {9600, 120, 2175, 1515}})
        rows << shape(shapeSlot, r, DashboardShape::Kind::RoundedRectangle, PanelFill, Qt::black, 2);
    // Panels 5 and 6 overlap and end at the same edge, 9660 + 2055 = 9780 + 1935 = 11715. The
    // refresh sets the visibility of both.
    const TwipsRect frames[7] = {{120, 180, 1755, 1395}, {2100, 180, 1575, 1395}, {3900, 180, 1395, 1395},
                                 {5520, 180, 2055, 1395}, {7800, 180, 1635, 1395}, {9660, 180, 2055, 1395},
                                 {9780, 180, 1935, 1395}};
    for (int k = 0; k < 7; ++k)
        rows << panel(slot(&F::FRM, k, "FRM"), frames[k], PanelFill);

    // Frame 0: state and speed.
    rows << caption(slot(&F::LABSXH, 4, "LABSXH"), "Stato", {0, 0, 675, 675}, 9).in("FRM_0")
         // The state words ("ENGINE RUNNING") take two lines sooner than a tiny
         // font, between the caption's end and the panel's edge.
         << caption(slot(&F::LABDXH, 4, "LABDXH"), "---", {690, 0, 1065, 675}, 9,
                    DesignFlags::Bold | DesignFlags::Centre | DesignFlags::Wrap).in("FRM_0")
         << caption(slot(&F::LABSXL, 4, "LABSXL"), "RPM", {0, 720, 675, 675}, 9).in("FRM_0")
         << value(slot(&F::LABDXL, 4, "LABDXL"), "88888", {660, 720, 1095, 675}, 11.25).in("FRM_0")
         << divider("FRM_0", {0, 690, 1755, 15});
    // Frames 1 to 4: two rows of caption and value each.
    struct Panel {
        // The index of the labels, one less than the panel's number: FRM_1 holds labels 0 and
        // FRM_4 labels 3, while FRM_0 holds labels 4.
        int index;
        // The value is a sample text, used in both rows and shown until a refresh brings a real
        // one.
        const char *frame, *top, *bottom, *value;
        // In twips within the panel. Each value starts 15 twips, one pixel, before its caption
        // ends, as with 855 and 840.
        double captionWidth, valueLeft, valueWidth, dividerWidth;
    };
    for (const Panel& p : {Panel {0, "FRM_1", "TGas (ms)", "TGas (ms)", "88,88", 855, 840, 795, 1695},
                           Panel {1, "FRM_2", "TRid (\u00b0C)", "TGas (\u00b0C)", "888", 735, 720, 675, 1635},
                           Panel {2, "FRM_3", "Press (bar)", "MAP (bar)", "8,88", 1335, 1320, 735, 2175},
                           Panel {3, "FRM_4", "Lam.#1 (V)", "Lam.#2 (V)", "88,88", 915, 900, 735, 1815}}) {
        // In FRM_3 the lower caption stops at 855 instead of 1335, because the extra value LABDXL
        // 8 takes the space from 780 to 1395 in that row.
        const double bottomCaptionWidth = p.index == 2 ? 855 : p.captionWidth;
        rows << caption(slot(&F::LABSXH, p.index, "LABSXH"), p.top, {0, 0, p.captionWidth, 675}, 8.25).in(p.frame)
             << value(slot(&F::LABDXH, p.index, "LABDXH"), p.value, {p.valueLeft, 0, p.valueWidth, 675}, 11.25)
                    .in(p.frame)
             << caption(slot(&F::LABSXL, p.index, "LABSXL"), p.bottom, {0, 720, bottomCaptionWidth, 675}, 8.25)
                    .in(p.frame)
             << value(slot(&F::LABDXL, p.index, "LABDXL"), p.value, {p.valueLeft, 720, p.valueWidth, 675}, 11.25)
                    .in(p.frame)
             << divider(p.frame, {0, 690, p.dividerWidth, 15});
    }
    rows << value(slot(&F::LABDXL, 8, "LABDXL"), "(100%)", {780, 780, 615, 615}, 9).in("FRM_3");
    // Frame 5: fuel trims of both banks.
    const unsigned centred = DesignFlags::Wrap | DesignFlags::Centre;
    // Each bank has a row with two values, index 5 in the left column and index 6 in the right.
    // These four labels are the ones a refresh may recolour.
    rows << caption(slot(&F::LABSXH, 5, "LABSXH"), "Bank #1(%)", {0, 0, 915, 675}, 8.25, centred).in("FRM_5")
         << value(slot(&F::LABDXH, 5, "LABDXH"), "0", {900, 0, 615, 675}, 9).in("FRM_5")
         << value(slot(&F::LABDXH, 6, "LABDXH"), "10", {1500, 0, 615, 675}, 9).in("FRM_5")
         << caption(slot(&F::LABSXL, 5, "LABSXL"), "Bank #2(%)", {0, 780, 915, 615}, 8.25, centred).in("FRM_5")
         << value(slot(&F::LABDXL, 5, "LABDXL"), "-2,3", {900, 780, 615, 615}, 9).in("FRM_5")
         << value(slot(&F::LABDXL, 6, "LABDXL"), "4,2", {1500, 780, 615, 615}, 9).in("FRM_5")
         // Ends at the panel's edge: beyond it a longer text would be cut. One
         // line, which the divider leads into; a second would straddle it.
         << caption(slot(&F::LABDIDA, "LABDIDA"), "Veloce% / Lento%", {720, 510, 1335, 315}, 6.75,
                    DesignFlags::Centre)
                .in("FRM_5")
         << divider("FRM_5", {0, 660, 735, 15});
    // Frame 6: instant corrections.
    rows << caption(slot(&F::LABSXH, 6, "LABSXH"), "Instant Adapt Corr", {0, 0, 1215, 615}, 8.25).in("FRM_6")
         << value(slot(&F::LABDXH, 7, "LABDXH"), "128", {1260, 0, 675, 675}, 9.75).in("FRM_6")
         << caption(slot(&F::LABSXL, 6, "LABSXL"), "Instant MAP Corr", {0, 720, 1215, 615}, 8.25).in("FRM_6")
         << value(slot(&F::LABDXL, 7, "LABDXL"), "131", {1260, 720, 675, 675}, 9.75).in("FRM_6")
         << divider("FRM_6", {0, 690, 1755, 15});
    return rows;
}

void FRM_VEPDashBoard::CaricaLingua()
{
    // Kept in the member because each refresh needs the same texts again.
    texts_ = dashboardStripTexts(state_.language.LanguageDictionary);
    for (int k = 0; k < 7; ++k) {
        if (k == 3)
            continue; // the lambda captions come from their base texts below
        LABSXH[k]->setText(texts_.LABSXH[k]);
        LABSXL[k]->setText(texts_.LABSXL[k]);
    }
    // Puts the plain captions back; a later refresh may replace them with the ones the view
    // returns.
    LABSXH[3]->setText(texts_.Lambda1Tag);
    LABSXL[3]->setText(texts_.Lambda2Tag);
    LABDIDA->setText(texts_.LABDIDA);
    // Applied last, when the labels already carry their new captions.
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

QString FRM_VEPDashBoard::LABSXL_Caption(int index) const
{
    // Indexes 0 to 6 give the whole caption, even where the label shows it elided; others, such as
    // -1 or 7, give an empty string.
    return index >= 0 && index < static_cast<int>(LABSXL.size()) ? designTextOf(LABSXL[index]) : QString();
}

void FRM_VEPDashBoard::VisulizzaBarraVariabili()
{
    // The two lambda captions go in as they stand now, and the view may hand back new ones, which
    // are set further down.
    const StripView v = dashboardStripView(state_, texts_, {designTextOf(LABSXH[3]), designTextOf(LABSXL[3])});
    const auto setVisible = [](QWidget* w, bool visible) {
        // Asks whether the widget would show if its parent did. Plain isVisible is false for
        // everything in a hidden strip, so it could not tell a widget hidden on purpose from one
        // whose parent is hidden.
        if (w->isVisibleTo(w->parentWidget()) != visible)
            w->setVisible(visible);
    };
    setVisible(FRM[5], v.frame5Visible);
    setVisible(FRM[6], v.frame6Visible);
    // Caption 6 and value 7 form the lower row of FRM_6. Their numbers differ because value 6
    // already belongs to the second bank in FRM_5.
    setVisible(LABSXL[6], v.mapCorrectionRowVisible);
    setVisible(LABDXL[7], v.mapCorrectionRowVisible);
    // The upper and lower values need a loop each, as the arrays differ in length: 8 and 9 labels.
    for (int k = 0; k < static_cast<int>(LABDXH.size()); ++k)
        if (v.LABDXH[k])
            setIfDifferent(*LABDXH[k], *v.LABDXH[k]);
    for (int k = 0; k < static_cast<int>(LABDXL.size()); ++k)
        if (v.LABDXL[k])
            setIfDifferent(*LABDXL[k], *v.LABDXL[k]);
    const std::pair<QLabel*, std::optional<RgbColor>> colours[] = {
        {LABDXH[5], v.colourDXH5}, {LABDXH[6], v.colourDXH6}, {LABDXL[5], v.colourDXL5}, {LABDXL[6], v.colourDXL6}};
    // A label without a colour in this view keeps the one it was last given.
    for (const auto& [label, colour] : colours)
        if (colour)
            setColourIfDifferent(*label, *colour);
    if (v.captionSXH3)
        setIfDifferent(*LABSXH[3], *v.captionSXH3);
    if (v.captionSXL3)
        setIfDifferent(*LABSXL[3], *v.captionSXL3);
    // The state word is not optional and is set after the loops, so it decides what label 4 shows
    // even if the view also gave a text for it.
    setIfDifferent(*LABDXH[4], v.stateWord);
}

void FRM_VEPDashBoard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The fill goes first, so the grey shows wherever the sky picture is transparent or does not
    // reach.
    painter.fillRect(rect(), FormBack);
    painter.drawPixmap(QPoint(0, 0), stripBackgroundPicture());
}
