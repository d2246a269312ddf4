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
    if (designTextOf(&label) != text)
        setFittedText(&label, text);
}

void setColourIfDifferent(QLabel& label, const RgbColor& c)
{
    const QColor colour(c.r, c.g, c.b);
    QPalette palette = label.palette();
    if (palette.color(QPalette::WindowText) == colour)
        return;
    palette.setColor(QPalette::WindowText, colour);
    label.setPalette(palette);
}

} // namespace

FRM_VEPDashBoard::FRM_VEPDashBoard(ProgramState& state, QWidget* parent)
    : QWidget(parent), state_(state), layout_(TwipsSize {DesignWidth, DesignHeight})
{
    resize(DesignWidth / 15, DesignHeight / 15);
    auto* border = new DashboardShape(DashboardShape::Kind::Rectangle, this);
    border->setOutline(BorderGrey, 3);
    border->setGeometry(twipsToPixelRect({0, 0, DesignWidth, DesignHeight}));
    layout_.add(border, {0, 0, DesignWidth, DesignHeight});
    buildPanels();
    state_.forms.FRM_VEPDashBoard = this;
    CaricaLingua();
}

FRM_VEPDashBoard::~FRM_VEPDashBoard()
{
    static FRM_VEPDashBoardOps idle;
    if (state_.forms.FRM_VEPDashBoard == this)
        state_.forms.FRM_VEPDashBoard = &idle;
}

QLabel* FRM_VEPDashBoard::addLabel(QWidget* frame, const QString& text, const TwipsRect& place, double points,
                                   bool value, Qt::Alignment align)
{
    auto* label = new QLabel(text, frame);
    QFont font(ComicSans);
    font.setPointSizeF(points);
    font.setBold(value);
    label->setFont(font);
    label->setAlignment(value ? Qt::AlignCenter : align);
    label->setWordWrap(!value);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setGeometry(twipsToPixelRect(place));
    layout_.add(label, place, points);
    return label;
}

void FRM_VEPDashBoard::addPanelBackground(const TwipsRect& place)
{
    auto* shape = new DashboardShape(DashboardShape::Kind::RoundedRectangle, this);
    shape->setFill(PanelFill);
    shape->setOutline(Qt::black, 2);
    shape->setGeometry(twipsToPixelRect(place));
    layout_.add(shape, place);
}

void FRM_VEPDashBoard::addDivider(QWidget* frame, const TwipsRect& place)
{
    auto* line = new DashboardShape(DashboardShape::Kind::Rectangle, frame);
    line->setOutline(Qt::black, 2);
    line->setGeometry(twipsToPixelRect(place));
    layout_.add(line, place);
}

void FRM_VEPDashBoard::buildPanels()
{
    for (const TwipsRect& r : {TwipsRect {60, 120, 1875, 1515}, TwipsRect {2040, 120, 1695, 1515},
                               TwipsRect {3840, 120, 1515, 1515}, TwipsRect {5460, 120, 2175, 1515},
                               TwipsRect {7740, 120, 1755, 1515}, TwipsRect {9600, 120, 2175, 1515}})
        addPanelBackground(r);

    const TwipsRect frames[7] = {{120, 180, 1755, 1395}, {2100, 180, 1575, 1395}, {3900, 180, 1395, 1395},
                                 {5520, 180, 2055, 1395}, {7800, 180, 1635, 1395}, {9660, 180, 2055, 1395},
                                 {9780, 180, 1935, 1395}};
    for (int k = 0; k < 7; ++k) {
        auto* frame = new QWidget(this);
        frame->setAutoFillBackground(true);
        QPalette palette = frame->palette();
        palette.setColor(QPalette::Window, PanelFill);
        frame->setPalette(palette);
        frame->setGeometry(twipsToPixelRect(frames[k]));
        layout_.add(frame, frames[k]);
        FRM[k] = frame;
    }

    // Frame 0: state and speed.
    LABSXH[4] = addLabel(FRM[0], QStringLiteral("Stato"), {0, 0, 675, 675}, 9, false);
    // The state words ("ENGINE RUNNING") take two lines sooner than a tiny
    // font, between the caption's end and the panel's edge.
    LABDXH[4] = addLabel(FRM[0], QStringLiteral("---"), {690, 0, 1065, 675}, 9, true);
    LABDXH[4]->setWordWrap(true);
    LABSXL[4] = addLabel(FRM[0], QStringLiteral("RPM"), {0, 720, 675, 675}, 9, false);
    LABDXL[4] = addLabel(FRM[0], QStringLiteral("88888"), {660, 720, 1095, 675}, 11.25, true);
    addDivider(FRM[0], {0, 690, 1755, 15});
    // Frames 1 to 4: two rows of caption and value each.
    struct Panel {
        int frame, index;
        const char *top, *bottom, *value;
        double captionWidth, valueLeft, valueWidth, dividerWidth;
    };
    for (const Panel& p : {Panel {1, 0, "TGas (ms)", "TGas (ms)", "88,88", 855, 840, 795, 1695},
                           Panel {2, 1, "TRid (\u00b0C)", "TGas (\u00b0C)", "888", 735, 720, 675, 1635},
                           Panel {3, 2, "Press (bar)", "MAP (bar)", "8,88", 1335, 1320, 735, 2175},
                           Panel {4, 3, "Lam.#1 (V)", "Lam.#2 (V)", "88,88", 915, 900, 735, 1815}}) {
        QWidget* f = FRM[p.frame];
        LABSXH[p.index] = addLabel(f, QString::fromUtf8(p.top), {0, 0, p.captionWidth, 675}, 8.25, false);
        LABDXH[p.index] = addLabel(f, QString::fromUtf8(p.value), {p.valueLeft, 0, p.valueWidth, 675}, 11.25, true);
        const double bottomCaptionWidth = p.index == 2 ? 855 : p.captionWidth;
        LABSXL[p.index] = addLabel(f, QString::fromUtf8(p.bottom), {0, 720, bottomCaptionWidth, 675}, 8.25, false);
        LABDXL[p.index] = addLabel(f, QString::fromUtf8(p.value), {p.valueLeft, 720, p.valueWidth, 675}, 11.25, true);
        addDivider(f, {0, 690, p.dividerWidth, 15});
    }
    LABDXL[8] = addLabel(FRM[3], QStringLiteral("(100%)"), {780, 780, 615, 615}, 9, true);
    // Frame 5: fuel trims of both banks.
    const Qt::Alignment centred = Qt::AlignCenter;
    LABSXH[5] = addLabel(FRM[5], QStringLiteral("Bank #1(%)"), {0, 0, 915, 675}, 8.25, false, centred);
    LABDXH[5] = addLabel(FRM[5], QStringLiteral("0"), {900, 0, 615, 675}, 9, true);
    LABDXH[6] = addLabel(FRM[5], QStringLiteral("10"), {1500, 0, 615, 675}, 9, true);
    LABSXL[5] = addLabel(FRM[5], QStringLiteral("Bank #2(%)"), {0, 780, 915, 615}, 8.25, false, centred);
    LABDXL[5] = addLabel(FRM[5], QStringLiteral("-2,3"), {900, 780, 615, 615}, 9, true);
    LABDXL[6] = addLabel(FRM[5], QStringLiteral("4,2"), {1500, 780, 615, 615}, 9, true);
    // Ends at the panel's edge: beyond it a longer text would be cut.
    LABDIDA = addLabel(FRM[5], QStringLiteral("Veloce% / Lento%"), {720, 510, 1335, 315}, 6.75, false, centred);
    QFont underlined = LABDIDA->font();
    underlined.setUnderline(true);
    LABDIDA->setFont(underlined);
    addDivider(FRM[5], {0, 660, 735, 15});
    // Frame 6: instant corrections.
    LABSXH[6] = addLabel(FRM[6], QStringLiteral("Instant Adapt Corr"), {0, 0, 1215, 615}, 8.25, false);
    LABDXH[7] = addLabel(FRM[6], QStringLiteral("128"), {1260, 0, 675, 675}, 9.75, true);
    LABSXL[6] = addLabel(FRM[6], QStringLiteral("Instant MAP Corr"), {0, 720, 1215, 615}, 8.25, false);
    LABDXL[7] = addLabel(FRM[6], QStringLiteral("131"), {1260, 720, 675, 675}, 9.75, true);
    addDivider(FRM[6], {0, 690, 1755, 15});
}

