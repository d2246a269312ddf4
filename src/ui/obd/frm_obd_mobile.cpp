#include "ui/obd/frm_obd_mobile.h"

#include "link/ecu_block.h"
#include "link/operating_point.h"
#include "pages/obd/tables_read_schedule.h"
#include "program/program_state.h"
#include "ui/controls/text_fit.h"
#include "ui/startup/form_helpers.h"
#include "forms/frm_obd_ops.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>

namespace {

constexpr int DesignWidth = 6150;
constexpr int DesignHeight = 4935;
constexpr int BandPitch = 240;
constexpr int BandTop = 60;
constexpr int BandHeight = 255;
constexpr int MaxCorrectionField = 49;
constexpr std::array<int, 3> GroupLeft {660, 2220, 3780};
constexpr int GroupWidth = 1155;
constexpr int BarInset = 180;
constexpr int BarWidth = 780;
constexpr int LabelColumnOffset = 1140;
constexpr int CentreOffset = 570;
constexpr int TitlesEntry = 1;
constexpr int LoadTitleEntry = 30;
const QColor Panel(0xE0, 0xE0, 0xE0);

QRect tw(int left, int top, int width, int height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

QString rgb(const QColor& c) { return c.name(QColor::HexRgb); }

QFrame* shape(QWidget* parent, const QString& name, const QRect& place, const QString& style)
{
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setGeometry(place);
    f->setStyleSheet(style);
    return f;
}

QLabel* title(QWidget* parent, const QString& name, const QRect& place, double points)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setGeometry(place);
    l->setAlignment(Qt::AlignCenter);
    l->setAttribute(Qt::WA_TranslucentBackground);
    QFont f(QStringLiteral("Comic Sans MS"));
    f.setPointSizeF(points);
    f.setBold(true);
    l->setFont(f);
    return l;
}

// Style sheets cost a re-polish; most ticks change nothing.
void applyStyle(QWidget* w, const QString& style)
{
    if (w->styleSheet() != style)
        w->setStyleSheet(style);
}

void setFrameBorder(QFrame* frame, const QColor& colour, int widthPixels)
{
    applyStyle(frame, QStringLiteral("border: %1px solid %2; background: transparent;")
                             .arg(widthPixels)
                             .arg(rgb(colour)));
}

QColor toColor(RgbColor c) { return QColor(c.r, c.g, c.b); }

} // namespace

Frm_OBD_Mobile::Frm_OBD_Mobile(ProgramState& state, QWidget* mainWindow)
    : QWidget(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), state_(state),
      mainWindow_(mainWindow)
{
    setObjectName(QStringLiteral("Frm_OBD_Mobile"));
    setFixedSize(twipsToPixels(DesignWidth), twipsToPixels(DesignHeight));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Panel);
    setPalette(pal);

    shape(this, QStringLiteral("SHP2"), tw(120, 60, 5895, 4515),
          QStringLiteral("border: 2px solid #808080; border-radius: 8px; background: #f4f4f4;"));
    loadTitle_ = title(this, QStringLiteral("LBL_LOAD"), tw(480, 60, 675, 255), 9);
    corrections_ = title(this, QStringLiteral("LBL_Corrections"), tw(1140, 60, 4035, 255), 9);
    rpmL_ = title(this, QStringLiteral("LblRpmL"), tw(2520, 4320, 1215, 255), 8.25);
    rpmH_ = title(this, QStringLiteral("LblRpmH"), tw(4140, 4320, 1215, 255), 8.25);

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("FRM4"));
    frame->setGeometry(tw(360, 420, 5415, 3855));
    frame->setStyleSheet(QStringLiteral("QFrame#FRM4 { background: white; }"));
    shape(frame, QStringLiteral("IMG_Gradiente"), tw(15, 60, 135, 3615),
          QStringLiteral("border: 1px solid black; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                         "stop:0 #ff0000, stop:0.5 #ffff00, stop:1 #00ff00);"));
    cursor_ = shape(frame, QStringLiteral("IMG_Cursor"), tw(180, 720, 435, 255),
                    QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #ffffff, "
                                   "stop:1 #3050c0); border: 1px solid #3050c0; border-radius: 3px;"));
    loadText_ = title(frame, QStringLiteral("LBL_CARRICO"), tw(180, 300, 435, 255), 6.75);
    for (int g = 0; g < 3; ++g)
        buildGroup(g, frame);
    state_.tables.SbiancanteObdMobile = [this] { Sbiancante(); };
    hide();
}

Frm_OBD_Mobile::~Frm_OBD_Mobile() { state_.tables.SbiancanteObdMobile = nullptr; }

