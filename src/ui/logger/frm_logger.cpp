/*
 * Runs the logger page: it records live channels, draws them as traces with a cursor readout, and
 * saves, opens and exports trace files. The handlers change the shared page data (channels, view
 * window, trace samples) through helper functions, then redraw with DrawTraceWindow and refresh
 * the readout. LoggerState decides what is allowed: a recording runs, then stands stopped and
 * unsaved, and becomes idle once saved or replaced by an opened trace. Positions are in twips, 15
 * to the pixel. Long reads pump events, so handlers can run in the middle of them.
 */
#include "ui/logger/frm_logger.h"

#include "pages/logger/channel_controls.h"
#include "pages/logger/cursor_readout.h"
#include "pages/logger/logger_recording.h"
#include "shell/page_table.h"
#include "base/error_message.h"
#include "base/file_helpers.h"
#include "program/program_state.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/text_fit.h"
#include "ui/controls/windows_color.h"
#include "ui/logger/logger_picture.h"
#include "ui/startup/form_helpers.h"
#include "forms/mdi_frm_ops.h"
#include "ui/controls/plain_text.h"
#include "ui/controls/file_dialogs.h"
#include "lang/file_filter_names.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>

#include <cerrno>

namespace {

constexpr quint32 PageBackColour = 0xDDDDDD;
constexpr quint32 BarBackColour = 0xFAD5C7; // RGB (199, 213, 250)
// Blue stands in the high byte and red in the low one: 0xC0FFFF is red 255, green 255, blue 192, a
// pale yellow.
constexpr quint32 ExportBackColour = 0xC0FFFF;
constexpr quint32 CursorColour = 0x00FF00;
constexpr int RunOption = 0;
constexpr int StopOption = 1;
constexpr TwipsSize DesignSize {FrmLogger::DesignWidth, FrmLogger::DesignHeight};
constexpr TwipsRect PctPlace {2520, 630, 8145, 5775};
// The marks on the picture, at their size in its top left corner.
constexpr TwipsRect TempoScrollPlace {0, 0, 900, 255};
constexpr TwipsRect TimeMarkPlace {0, 0, 720, 255};
constexpr TwipsRect BarPlace {0, 0, 4000, 375};
// The time marks stand this far above the picture's bottom.
constexpr double TimeMarkLift = 300;
// The progress shape fills the bar within a 4-pixel rim.
constexpr int BarRimPixels = 4;
// The rim in twips: 4 pixels are 60, so the width is 4000 - 2 * 60 = 3880 and the height 375 - 2 *
// 60 = 255. Changing the bar or the rim means changing this too.
constexpr TwipsRect ProgressPlace {60, 60, 3880, 255};
constexpr int RequestRetryMs = 100;
// These entries count from the page's marker in the dictionary, so they are added to textBase()
// before a text is looked up.
constexpr int OpenTipEntry = 5;
constexpr int SaveTipEntry = 6;
constexpr int MissingCompanionEntry = 14;
constexpr int NoTraceEntry = 19;
constexpr int NotSavedEntry = 20;
constexpr int ExportNotSavedEntry = 23;
constexpr int ReplaceCompanionEntry = 24;
constexpr int DiscardRecordingEntry = 25;
constexpr int RecordingCutEntry = 26;
constexpr int DiskFullEntry = 27;
constexpr int FileSizeLimitEntry = 28;
constexpr int WriteRefusedEntry = 29;
// Short words for the narrow buttons; their tips keep the long ones.
constexpr int OpenCaptionEntry = 21;
constexpr int SaveCaptionEntry = 22;
constexpr double SavedReadoutX = 60;

const QString SaveFilter = QStringLiteral("View Files  (*.vfl)");
const QString OpenFilter = QStringLiteral("View Files  (*.vfl);;Text Files  (*.txt)");
const QString ExportFilter = QStringLiteral("Mod Files (*.txt)");

QString systemFileChooser(QWidget* parent, FrmLogger::FileDialog kind, const QString& folder, const QString& filter)
{
    if (kind == FrmLogger::FileDialog::Open)
        return AskFileToOpen(parent, folder, filter);
    // The dialog adds the extension itself, so that its replace question is
    // asked for the name that is written, and the open dialog's filter finds it.
    return AskFileToSave(parent, folder, filter);
}

// Holds the wait cursor for as long as the object lives, so each early return of the function that
// owns it restores the pointer as well.
struct HourglassPointer {
    HourglassPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourglassPointer() { QApplication::restoreOverrideCursor(); }
};

// A label on a ground of its own colour.
void paintLabel(QLabel* label, quint32 back, quint32 fore)
{
    // A label leaves its ground unpainted by default; without this the Window colour set below
    // would not show.
    label->setAutoFillBackground(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, fromWindowsColor(back));
    pal.setColor(QPalette::WindowText, fromWindowsColor(fore));
    label->setPalette(pal);
}

void paintFrame(QFrame* frame, quint32 colour)
{
    frame->setAutoFillBackground(true);
    QPalette pal = frame->palette();
    pal.setColor(QPalette::Window, fromWindowsColor(colour));
    frame->setPalette(pal);
}

void setTextColour(QLabel* label, quint32 colour)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, fromWindowsColor(colour));
    label->setPalette(pal);
}

// A time mark whose text the plot's right edge would cut: it is left out.
bool cutAtTheRight(const QLabel& mark, int plotWidth)
{
    // The text is centred in the mark, so its right end lies half the mark plus half the text from
    // the left edge, with 1 added to round up. At x 500, 48 wide with 30 pixels of text it ends at
    // 500 + 79 / 2 = 539, which a plot 530 wide would cut and one 540 wide would not.
    const int textRight = mark.x() + (mark.width() + mark.fontMetrics().horizontalAdvance(mark.text()) + 1) / 2;
    return textRight > plotWidth;
}

} // namespace