void FRM_VEPDashBoard::CaricaLingua()
{
    texts_ = dashboardStripTexts(state_.language.LanguageDictionary);
    for (int k = 0; k < 7; ++k) {
        if (k == 3)
            continue; // the lambda captions come from their base texts below
        LABSXH[k]->setText(texts_.LABSXH[k]);
        LABSXL[k]->setText(texts_.LABSXL[k]);
    }
    LABSXH[3]->setText(texts_.Lambda1Tag);
    LABSXL[3]->setText(texts_.Lambda2Tag);
    LABDIDA->setText(texts_.LABDIDA);
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

QString FRM_VEPDashBoard::LABSXL_Caption(int index) const
{
    return index >= 0 && index < static_cast<int>(LABSXL.size()) ? designTextOf(LABSXL[index]) : QString();
}

void FRM_VEPDashBoard::VisulizzaBarraVariabili()
{
    const StripView v = dashboardStripView(state_, texts_, {designTextOf(LABSXH[3]), designTextOf(LABSXL[3])});
    const auto setVisible = [](QWidget* w, bool visible) {
        if (w->isVisibleTo(w->parentWidget()) != visible)
            w->setVisible(visible);
    };
    setVisible(FRM[5], v.frame5Visible);
    setVisible(FRM[6], v.frame6Visible);
    setVisible(LABSXL[6], v.mapCorrectionRowVisible);
    setVisible(LABDXL[7], v.mapCorrectionRowVisible);
    for (int k = 0; k < static_cast<int>(LABDXH.size()); ++k)
        if (v.LABDXH[k])
            setIfDifferent(*LABDXH[k], *v.LABDXH[k]);
    for (int k = 0; k < static_cast<int>(LABDXL.size()); ++k)
        if (v.LABDXL[k])
            setIfDifferent(*LABDXL[k], *v.LABDXL[k]);
    const std::pair<QLabel*, std::optional<RgbColor>> colours[] = {
        {LABDXH[5], v.colourDXH5}, {LABDXH[6], v.colourDXH6}, {LABDXL[5], v.colourDXL5}, {LABDXL[6], v.colourDXL6}};
    for (const auto& [label, colour] : colours)
        if (colour)
            setColourIfDifferent(*label, *colour);
    if (v.captionSXH3)
        setIfDifferent(*LABSXH[3], *v.captionSXH3);
    if (v.captionSXL3)
        setIfDifferent(*LABSXL[3], *v.captionSXL3);
    setIfDifferent(*LABDXH[4], v.stateWord);
}

void FRM_VEPDashBoard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layout_.apply(size());
}

void FRM_VEPDashBoard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), FormBack);
    painter.drawPixmap(QPoint(0, 0), stripBackgroundPicture());
}