void Frm_OBD_Mobile::buildGroup(int g, QWidget* frame)
{
    Group& group = groups_[std::size_t(g)];
    const int left = GroupLeft[std::size_t(g)];
    const QString suffix = QString::number(g);
    shape(frame, QStringLiteral("SHP_CONT_fill") + suffix, tw(left, 60, GroupWidth, 3615),
          QStringLiteral("background: #e0e0e0;"));
    group.container = shape(frame, QStringLiteral("SHP_CONT") + suffix, tw(left, 60, GroupWidth, 3615),
                            QStringLiteral("border: 3px solid black; background: transparent;"));
    shape(frame, QStringLiteral("IMG_GRA2_") + suffix, tw(left, 3660, GroupWidth, 135),
          QStringLiteral("border: 1px solid black; background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                         "stop:0 #ff0000, stop:0.5 #ffff00, stop:1 #00ff00);"));
    group.labelColumn = shape(frame, QStringLiteral("Shape1_") + suffix, tw(left + LabelColumnOffset, 60, 375, 3615),
                              QStringLiteral("border: 3px solid black; background: transparent;"));
    for (int i = 0; i < 15; ++i) {
        const int top = BandTop + BandPitch * i;
        group.bars[std::size_t(i)] = shape(frame, QStringLiteral("BARSHP%1_%2").arg(suffix).arg(i),
                                           tw(left + BarInset, top, BarWidth, BandHeight), QString());
        group.frames[std::size_t(i)] = shape(frame, QStringLiteral("BARSHP%1_%2").arg(suffix).arg(16 + i),
                                             tw(left, top, GroupWidth, BandHeight), QString());
        setFrameBorder(group.frames[std::size_t(i)], Qt::black, 1);
        auto* average = new QLabel(QStringLiteral("0"), frame);
        average->setObjectName(QStringLiteral("LBL_AVE%1_%2").arg(suffix).arg(i));
        average->setGeometry(tw(left + LabelColumnOffset, top, 375, BandHeight));
        average->setAlignment(Qt::AlignCenter);
        average->setFont(QFont(QStringLiteral("Comic Sans MS"), 6, QFont::Bold));
        average->setStyleSheet(QStringLiteral("border: 1px solid black; background: transparent;"));
        group.averages[std::size_t(i)] = average;
    }
    // The reference shape: its left edge and width are the bars' area.
    group.bars[15] = shape(frame, QStringLiteral("BARSHP%1_15").arg(suffix), tw(left, g == 1 ? -60 : 0, GroupWidth, 75),
                           QString());
    group.bars[15]->hide();
    group.centreLine = shape(frame, QStringLiteral("SHP_centre") + suffix, tw(left + CentreOffset, 60, 15, 3585),
                             QStringLiteral("border: 1px solid yellow; background: yellow;"));
}

bool Frm_OBD_Mobile::Show()
{
    if (!loaded_)
        Load();
    show();
    raise();
    return true;
}

void Frm_OBD_Mobile::Load()
{
    MakeTopmostOnNt(*this, -1, state_.startup.WindowsVersionInfo);
    nextReadTime_ = 0;
    CaricaLingua();
    if (mainWindow_) {
        setWindowTitle(mainWindow_->windowTitle());
        setWindowIcon(mainWindow_->windowIcon());
    }
    setFittedText(rpmH_, ObdMobile::rpmLabelText(ObdMobile::SogliaRpmH));
    setFittedText(rpmL_, ObdMobile::rpmLabelText(ObdMobile::SogliaRpmL));
    barsPartsShown_ = -1;
    yellow_ = {};
    Sbiancante();
    loaded_ = true;
}

void Frm_OBD_Mobile::Unload()
{
    state_.startup.values.ObdMobileBarsMode = false;
    loaded_ = false;
    hide();
}

void Frm_OBD_Mobile::closeEvent(QCloseEvent* event)
{
    event->ignore();
    // Closed by hand in sampling mode, nothing asks for the window any more.
    state_.startup.values.ObdMobileInfoMode = 0;
    Unload();
}

void Frm_OBD_Mobile::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Frm_OBD_Mobile::CaricaLingua()
{
    const ClsLingue& d = state_.language.LanguageDictionary;
    const int m = d.findEntry(QStringLiteral("[Frm_Tuning]"));
    setFittedText(corrections_, m < 0 ? QString() : d.currentText(m + TitlesEntry));
    setFittedText(loadTitle_, m < 0 ? QString() : d.currentText(m + LoadTitleEntry));
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

void Frm_OBD_Mobile::SetLBL_Corrections(const QString& caption) { setFittedText(corrections_, caption); }

void Frm_OBD_Mobile::paintBar(QFrame* bar, RgbColor fill, bool opaque)
{
    applyStyle(bar, opaque ? QStringLiteral("border: none; background: %1;").arg(rgb(toColor(fill)))
                         : QStringLiteral("border: none; background: transparent;"));
}

void Frm_OBD_Mobile::Sbiancante()
{
    marks_.blank();
    for (Group& g : groups_)
        for (int i = 0; i < 15; ++i)
            paintBar(g.bars[std::size_t(i)], Rgb::White, true);
}

void Frm_OBD_Mobile::showBarsModeParts(bool barsMode)
{
    if (barsPartsShown_ == int(barsMode))
        return;
    barsPartsShown_ = int(barsMode);
    for (Group& g : groups_) {
        for (QLabel* l : g.averages)
            l->setVisible(barsMode);
        g.labelColumn->setVisible(barsMode);
        g.centreLine->setVisible(barsMode);
    }
}

void Frm_OBD_Mobile::moveLoadCursor(int row)
{
    const QFrame* bar = groups_[0].bars[std::size_t(std::clamp(row, 0, 14))];
    if (bar->y() == cursor_->y())
        return;
    cursor_->move(cursor_->x(), bar->y());
    loadText_->move(loadText_->x(), cursor_->y() + cursor_->height());
    setFittedText(loadText_, ObdMobile::loadCursorText(state_, row, state_.forms.FrmObd->CmbSogliaVacItems()));
}

void Frm_OBD_Mobile::markCurrentCell(int g, int row, int column)
{
    Group& group = groups_[std::size_t(g)];
    for (int j = 0; j < 15; ++j) {
        QLabel* average = group.averages[std::size_t(j)];
        QFrame* frame = group.frames[std::size_t(j)];
        const bool current = ObdMobile::cellIsCurrent(g, j, row, column);
        applyStyle(average, current ? QStringLiteral("border: 1px solid black; background: yellow;")
                                  : QStringLiteral("border: 1px solid black; background: transparent;"));
        bool& yellow = yellow_[std::size_t(g)][std::size_t(j)];
        if (current) {
            yellow = !yellow;
            setFrameBorder(frame, yellow ? Qt::yellow : Qt::black, 3);
            frame->raise();
        } else {
            yellow = false;
            setFrameBorder(frame, Qt::black, 1);
        }
    }
}

void Frm_OBD_Mobile::VisualizzaCelleCampionate()
{
    const int row = GetOperatingPointRow(state_);
    const int column = GetOperatingPointColumn(state_);
    moveLoadCursor(row);
    for (int g = 0; g < 3; ++g)
        markCurrentCell(g, row, column);
    const std::optional<int> sampled = ObdMobile::markSampledCells(state_.tables.ObdPetrolSamples, marks_);
    if (!sampled)
        return;
    for (int g = 0; g < 3; ++g) {
        Group& group = groups_[std::size_t(g)];
        for (int b = 0; b < 15; ++b) {
            QFrame* bar = group.bars[std::size_t(b)];
            const bool black = marks_.black[std::size_t(g)][std::size_t(b)];
            bar->setVisible(black);
            paintBar(bar, black ? Rgb::Black : Rgb::White, black);
            bar->setGeometry(group.container->x(), bar->y(), group.container->width(), bar->height());
        }
    }
    if (ObdMobile::asksToClose(*sampled))
        state_.startup.values.ObdMobileCloseRequest = true;
}

void Frm_OBD_Mobile::showCorrectionBars(int g)
{
    Group& group = groups_[std::size_t(g)];
    const QFrame* reference = group.bars[15];
    ObdChartInput in = ObdMobile::groupChart(g);
    in.resultMap = state_.tables.ObdResultMap;
    in.maxCorrection = tableValueOr(state_.link.EcuBlocks, EcuBlockIndex::GasParameters, MaxCorrectionField);
    // The chart model works in twips, where the reference's half width and
    // its scale are exact.
    constexpr double TwipsPerPixel = 15.0;
    in.stripLeft = reference->x() * TwipsPerPixel;
    in.stripWidth = reference->width() * TwipsPerPixel;
    in.row = GetOperatingPointRow(state_);
    in.column = GetOperatingPointColumn(state_);
    in.decimalSeparator = state_.startup.DecimalSeparator;
    const ObdChart chart = ComputeObdChart(in);
    for (int i = 0; i < 15; ++i) {
        const ObdChartBar& b = chart.bars[std::size_t(i)];
        setFittedText(group.averages[std::size_t(i)], b.label);
        QFrame* bar = group.bars[std::size_t(i)];
        const long left = std::lround(b.left / TwipsPerPixel);
        const long right = std::lround((b.left + b.width) / TwipsPerPixel);
        bar->setGeometry(int(left), bar->y(), int(right - left), bar->height());
        bar->setVisible(true);
        paintBar(bar, b.fill, true);
    }
    if (g == ObdMobile::Left)
        moveLoadCursor(in.row);
    markCurrentCell(g, in.row, in.column);
}

void Frm_OBD_Mobile::AggiornaOBDMobile()
{
    const bool barsMode = state_.startup.values.ObdMobileBarsMode;
    showBarsModeParts(barsMode);
    postTablesReadWhenDue(state_, nextReadTime_);
    if (!barsMode) {
        VisualizzaCelleCampionate();
        return;
    }
    for (int g = 0; g < 3; ++g)
        showCorrectionBars(g);
}