FrmLogger::FrmLogger(ProgramState& state, QWidget* parent)
    : DesignForm(DesignSize, parent), state_(state), data_(state.loggerPage), fixedLayout_(DesignSize),
      chooseFile_(systemFileChooser), requestRetry_(state.clock), cutNotice_(state.clock)
{
    setObjectName(QStringLiteral("FrmLogger"));
    setBackground(fromWindowsColor(PageBackColour));
    // The controls exist only after this call, so finishControls and loadPage have to come later.
    captions_ = buildDesign(*this, fixedLayout_, designTable());
    // The rows of these two buttons register only a tip; the visible word is added here from its
    // own entry.
    captions_.add(CmdOpen, {"[Frm_Logger]", OpenCaptionEntry});
    captions_.add(CmdSaveLogOsc, {"[Frm_Logger]", SaveCaptionEntry});
    finishControls();
    // Both timers poll at the same pace: one repeats a trace request that was held back, the other
    // waits for a quiet moment to report a cut recording.
    requestRetry_.setInterval(RequestRetryMs);
    connect(&requestRetry_, &ProgramTimer::timeout, this, &FrmLogger::retryHeldRequest);
    cutNotice_.setInterval(RequestRetryMs);
    connect(&cutNotice_, &ProgramTimer::timeout, this, &FrmLogger::tellRecordingCut);
    loadPage();
    slot_.hold(state_.forms.FrmLogger, this);
}

FrmLogger::~FrmLogger() = default;

namespace {

using F = FrmLogger;
using Row = DesignRow<F>;

// A button of the bar, with its tip from the dictionary (none: no tip).
Row barButton(const DesignSlot<F, LvButton>& slot, double left, const QString& caption, int tipEntry,
              LvButton::Mode mode = LvButton::Mode::Command, double width = 540)
{
    Row row = button(slot, {left, 30, width, 465}, mode).in("Frame1").showing(caption);
    if (tipEntry > 0)
        row.captionFrom({"[Frm_Logger]", tipEntry, false, true});
    return row;
}

Row barButton(const DesignSlot<F, LvButton>& slot, double left, const QString& caption, int tipEntry,
              void (F::*click)(), double width = 540)
{
    return barButton(slot, left, caption, tipEntry, LvButton::Mode::Command, width).onClick(click);
}

DesignSlot<F, QLabel> timeMarkSlot(int index)
{
    // Uses the same numbering as timeLabel, which appends the later marks to the same list.
    return alsoIn(DesignSlot<F, QLabel> {{}, QStringLiteral("LblRifTempo_%1").arg(index)}, &F::LblRifTempo);
}

} // namespace

QList<Row> FrmLogger::designTable()
{
    using namespace DesignFlags;
    QList<Row> rows {
        control<QFrame>(slot(&F::Frame1, "Frame1"), {60, 60, 10005, 615}),
        barButton(slot(&F::CmdZoomOut, "CmdZoomOut"), 90, QStringLiteral("\u2195-"), 1, &F::CmdZoomOut_Click),
        barButton(slot(&F::CmdZoomIn, "CmdZoomIn"), 720, QStringLiteral("\u2195+"), 2, &F::CmdZoomIn_Click),
        barButton(slot(&F::CmdUp, "CmdUp"), 1350, QStringLiteral("\u25B2"), 3, &F::CmdUp_Click),
        barButton(slot(&F::CmdDw, "CmdDw"), 1980, QStringLiteral("\u25BC"), 4, &F::CmdDw_Click),
        barButton(slot(&F::CmdOpen, "CmdOpen"), 3240, QString(), OpenTipEntry, &F::CmdOpen_Click),
        barButton(slot(&F::CmdSaveLogOsc, "CmdSaveLogOsc"), 3870, QString(), SaveTipEntry, &F::CmdSaveLogOsc_Click),
    };
    // The loop index is the option's index, its place and its tip: run stands at 4500 with tip 7,
    // stop at 4500 + 630 = 5130 with tip 8.
    for (int i : {RunOption, StopOption})
        rows << barButton(slot(&F::OptRun, i, "OptRun"), 4500 + 630 * i,
                          i == RunOption ? QStringLiteral("\u25CF") : QStringLiteral("\u25A0"), 7 + i,
                          LvButton::Mode::Option)
                    .onClick([i](F& form) { form.OptRun_Click(i); });
    rows << barButton(slot(&F::CmdPrev, "CmdPrev"), 6030, QStringLiteral("<<"), 9, &F::CmdPrev_Click)
         << barButton(slot(&F::CmdZOut, "CmdZOut"), 6660, QStringLiteral("-"), 10, &F::CmdZOut_Click)
         << barButton(slot(&F::CmdReset, "CmdReset"), 7290, QStringLiteral("0"), 11, &F::CmdReset_Click, 600)
         << barButton(slot(&F::CmdZin, "CmdZin"), 8010, QStringLiteral("+"), 12, &F::CmdZin_Click)
         << barButton(slot(&F::CmdNext, "CmdNext"), 8640, QStringLiteral(">>"), 13, &F::CmdNext_Click)
         << barButton(slot(&F::CmdEsporta, "CmdEsporta"), 9270, QStringLiteral("Ex"), 0, &F::CmdEsporta_Click)
                .flagged(Hidden);

    // The picture's marks sit at their design size in its corner; the page
    // places them on the picture as it grows (afterPlacing).
    rows << control<LoggerPicture>(slot(&F::Pct, "Pct"), PctPlace)
         << scrollBar(slot(&F::ScrlTime, "ScrlTime"), {0, 0, PctPlace.width - 60, 255}, Qt::Horizontal)
                .in("Pct")
                .flagged(Hidden | LaidOutOnly)
                .onChange([](F& form) { form.ScrlTime_Change(form.ScrlTime->value()); })
         << label(slot(&F::LblTempoScroll, "LblTempoScroll"), TempoScrollPlace, 0.0, Hidden).in("Pct")
         << label(timeMarkSlot(0), {0, PctPlace.height - TimeMarkLift, TimeMarkPlace.width, TimeMarkPlace.height}, 0.0,
                  Hidden | Centre)
                .in("Pct")
         << control<QFrame>(slot(&F::LneCursor, "LneCursor"), {0, 0, 15, PctPlace.height})
                .in("Pct")
                .flagged(LaidOutOnly);
    // The arrows get only a size here; layoutPage sets their height from each channel's offset.
    for (int k = 0; k < LoggerChannelCount; ++k)
        rows << label(slot(&F::LblFreccia, k, "LblFreccia"), {0, 0, 135, ArrowHeight}, 0.0)
                    .in("Pct")
                    .showing(QStringLiteral(">"));
    rows << label(slot(&F::LblBarra, "LblBarra"), BarPlace, 0.0, Hidden).in("Pct")
         << control<QFrame>(slot(&F::ShpBarra, "ShpBarra"), ProgressPlace).in("Pct").flagged(Hidden | LaidOutOnly);

    // Each channel takes 630 twips: channel 0 starts at 720, channel 1 at 1350. The tick box lies
    // over the lower right corner of its label, both ending at 2445, so it is made after the label
    // to stand on top.
    for (int k = 0; k < LoggerChannelCount; ++k)
        rows << label(slot(&F::LblSignal, k, "LblSignal"), {90, 720.0 + 630 * k, 2355, 585}, 0.0, Wrap)
             << label(slot(&F::PctMostra, k, "PctMostra"), {2160, 990.0 + 630 * k, 285, 285}, 0.0, Centre);
    rows << label(slot(&F::LblObdVal, "LblObdVal"), {90, 5760, 2355, 855}, 0.0)
         << label(slot(&F::LblTime2, "LblTime2"), {90, 6660, 2355, 375}, 0.0)
         << control<QListWidget>(slot(&F::LstVar, "LstVar"), {2430, 3240, 2985, 810}).flagged(Hidden);
    return rows;
}

// What the rows cannot say: the colours, the scroll bar's dragging, the
// channel column's clicks and the variable list's picks.
void FrmLogger::finishControls()
{
    paintFrame(Frame1, BarBackColour);
    // There is no recording to save yet; offerStoppedRecording enables the button later.
    CmdSaveLogOsc->setEnabled(false);
    OptRun[StopOption]->setValue(true);
    CmdEsporta->setBackColor(ExportBackColour);
    CmdEsporta->setEnabled(false);

    Pct->onMouseMove = [this](double x) { Pct_MouseMove(x); };
    // Without tracking the value changes only when the drag ends. Until then sliderMoved feeds
    // ScrlTime_Scroll, which shows just the time, so the trace is not redrawn at each pixel.
    ScrlTime->setTracking(false);
    connect(ScrlTime, &QScrollBar::sliderMoved, this, &FrmLogger::ScrlTime_Scroll);
    // Needed besides the hiding in ScrlTime_Change: a slider let go where it was picked up changes
    // no value.
    connect(ScrlTime, &QScrollBar::sliderReleased, this, [this] { LblTempoScroll->hide(); });
    paintLabel(LblTempoScroll, 0x000000, 0xFFFFFF);
    paintLabel(LblRifTempo[0], 0x000000, 0xFFFFFF);
    paintFrame(LneCursor, CursorColour);
    // The cursor line stands under the pointer; mouse moves must go through it to the picture, or
    // the readout would stop following.
    LneCursor->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (QLabel* arrow : LblFreccia) {
        paintLabel(arrow, 0x000000, 0);
        arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    paintLabel(LblBarra, 0xFFFFFF, 0);
    ShpBarra->setAutoFillBackground(true);
    ShpBarra->setStyleSheet(QStringLiteral("background: #000080"));

    for (int k = 0; k < LoggerChannelCount; ++k) {
        paintLabel(LblSignal[k], 0x000000, 0);
        paintLabel(PctMostra[k], 0xFFFFFF, 0);
        // A plain label has no click signal, so the presses are caught in eventFilter.
        LblSignal[k]->installEventFilter(this);
        PctMostra[k]->installEventFilter(this);
    }
    LstVar->setStyleSheet(QStringLiteral("background: #404040; color: white"));
    // Row -1 means that no row is current and is no pick.
    connect(LstVar, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            LstVar_Click(row);
    });
    // A press on the row that is already current changes no row; a press on
    // another row has been picked by the change and hidden the list.
    connect(LstVar, &QAbstractItemView::pressed, this, [this](const QModelIndex& index) {
        if (LstVar->isVisible() && index.isValid())
            LstVar_Click(index.row());
    });
}

void FrmLogger::loadPage()
{
    // The defaults go in first, and fillLoggerChannels then works on them with the settings and
    // the variable list. The list widget is filled in the order of LoggerVariables, because
    // LstVar_Click uses its row as an index into them.
    data_.LoggerChannels = defaultLoggerChannels();
    data_.view.DrawnSampleX = {0};
    data_.trace.TraceSamples = QList<qint32>(TraceSampleSize, 0);
    data_.view.TimeZoom = 100;
    data_.view.TraceViewLeft = 150;
    data_.view.TraceViewStart = 0;
    SelectChannel(0);
    const StartupPaths& paths = state_.startup.paths;
    fillLoggerChannels(paths.OsciSettingsPath, paths.OsciListPath, state_.language.LanguageDictionary.IdLingua(),
                       data_.LoggerChannels, data_.LoggerVariables);
    const int column = nameColumnFor(state_.language.LanguageDictionary.IdLingua());
    for (const LoggerVariable& v : data_.LoggerVariables)
        LstVar->addItem(PickNameColumn(v.Names, column));
    showChannelMarks();
    for (int k = 0; k < LoggerChannelCount; ++k)
        LblSignal[k]->setText(data_.LoggerChannels[k].Name);
    CaricaLingua();
}

void FrmLogger::showChannelMarks()
{
    for (int k = 0; k < LoggerChannelCount; ++k) {
        const LoggerChannel& c = data_.LoggerChannels[k];
        setTextColour(LblSignal[k], quint32(c.Colour));
        setTextColour(LblFreccia[k], quint32(c.Colour));
        PctMostra[k]->setText(c.Visible ? QStringLiteral("\u2714") : QString());
        LblFreccia[k]->setVisible(c.Visible);
    }
}

// Returns the place of the page's marker, to which the entry numbers are added. With no marker it
// returns one past the upper bound, so an entry number cannot hit a text of another page.
int FrmLogger::textBase() const
{
    const ClsLingue& d = state_.language.LanguageDictionary;
    const int marker = d.findEntry(QStringLiteral("[Frm_Logger]"), 0);
    return marker >= 0 ? marker : d.UboundVoci() + 1;
}

void FrmLogger::CaricaLingua()
{
    captions_.load(state_.language.LanguageDictionary);
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

void FrmLogger::PrepareShow(bool offline, bool exportVisible)
{
    // Recording needs a connection, so both options are locked offline.
    for (LvButton* option : OptRun)
        option->setEnabled(!offline);
    if (offline && !OptRun[StopOption]->value()) {
        // Setting the value only changes what the button shows; the stop itself has to be called
        // as a click would.
        OptRun[StopOption]->setValue(true);
        OptRun_Click(StopOption);
    }
    CmdEsporta->setVisible(exportVisible);
}

void FrmLogger::showEvent(QShowEvent* event)
{
    // Asked at each showing, so a session that went offline while the page was hidden still ends
    // its recording here.
    DesignForm::showEvent(event);
    PrepareShow(state_.session.SessionState == SessionStates::Offline, state_.shell.AccessLevel > 4385);
}

// --- Layout -----------------------------------------------------------------

void FrmLogger::afterPlacing() { layoutPage(); }

// The picture grows with the page; its marks follow its size and the
// channels' offsets.
void FrmLogger::layoutPage()
{
    // Works in twips like the design places. A page 800 pixels wide is 12000 twips and leaves
    // 12000 - 2520 - 120 = 9360 for the picture, or 624 pixels; the lower limit of 15 keeps at
    // least one pixel on a tiny page.
    const double pageW = width() * 15.0;
    const double pageH = height() * 15.0;
    Pct->setGeometry(twipsToPixelRect(
        TwipsRect {PctPlace.left, PctPlace.top, std::max(15.0, pageW - (PctPlace.left + 120)),
                   std::max(15.0, pageH - PctPlace.top - 180)}));
    const double h = Pct->heightTwips();
    // The cursor's place is kept in twips from the left, so a resize does not move it along the
    // time axis.
    LneCursor->setGeometry(int(cursorX_ / 15.0), 0, 1, Pct->height());
    for (int k = 0; k < LoggerChannelCount; ++k) {
        const QRect arrow = twipsToPixelRect({0, arrowTop(h, data_.LoggerChannels[k].Offset), 135, ArrowHeight});
        LblFreccia[k]->move(arrow.topLeft());
    }
    // A narrower picture can cut marks that fitted before. DrawTraceWindow below may place and
    // show them again, so this has to come first.
    for (QLabel* label : LblRifTempo) {
        label->move(label->x(), int((h - TimeMarkLift) / 15.0));
        if (cutAtTheRight(*label, Pct->width()))
            label->hide();
    }
    // Comes after the picture has its new size, since geometry() reads it from there.
    DrawTraceWindow();
    LoggerViewState& view = data_.view;
    // The window has just been drawn anew, so live plotting starts again from the left edge with
    // nothing cleared ahead of it.
    view.LivePlotX = view.LivePlotClearedTo = view.TraceViewLeft;
    ScrlTime->setGeometry(0, 0, std::max(1, Pct->width() - 4), ScrlTime->sizeHint().height());
    LblTempoScroll->move(Pct->width() - LblTempoScroll->width(), ScrlTime->height());
    LblBarra->move((Pct->width() - LblBarra->width()) / 2, (Pct->height() - LblBarra->height()) / 2);
    ShpBarra->setGeometry(LblBarra->geometry().adjusted(BarRimPixels, BarRimPixels, -BarRimPixels, -BarRimPixels));
}

// --- Drawing ----------------------------------------------------------------

PlotGeometry FrmLogger::geometry() const
{
    const double h = Pct->heightTwips();
    return PlotGeometry {Pct->widthTwips(), h, zeroLinesOf(h, data_.LoggerChannels)};
}

// Carries out what the drawing code has decided. An empty label list leaves the standing marks
// alone, and an unset nextEnabled leaves the button as it is.
void FrmLogger::paint(const PlotOutput& out)
{
    Pct->draw(out.commands);
    if (!out.labels.isEmpty())
        placeTimeLabels(out.labels);
    if (out.nextEnabled.has_value())
        CmdNext->setEnabled(*out.nextEnabled);
}

// The marks are made as a window first needs them; the first is the table's.
QLabel* FrmLogger::timeLabel(int index)
{
    // Fills the list up to the index asked for: with one mark present, index 3 makes marks 1, 2
    // and 3. They start hidden, and placeTimeLabels shows those in use.
    while (LblRifTempo.size() <= index) {
        auto* label = new QLabel(Pct);
        showPlainText(*label);
        label->setObjectName(QStringLiteral("LblRifTempo_%1").arg(LblRifTempo.size()));
        paintLabel(label, 0x000000, 0xFFFFFF);
        label->setAlignment(Qt::AlignCenter);
        label->resize(twipsToPixelRect(TimeMarkPlace).size());
        label->move(0, int((Pct->heightTwips() - TimeMarkLift) / 15.0));
        label->hide();
        LblRifTempo.append(label);
    }
    return LblRifTempo[index];
}

void FrmLogger::placeTimeLabels(const QList<TimeLabel>& labels)
{
    for (const TimeLabel& t : labels) {
        QLabel* label = timeLabel(t.index);
        label->setText(t.caption);
        // Centres the mark on its time. A centre of 150 twips is pixel 10; a mark 48 wide would
        // start at -14 and is moved to 0 when the label asks for it.
        int left = int(t.centreX / 15.0) - label->width() / 2;
        if (t.leftAtLeast0 && left < 0)
            left = 0;
        label->move(left, label->y());
        // Comes after the text and the move, because cutAtTheRight measures both.
        label->setVisible(t.visible && !cutAtTheRight(*label, Pct->width()));
    }
}

void FrmLogger::DrawTraceWindow()
{
    // The button bar is locked and the cursor hidden while the window is drawn; both come back at
    // the end.
    Frame1->setEnabled(false);
    LneCursor->hide();
    PlotOutput out;
    // A maximised window is some hundred thousand commands; room for as many
    // as the last window spares the list's growth.
    out.commands.reserve(lastWindowCommands_);
    ::DrawTraceWindow(data_.view, data_.trace, data_.LoggerChannels, state_.logger.LoggerState, geometry(), out);
    lastWindowCommands_ = out.commands.size();
    paint(out);
    for (int k = 0; k < LoggerChannelCount; ++k)
        LblFreccia[k]->setVisible(data_.LoggerChannels[k].Visible);
    LneCursor->show();
    // A time mark made during this drawing lies above the older children of the picture, so the
    // cursor is raised over it again.
    LneCursor->raise();
    Frame1->setEnabled(true);
}

// Adds the newest live samples to the picture. It handles only the drawing commands and touches
// neither time marks nor buttons; with no commands the picture is left alone.
void FrmLogger::DrawLineeRunMode()
{
    PlotOutput out;
    ::DrawLineeRunMode(data_.view, state_.logger, data_.LoggerChannels, geometry(), out);
    if (!out.commands.isEmpty())
        Pct->draw(out.commands);
}

// Remembers the place, so that layoutPage and the channel handlers can set the cursor and its
// readout again without a mouse move.
void FrmLogger::placeCursor(double x)
{
    cursorX_ = x;
    LneCursor->setGeometry(int(x / 15.0), 0, 1, Pct->height());
}

void FrmLogger::ShowCursorReadout(double x)
{
    placeCursor(x);
    const ClsLingue& d = state_.language.LanguageDictionary;
    // Entries 15 to 18 of the page are the words used in the readout.
    const int base = textBase();
    const ReadoutTexts texts {d.currentText(base + 15), d.currentText(base + 16), d.currentText(base + 17),
                              d.currentText(base + 18)};
    const CursorReadout r = cursorReadout(x, state_.logger, data_, texts, state_.startup.DecimalSeparator);
    // A caption that is not set means no news for that label, which keeps its text. The same goes
    // for the time and the OBD text below.
    for (int k = 0; k < LoggerChannelCount; ++k) {
        if (r.signalCaptions[k])
            LblSignal[k]->setText(*r.signalCaptions[k]);
    }
    if (r.timeCaption)
        LblTime2->setText(*r.timeCaption);
    if (r.obdText) {
        obdTag_ = *r.obdText;
        if (LblObdVal->text() != obdTag_)
            LblObdVal->setText(obdTag_);
    }
}

// The selected channel is shown inverted: black on its own colour instead of its colour on black.
void FrmLogger::paintChannelLabel(int channel, bool selected)
{
    const quint32 colour = quint32(data_.LoggerChannels[channel].Colour);
    QPalette pal = LblSignal[channel]->palette();
    pal.setColor(QPalette::Window, selected ? fromWindowsColor(colour) : Qt::black);
    pal.setColor(QPalette::WindowText, selected ? Qt::black : fromWindowsColor(colour));
    LblSignal[channel]->setPalette(pal);
}

void FrmLogger::SelectChannel(int channel)
{
    // A channel out of range leaves the selection as it is. Below, the old label is repainted
    // before the index changes, since the index is the only record of which one it was.
    if (channel < 0 || channel >= LoggerChannelCount)
        return;
    paintChannelLabel(selectedChannel_, false);
    selectedChannel_ = channel;
    paintChannelLabel(channel, true);
}

// --- Channel controls -------------------------------------------------------

void FrmLogger::channelChanged()
{
    WriteChannelSet(state_.startup.paths.OsciSettingsPath, data_.LoggerChannels);
}

void FrmLogger::CmdUp_Click()
{
    moveChannelUp(data_.LoggerChannels[selectedChannel_]);
    channelChanged();
    // An offset also moves the channel's arrow, so the whole layout runs; it redraws the trace
    // itself. The zoom handlers leave the arrows where they are and only redraw.
    layoutPage();
    ShowCursorReadout(cursorX_);
}

void FrmLogger::CmdDw_Click()
{
    moveChannelDown(data_.LoggerChannels[selectedChannel_]);
    channelChanged();
    layoutPage();
    ShowCursorReadout(cursorX_);
}

void FrmLogger::CmdZoomIn_Click()
{
    zoomChannelIn(data_.LoggerChannels[selectedChannel_]);
    channelChanged();
    ShowCursorReadout(cursorX_);
    DrawTraceWindow();
}

void FrmLogger::CmdZoomOut_Click()
{
    zoomChannelOut(data_.LoggerChannels[selectedChannel_]);
    channelChanged();
    ShowCursorReadout(cursorX_);
    DrawTraceWindow();
}

void FrmLogger::PctMostra_Click(int channel)
{
    LoggerChannel& c = data_.LoggerChannels[channel];
    c.Visible = !c.Visible;
    PctMostra[channel]->setText(c.Visible ? QStringLiteral("\u2714") : QString());
    LblFreccia[channel]->setVisible(c.Visible);
    // The text is built anew because it depends on whether the channel is shown.
    LblSignal[channel]->setText(channelLabelText(c));
    channelChanged();
    DrawTraceWindow();
}

void FrmLogger::LblSignal_MouseDown(int channel, Qt::MouseButton button)
{
    // Either button selects the channel; the right one also opens the variable list beside its
    // label.
    SelectChannel(channel);
    if (button != Qt::RightButton)
        return;
    const QString name = data_.LoggerChannels[channel].Name;
    // Making the channel's variable current emits a row change, which would reach LstVar_Click as
    // if the user had picked it. The guard makes that call return at once.
    listClickGuard_ = true;
    for (int row = 0; row < LstVar->count(); ++row) {
        if (LstVar->item(row)->text() == name)
            LstVar->setCurrentRow(row);
    }
    listClickGuard_ = false;
    LstVar->move(LstVar->x(), LblSignal[channel]->y());
    LstVar->show();
    LstVar->raise();
}

void FrmLogger::LstVar_Click(int row)
{
    // The guard also turns away a second pick that arrives through the event pump while the first
    // is still at work.
    if (listClickGuard_ || row < 0 || row >= data_.LoggerVariables.size())
        return;
    listClickGuard_ = true;
    LoggerChannel& c = data_.LoggerChannels[selectedChannel_];
    assignVariable(c, data_.LoggerVariables[row], nameColumnFor(state_.language.LanguageDictionary.IdLingua()));
    LblSignal[selectedChannel_]->setText(c.Name);
    // Hidden before events are pumped, so the list is gone from the screen before the longer work
    // starts.
    LstVar->hide();
    state_.clock.pumpEvents();
    channelChanged();
    // The trace is read again with the new variable in place, since the values read so far belong
    // to the old one.
    readOpenedTrace();
    DrawTraceWindow();
    listClickGuard_ = false;
}

bool FrmLogger::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        for (int k = 0; k < LoggerChannelCount; ++k) {
            if (watched == LblSignal[k]) {
                LblSignal_MouseDown(k, static_cast<QMouseEvent*>(event)->button());
                // Returning true ends the press here, so the label does not handle it as well.
                return true;
            }
            if (watched == PctMostra[k]) {
                PctMostra_Click(k);
                return true;
            }
        }
    }
    return DesignForm::eventFilter(watched, event);
}

// --- Recording --------------------------------------------------------------

void FrmLogger::OptRun_Click(int index)
{
    if (index == RunOption)
        startRecording();
    else
        stopRecording();
}

void FrmLogger::startRecording()
{
    // Reads the state, starts the recording and only then locks the page, so a failed start leaves
    // the buttons as they were.
    LoggerData& logger = state_.logger;
    // The run option clicked again while it is on: a restart would empty
    // "Logger.tmp" and the rings of the recording under way.
    if (logger.LoggerState == LoggerRecording)
        return;
    const QList<EcuBlock>& blocks = state_.link.EcuBlocks;
    // With no live block yet, an empty reply is passed on instead of indexing past the list.
    const QByteArray lastReply =
        blocks.size() > EcuBlockIndex::LiveData ? blocks[EcuBlockIndex::LiveData].LastReply : QByteArray();
    const QString path = state_.startup.paths.LoggerTracePath;
    if (!startLoggerRecording(logger, data_, path, state_.clock, QDateTime::currentDateTime(), lastReply)) {
        // Nothing started: the stop option shows again without a stop.
        OptRun[StopOption]->setValue(true);
        ShowErrorMessage(state_.prompts, state_.edition.windowTitle, path, QStringLiteral("OptRun_Click "), true,
                         LastSystemError());
        return;
    }
    // These would move through, save or replace the trace being recorded. Open and save come back
    // in offerStoppedRecording; previous and the time zooms in showOpenedTrace; next when a
    // drawing says so; export in ApriFileLogger.
    for (LvButton* b : {CmdNext, CmdPrev, CmdZin, CmdZOut, CmdSaveLogOsc, CmdOpen, CmdEsporta})
        b->setEnabled(false);
    ScrlTime->hide();
    DrawTraceWindow();
}

void FrmLogger::stopRecording()
{
    // The stop option clicked again when it is already on: nothing to stop,
    // and a saved or opened trace on screen must not be offered as unsaved.
    if (state_.logger.LoggerState != LoggerRecording)
        return;
    stopLoggerRecording(state_.logger, state_.clock);
    offerStoppedRecording();
}

// Shared by a normal stop and a cut one. Export stays off, because what is held now is a recording
// that has not been saved.
void FrmLogger::offerStoppedRecording()
{
    CmdSaveLogOsc->setEnabled(true);
    CmdOpen->setEnabled(true);
    CmdEsporta->setEnabled(false);
}

void FrmLogger::RecordingCut(int systemError)
{
    // Sets the option without running its click handler, so stopRecording is not called from here.
    OptRun[StopOption]->setValue(true);
    offerStoppedRecording();
    // The read that brought the sample (a download, a set-up chain, the
    // calibration's sampling) goes on first: a box here would hold it.
    cutError_ = systemError;
    // The system error is kept until tellRecordingCut finds the program idle; the box appears from
    // there.
    cutNotice_.start();
}

void FrmLogger::tellRecordingCut()
{
    // A read is still going on: the timer stays on and asks again after 100 ms.
    if (state_.session.Timer1Busy != 0)
        return;
    // Stopped before the box opens, so that no later tick can report the same cut again.
    cutNotice_.stop();
    // A full disk and a used-up quota share one text, a file over the size limit has its own, and
    // anything else counts as a refused write. The text found takes the place of {0} in the main
    // message.
    const int cause = cutError_ == ENOSPC || cutError_ == EDQUOT ? DiskFullEntry
                      : cutError_ == EFBIG                      ? FileSizeLimitEntry
                                                                : WriteRefusedEntry;
    const QString why = state_.language.LanguageDictionary.currentText(textBase() + cause);
    showPageError(RecordingCutEntry, why);
}

// --- Window navigation ------------------------------------------------------

void FrmLogger::afterWindowMove()
{
    DrawTraceWindow();
    ShowCursorReadout(cursorX_);
    // Setting the bar would otherwise call ScrlTime_Change, which would move the window again. The
    // value is read back from the bar because it keeps within its own range.
    const QSignalBlocker guard(ScrlTime);
    ScrlTime->setValue(scrollValueOf(data_.view));
    lastScrollValue_ = ScrlTime->value();
}

void FrmLogger::CmdNext_Click()
{
    moveToNextWindow(data_.view, data_.trace);
    afterWindowMove();
}

void FrmLogger::CmdPrev_Click()
{
    moveToPreviousWindow(data_.view, data_.trace);
    afterWindowMove();
}

void FrmLogger::CmdZin_Click()
{
    // The helper says whether this button may stay enabled, and says nothing when that has not
    // changed. The opposite button is enabled each time, since a step in one direction leaves room
    // for one back.
    const ZoomButtons b = zoomTimeIn(data_.view);
    if (b.zoomInEnabled)
        CmdZin->setEnabled(*b.zoomInEnabled);
    CmdZOut->setEnabled(true);
    DrawTraceWindow();
    ShowCursorReadout(cursorX_);
}

void FrmLogger::CmdZOut_Click()
{
    const ZoomButtons b = zoomTimeOut(data_.view);
    if (b.zoomOutEnabled)
        CmdZOut->setEnabled(*b.zoomOutEnabled);
    CmdZin->setEnabled(true);
    DrawTraceWindow();
    ShowCursorReadout(cursorX_);
}

void FrmLogger::CmdReset_Click()
{
    resetChannelOffsets(data_.LoggerChannels);
    // The arrows and the zero lines follow the offsets, so both are set again here.
    layoutPage();
    WriteChannelSet(state_.startup.paths.OsciSettingsPath, data_.LoggerChannels);
    DrawTraceWindow();
}

void FrmLogger::ScrlTime_Scroll(int value)
{
    const TraceArrays& trace = data_.trace;
    // One step of the bar stands for 90 records: value 10 points at record 900. The value is
    // remembered so that ScrlTime_Change can tell the end of a drag from a click on the bar.
    scrollRecord_ = 90 * value;
    lastScrollValue_ = value;
    // Past the last record the previous time stays on show.
    if (scrollRecord_ >= 0 && scrollRecord_ < trace.TraceSamples.size()) {
        // Times are in milliseconds and are shown as hours and minutes, with the minutes padded to
        // two digits: 3725000 ms are 3725 s, 1 hour and 125 / 60 = 2 minutes, shown as 1'02.
        const qint32 seconds = trace.TraceSamples[scrollRecord_] / 1000;
        const qint32 hours = seconds / 3600;
        const qint32 minutes = (seconds - hours * 3600) / 60;
        LblTempoScroll->setText(QString::number(hours) + QLatin1Char('\'')
                                + (QStringLiteral("00") + QString::number(minutes)).right(2));
    }
    LblTempoScroll->show();
}

void FrmLogger::ScrlTime_Change(int value)
{
    LblTempoScroll->hide();
    // The same value as the last drag position means the slider was let go there, and the window
    // jumps to its record. Any other value comes from the bar's arrows or its trough; then only
    // the direction counts, and afterWindowMove sets the bar to the window reached.
    if (value == lastScrollValue_) {
        // The last record is left out, so a window starts with at least one record after it.
        if (scrollRecord_ < data_.trace.TraceSamples.size() - 1) {
            data_.view.TraceViewStart = data_.trace.TraceSamples[scrollRecord_];
            data_.view.TraceViewFirst = scrollRecord_;
            DrawTraceWindow();
            ShowCursorReadout(cursorX_);
        }
        return;
    }
    if (value > lastScrollValue_)
        CmdNext_Click();
    else
        CmdPrev_Click();
}

void FrmLogger::Pct_MouseMove(double x)
{
    // Left of TraceViewLeft there is no trace to read, so the cursor stays where it was.
    if (x >= data_.view.TraceViewLeft)
        ShowCursorReadout(x);
}

void FrmLogger::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape) {
        DesignForm::keyReleaseEvent(event);
        return;
    }
    // The list is closed as well, or it would still be open when the page is shown again.
    if (LstVar->isVisible())
        LstVar->hide();
    state_.forms.MDIFrm->SelezioneScheda(Pages::StartMenu);
}

// --- Trace files ------------------------------------------------------------

// The bar grows in twips as the shape's width does; the events let the page
// repaint it and answer clicks during a long read.
TraceProgress FrmLogger::barProgress()
{
    TraceProgress progress;
    // The full width is given in twips, within the rim on both sides: a bar 266 pixels wide gives
    // (266 - 8) * 15 = 3870.
    progress.width = float(std::max(1, LblBarra->width() - 2 * BarRimPixels) * 15);
    progress.setWidth = [this](float twips) {
        // At least one pixel is kept, even at the very start.
        ShpBarra->resize(std::max(1, int(twips / 15.0f)), ShpBarra->height());
    };
    progress.pumpEvents = [this] { state_.clock.pumpEvents(); };
    return progress;
}

// Reads the file named in the session's LoggerFileToOpen for the channels as they are now, so both
// must be set before the call. Events are pumped during the read.
bool FrmLogger::readOpenedTrace()
{
    LblBarra->show();
    ShpBarra->show();
    ShpBarra->resize(std::max(1, LblBarra->width() - 2 * BarRimPixels), ShpBarra->height());
    TraceProgress progress = barProgress();
    const bool read = ReadTraceFile(data_.trace, state_.session.LoggerFileToOpen, data_.LoggerChannels, state_.link,
                                    state_.startup.config.InjectionTimeOffset, data_.TraceReadBusy, &progress);
    // The scroll range follows only a successful read; after a failed one it keeps its old
    // maximum.
    if (read)
        ScrlTime->setMaximum(traceScrollMaximum(data_.trace));
    LblBarra->hide();
    ShpBarra->hide();
    return read;
}

void FrmLogger::showOpenedTrace(double readoutX)
{
    LoggerViewState& view = data_.view;
    view.TraceViewFirst = 0;
    view.TraceViewStart = traceFirstTime(data_.trace);
    {
        const QSignalBlocker guard(ScrlTime);
        ScrlTime->setValue(0);
        lastScrollValue_ = 0;
        scrollRecord_ = 0;
    }
    // What is on screen now comes from a file, so there is nothing left to save.
    CmdSaveLogOsc->setEnabled(false);
    DrawTraceWindow();
    ShowCursorReadout(readoutX);
    for (LvButton* b : {CmdPrev, CmdZin, CmdZOut})
        b->setEnabled(true);
    ScrlTime->show();
}

QString FrmLogger::filterShown(const QString& filter) const
{
    return FileFilterInCurrentLanguage(state_.language.LanguageDictionary, filter);
}

void FrmLogger::setFileChooser(FileChooser chooser)
{
    // An empty chooser brings the system dialogs back, so chooseFile_ can be called without a
    // check.
    chooseFile_ = chooser ? std::move(chooser) : FileChooser(systemFileChooser);
}

void FrmLogger::CmdSaveLogOsc_Click()
{
    // Anything that fails leaves the recording stopped and unsaved, so it
    // can be saved again.
    if (state_.logger.LoggerState != LoggerStopped)
        return;
    const QString chosen = chooseFile_(this, FileDialog::SaveTrace, state_.startup.paths.DataFolder, filterShown(SaveFilter));
    if (chosen.isEmpty() || !mayReplaceCompanion(chosen))
        return;
    LblBarra->show();
    ShpBarra->show();
    ShpBarra->resize(std::max(1, LblBarra->width() - 2 * BarRimPixels), ShpBarra->height());
    TraceProgress progress = barProgress();
    const bool copied = CopyLoggerFile(state_.startup.paths.LoggerTracePath, chosen, &progress);
    LblBarra->hide();
    ShpBarra->hide();
    if (!copied) {
        showPageError(NotSavedEntry, chosen);
        return;
    }
    // The page now shows the saved copy and no longer the temporary recording, so the copy is read
    // back as an opened trace would be.
    state_.session.LoggerFileToOpen = chosen;
    // Returning here leaves the state at stopped, which is what allows another try.
    if (!readOpenedTrace())
        return;
    showOpenedTrace(SavedReadoutX);
    afterRequest(requests_.saveCompanion(state_, chosen));
    // From here on the recording counts as saved: CmdOpen_Click no longer asks before replacing
    // it.
    state_.logger.LoggerState = LoggerIdle;
}

// The dialog asked about the trace itself; an earlier trace's companion of
// that name, without its trace, is asked about here.
bool FrmLogger::mayReplaceCompanion(const QString& trace)
{
    const QString companion = companionPathOf(trace, state_.edition.savedConfigExtension);
    // An existing trace was already confirmed in the dialog, and with no companion there is
    // nothing to lose. The question is put only when both tests fail, and any answer but yes gives
    // up the save.
    return QFileInfo::exists(trace) || !QFileInfo::exists(companion)
        || askPage(ReplaceCompanionEntry, companion) == UserPrompts::Answer::Yes;
}

void FrmLogger::CmdOpen_Click()
{
    // A stopped recording is not saved yet: opening a trace replaces it.
    if (state_.logger.LoggerState == LoggerStopped && askPage(DiscardRecordingEntry) != UserPrompts::Answer::Yes)
        return;
    const QString chosen = chooseFile_(this, FileDialog::Open, state_.startup.paths.DataFolder, filterShown(OpenFilter));
    // Made after the file dialog has closed, so the wait cursor covers only the checks and the
    // request, up to whichever return is taken.
    const HourglassPointer hourglass;
    if (chosen.isEmpty() || !FileExists(chosen))
        return;
    // Showing it would go offline for an empty view.
    if (!holdsTraceRecord(chosen)) {
        showPageError(NoTraceEntry);
        return;
    }
    afterRequest(requests_.open(state_, chosen));
}

void FrmLogger::showPageError(int entry, const QString& path)
{
    // Here and in askPage the path takes the place of {0}; a text without {0} is shown as it
    // stands.
    const QString text = state_.language.LanguageDictionary.currentText(textBase() + entry);
    state_.prompts.showMessage(state_.edition.windowTitle, QString(text).replace(QStringLiteral("{0}"), path),
                               UserPrompts::Icon::Critical, UserPrompts::Buttons::Ok);
}

UserPrompts::Answer FrmLogger::askPage(int entry, const QString& path)
{
    const QString text = state_.language.LanguageDictionary.currentText(textBase() + entry);
    return state_.prompts.showMessage(state_.edition.windowTitle, QString(text).replace(QStringLiteral("{0}"), path),
                                      UserPrompts::Icon::Question, UserPrompts::Buttons::YesNo);
}

void FrmLogger::afterRequest(TraceRequest placed)
{
    // A held request starts the 100 ms timer. Each tick goes through retryHeldRequest back to
    // here, so the timer runs until the request is placed and is then stopped.
    if (placed == TraceRequest::Held) {
        requestRetry_.start();
        return;
    }
    requestRetry_.stop();
    // The request has been placed all the same; the user is only told that the companion was not
    // found.
    if (placed == TraceRequest::PlacedWithoutCompanion)
        showPageError(MissingCompanionEntry);
}

void FrmLogger::retryHeldRequest()
{
    afterRequest(requests_.retry(state_));
}

// Loads the trace named in LoggerFileToOpen and puts the cursor at the left edge of the plot. The
// idle state marks the trace as one with nothing to save, so the save handler ignores it and the
// next opening asks no question.
void FrmLogger::ApriFileLogger()
{
    readOpenedTrace();
    showOpenedTrace(data_.view.TraceViewLeft);
    CmdEsporta->setEnabled(true);
    state_.logger.LoggerState = LoggerIdle;
}

void FrmLogger::CmdEsporta_Click()
{
    state_.clock.pumpEvents();
    const QString chosen = chooseFile_(this, FileDialog::SaveExport, state_.startup.paths.DataFolder, filterShown(ExportFilter));
    // An empty name means the dialog was cancelled.
    if (chosen.isEmpty())
        return;
    // The export is built in memory first, so the chosen file is not touched until the whole text
    // is ready.
    QBuffer text;
    text.open(QIODevice::WriteOnly);
    writeTraceExport(text, data_.LoggerChannels, data_.trace);
    // Whole or not at all: a cut export would take the place of the earlier file.
    if (!SaveFileBytes(chosen, text.data()))
        showPageError(ExportNotSavedEntry, chosen);
}
