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

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>

namespace {

constexpr quint32 PageBackColour = 0xDDDDDD;
constexpr quint32 BarBackColour = 0xFAD5C7; // RGB (199, 213, 250)
constexpr quint32 ExportBackColour = 0xC0FFFF;
constexpr quint32 CursorColour = 0x00FF00;
constexpr int RunOption = 0;
constexpr int StopOption = 1;
constexpr TwipsRect PctPlace {2520, 630, 8145, 5775};
constexpr int RequestRetryMs = 100;
constexpr int MissingCompanionEntry = 14;
constexpr int NoTraceEntry = 19;
constexpr double SavedReadoutX = 60;

const QString SaveFilter = QStringLiteral("View Files  (*.vfl)");
const QString OpenFilter = QStringLiteral("View Files  (*.vfl);;Text Files  (*.txt)");
const QString ExportFilter = QStringLiteral("Mod Files (*.txt)");

QString systemFileChooser(QWidget* parent, FrmLogger::FileDialog kind, const QString& folder, const QString& filter)
{
    if (kind == FrmLogger::FileDialog::Open)
        return QFileDialog::getOpenFileName(parent, QString(), folder, filter);
    return QFileDialog::getSaveFileName(parent, QString(), folder, filter);
}

struct HourglassPointer {
    HourglassPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourglassPointer() { QApplication::restoreOverrideCursor(); }
};

QRect px(double left, double top, double width, double height)
{
    return twipsToPixelRect(TwipsRect {left, top, width, height});
}

QLabel* colouredLabel(QWidget* parent, quint32 back, quint32 fore)
{
    auto* label = new QLabel(parent);
    label->setAutoFillBackground(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, fromWindowsColor(back));
    pal.setColor(QPalette::WindowText, fromWindowsColor(fore));
    label->setPalette(pal);
    return label;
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
    const int textRight = mark.x() + (mark.width() + mark.fontMetrics().horizontalAdvance(mark.text()) + 1) / 2;
    return textRight > plotWidth;
}

} // namespace

FrmLogger::FrmLogger(ProgramState& state, QWidget* parent)
    : QWidget(parent), state_(state), data_(state.loggerPage), chooseFile_(systemFileChooser)
{
    setObjectName(QStringLiteral("FrmLogger"));
    resize(DesignWidth / 15, DesignHeight / 15);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, fromWindowsColor(PageBackColour));
    setPalette(pal);

    Frame1 = new QFrame(this);
    Frame1->setGeometry(px(60, 60, 10005, 615));
    Frame1->setAutoFillBackground(true);
    QPalette bar = Frame1->palette();
    bar.setColor(QPalette::Window, fromWindowsColor(BarBackColour));
    Frame1->setPalette(bar);
    CmdZoomOut = addButton(QStringLiteral("\u2195-"), 90);
    CmdZoomIn = addButton(QStringLiteral("\u2195+"), 720);
    CmdUp = addButton(QStringLiteral("\u25B2"), 1350);
    CmdDw = addButton(QStringLiteral("\u25BC"), 1980);
    CmdOpen = addButton(QStringLiteral("Open"), 3240);
    CmdSaveLogOsc = addButton(QStringLiteral("Save"), 3870);
    CmdSaveLogOsc->setEnabled(false);
    for (int i = 0; i < 2; ++i) {
        OptRun[i] = addButton(i == RunOption ? QStringLiteral("\u25CF") : QStringLiteral("\u25A0"), 4500 + 630 * i);
        OptRun[i]->setMode(LvButton::Mode::Option);
        connect(OptRun[i], &QAbstractButton::clicked, this, [this, i] { OptRun_Click(i); });
    }
    OptRun[StopOption]->setValue(true);
    CmdPrev = addButton(QStringLiteral("<<"), 6030);
    CmdZOut = addButton(QStringLiteral("-"), 6660);
    CmdReset = addButton(QStringLiteral("0"), 7290, 600);
    CmdZin = addButton(QStringLiteral("+"), 8010);
    CmdNext = addButton(QStringLiteral(">>"), 8640);
    CmdEsporta = addButton(QStringLiteral("Ex"), 9270);
    CmdEsporta->setBackColor(ExportBackColour);
    CmdEsporta->setEnabled(false);
    CmdEsporta->hide();
    connect(CmdPrev, &QAbstractButton::clicked, this, &FrmLogger::CmdPrev_Click);
    connect(CmdNext, &QAbstractButton::clicked, this, &FrmLogger::CmdNext_Click);
    connect(CmdZin, &QAbstractButton::clicked, this, &FrmLogger::CmdZin_Click);
    connect(CmdZOut, &QAbstractButton::clicked, this, &FrmLogger::CmdZOut_Click);
    connect(CmdReset, &QAbstractButton::clicked, this, &FrmLogger::CmdReset_Click);
    connect(CmdUp, &QAbstractButton::clicked, this, &FrmLogger::CmdUp_Click);
    connect(CmdDw, &QAbstractButton::clicked, this, &FrmLogger::CmdDw_Click);
    connect(CmdZoomIn, &QAbstractButton::clicked, this, &FrmLogger::CmdZoomIn_Click);
    connect(CmdZoomOut, &QAbstractButton::clicked, this, &FrmLogger::CmdZoomOut_Click);
    connect(CmdSaveLogOsc, &QAbstractButton::clicked, this, &FrmLogger::CmdSaveLogOsc_Click);
    connect(CmdOpen, &QAbstractButton::clicked, this, &FrmLogger::CmdOpen_Click);
    connect(CmdEsporta, &QAbstractButton::clicked, this, &FrmLogger::CmdEsporta_Click);
    requestRetry_.setInterval(RequestRetryMs);
    connect(&requestRetry_, &QTimer::timeout, this, &FrmLogger::retryHeldRequest);

    buildPicture();
    buildChannelColumn();
    loadPage();
    state_.forms.FrmLogger = this;
}

FrmLogger::~FrmLogger()
{
    static FrmLoggerOps idle;
    if (state_.forms.FrmLogger == this)
        state_.forms.FrmLogger = &idle;
}

LvButton* FrmLogger::addButton(const QString& caption, int left, int width)
{
    auto* b = new LvButton(Frame1);
    b->setCaption(caption);
    b->setGeometry(px(left, 30, width, 465));
    return b;
}

void FrmLogger::buildPicture()
{
    Pct = new LoggerPicture(this);
    Pct->setGeometry(twipsToPixelRect(PctPlace));
    Pct->onMouseMove = [this](double x) { Pct_MouseMove(x); };
    ScrlTime = new QScrollBar(Qt::Horizontal, Pct);
    ScrlTime->setTracking(false);
    ScrlTime->hide();
    connect(ScrlTime, &QScrollBar::sliderMoved, this, &FrmLogger::ScrlTime_Scroll);
    connect(ScrlTime, &QScrollBar::sliderReleased, this, [this] { LblTempoScroll->hide(); });
    connect(ScrlTime, &QScrollBar::valueChanged, this, &FrmLogger::ScrlTime_Change);
    LblTempoScroll = colouredLabel(Pct, 0x000000, 0xFFFFFF);
    LblTempoScroll->resize(px(0, 0, 900, 255).size());
    LblTempoScroll->hide();
    timeLabel(0);
    LneCursor = new QFrame(Pct);
    LneCursor->setAutoFillBackground(true);
    QPalette green = LneCursor->palette();
    green.setColor(QPalette::Window, fromWindowsColor(CursorColour));
    LneCursor->setPalette(green);
    LneCursor->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (int k = 0; k < LoggerChannelCount; ++k) {
        LblFreccia[k] = colouredLabel(Pct, 0x000000, 0);
        LblFreccia[k]->setText(QStringLiteral(">"));
        LblFreccia[k]->resize(px(0, 0, 135, ArrowHeight).size());
        LblFreccia[k]->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    LblBarra = colouredLabel(Pct, 0xFFFFFF, 0);
    LblBarra->resize(px(0, 0, 4000, 375).size());
    ShpBarra = new QFrame(Pct);
    ShpBarra->setAutoFillBackground(true);
    ShpBarra->setStyleSheet(QStringLiteral("background: #000080"));
    LblBarra->hide();
    ShpBarra->hide();
}

void FrmLogger::buildChannelColumn()
{
    for (int k = 0; k < LoggerChannelCount; ++k) {
        LblSignal[k] = colouredLabel(this, 0x000000, 0);
        LblSignal[k]->setGeometry(px(90, 720 + 630 * k, 2355, 585));
        LblSignal[k]->setWordWrap(true);
        PctMostra[k] = colouredLabel(this, 0xFFFFFF, 0);
        PctMostra[k]->setGeometry(px(2160, 990 + 630 * k, 285, 285));
        PctMostra[k]->setAlignment(Qt::AlignCenter);
        LblSignal[k]->installEventFilter(this);
        PctMostra[k]->installEventFilter(this);
    }
    LblObdVal = new QLabel(this);
    LblObdVal->setGeometry(px(90, 5760, 2355, 855));
    LblTime2 = new QLabel(this);
    LblTime2->setGeometry(px(90, 6660, 2355, 375));
    LstVar = new QListWidget(this);
    LstVar->setGeometry(px(2430, 3240, 2985, 810));
    LstVar->setStyleSheet(QStringLiteral("background: #404040; color: white"));
    LstVar->hide();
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

int FrmLogger::textBase() const
{
    const ClsLingue& d = state_.language.LanguageDictionary;
    const int marker = d.findEntry(QStringLiteral("[Frm_Logger]"), 0);
    return marker >= 0 ? marker : d.UboundVoci() + 1;
}

void FrmLogger::CaricaLingua()
{
    const ClsLingue& d = state_.language.LanguageDictionary;
    const int base = textBase();
    LvButton* const tipped[] {CmdZoomOut, CmdZoomIn, CmdUp, CmdDw, CmdOpen, CmdSaveLogOsc, OptRun[0],
                              OptRun[1], CmdPrev, CmdZOut, CmdReset, CmdZin, CmdNext};
    for (int i = 0; i < 13; ++i)
        tipped[i]->setToolTip(d.currentText(base + i + 1));
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

void FrmLogger::PrepareShow(bool offline, bool exportVisible)
{
    for (LvButton* option : OptRun)
        option->setEnabled(!offline);
    if (offline && !OptRun[StopOption]->value()) {
        OptRun[StopOption]->setValue(true);
        OptRun_Click(StopOption);
    }
    CmdEsporta->setVisible(exportVisible);
}

void FrmLogger::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    PrepareShow(state_.session.SessionState == SessionStates::Offline, state_.shell.AccessLevel > 4385);
}

// --- Layout -----------------------------------------------------------------

void FrmLogger::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutPage();
}

void FrmLogger::layoutPage()
{
    const double pageW = width() * 15.0;
    const double pageH = height() * 15.0;
    Pct->setGeometry(twipsToPixelRect(
        TwipsRect {PctPlace.left, PctPlace.top, std::max(15.0, pageW - (PctPlace.left + 120)),
                   std::max(15.0, pageH - PctPlace.top - 180)}));
    const double h = Pct->heightTwips();
    LneCursor->setGeometry(int(cursorX_ / 15.0), 0, 1, Pct->height());
    for (int k = 0; k < LoggerChannelCount; ++k) {
        const QRect arrow = px(0, arrowTop(h, data_.LoggerChannels[k].Offset), 135, ArrowHeight);
        LblFreccia[k]->move(arrow.topLeft());
    }
    for (QLabel* label : LblRifTempo) {
        label->move(label->x(), int((h - 300) / 15.0));
        if (cutAtTheRight(*label, Pct->width()))
            label->hide();
    }
    DrawTraceWindow();
    LoggerViewState& view = data_.view;
    view.LivePlotX = view.LivePlotClearedTo = view.TraceViewLeft;
    ScrlTime->setGeometry(0, 0, std::max(1, Pct->width() - 4), ScrlTime->sizeHint().height());
    LblTempoScroll->move(Pct->width() - LblTempoScroll->width(), ScrlTime->height());
    LblBarra->move((Pct->width() - LblBarra->width()) / 2, (Pct->height() - LblBarra->height()) / 2);
    ShpBarra->setGeometry(LblBarra->x() + 4, LblBarra->y() + 4, LblBarra->width() - 8, LblBarra->height() - 8);
}

// --- Drawing ----------------------------------------------------------------

PlotGeometry FrmLogger::geometry() const
{
    const double h = Pct->heightTwips();
    return PlotGeometry {Pct->widthTwips(), h, zeroLinesOf(h, data_.LoggerChannels)};
}

void FrmLogger::paint(const PlotOutput& out)
{
    Pct->draw(out.commands);
    if (!out.labels.isEmpty())
        placeTimeLabels(out.labels);
    if (out.nextEnabled.has_value())
        CmdNext->setEnabled(*out.nextEnabled);
}

QLabel* FrmLogger::timeLabel(int index)
{
    while (LblRifTempo.size() <= index) {
        QLabel* label = colouredLabel(Pct, 0x000000, 0xFFFFFF);
        label->setAlignment(Qt::AlignCenter);
        label->resize(px(0, 0, 720, 255).size());
        label->move(0, int((Pct->heightTwips() - 300) / 15.0));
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
        int left = int(t.centreX / 15.0) - label->width() / 2;
        if (t.leftAtLeast0 && left < 0)
            left = 0;
        label->move(left, label->y());
        label->setVisible(t.visible && !cutAtTheRight(*label, Pct->width()));
    }
}

void FrmLogger::DrawTraceWindow()
{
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
    LneCursor->raise();
    Frame1->setEnabled(true);
}

void FrmLogger::DrawLineeRunMode()
{
    PlotOutput out;
    ::DrawLineeRunMode(data_.view, state_.logger, data_.LoggerChannels, geometry(), out);
    if (!out.commands.isEmpty())
        Pct->draw(out.commands);
}

void FrmLogger::placeCursor(double x)
{
    cursorX_ = x;
    LneCursor->setGeometry(int(x / 15.0), 0, 1, Pct->height());
}

void FrmLogger::ShowCursorReadout(double x)
{
    placeCursor(x);
    const ClsLingue& d = state_.language.LanguageDictionary;
    const int base = textBase();
    const ReadoutTexts texts {d.currentText(base + 15), d.currentText(base + 16), d.currentText(base + 17),
                              d.currentText(base + 18)};
    const CursorReadout r = cursorReadout(x, state_.logger, data_, texts, state_.startup.DecimalSeparator);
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
    LblSignal[channel]->setText(channelLabelText(c));
    channelChanged();
    DrawTraceWindow();
}

void FrmLogger::LblSignal_MouseDown(int channel, Qt::MouseButton button)
{
    SelectChannel(channel);
    if (button != Qt::RightButton)
        return;
    const QString name = data_.LoggerChannels[channel].Name;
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
    if (listClickGuard_ || row < 0 || row >= data_.LoggerVariables.size())
        return;
    listClickGuard_ = true;
    LoggerChannel& c = data_.LoggerChannels[selectedChannel_];
    assignVariable(c, data_.LoggerVariables[row], nameColumnFor(state_.language.LanguageDictionary.IdLingua()));
    LblSignal[selectedChannel_]->setText(c.Name);
    LstVar->hide();
    state_.clock.pumpEvents();
    channelChanged();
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
                return true;
            }
            if (watched == PctMostra[k]) {
                PctMostra_Click(k);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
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
    LoggerData& logger = state_.logger;
    // The run option clicked again while it is on: a restart would empty
    // "Logger.tmp" and the rings of the recording under way.
    if (logger.LoggerState == LoggerRecording)
        return;
    const QList<EcuBlock>& blocks = state_.link.EcuBlocks;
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
    CmdSaveLogOsc->setEnabled(true);
    CmdOpen->setEnabled(true);
    CmdEsporta->setEnabled(false);
}

// --- Window navigation ------------------------------------------------------

void FrmLogger::afterWindowMove()
{
    DrawTraceWindow();
    ShowCursorReadout(cursorX_);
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
    layoutPage();
    WriteChannelSet(state_.startup.paths.OsciSettingsPath, data_.LoggerChannels);
    DrawTraceWindow();
}

void FrmLogger::ScrlTime_Scroll(int value)
{
    const TraceArrays& trace = data_.trace;
    scrollRecord_ = 90 * value;
    lastScrollValue_ = value;
    if (scrollRecord_ >= 0 && scrollRecord_ < trace.TraceSamples.size()) {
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
    if (value == lastScrollValue_) {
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
    if (x >= data_.view.TraceViewLeft)
        ShowCursorReadout(x);
}

void FrmLogger::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyReleaseEvent(event);
        return;
    }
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
    progress.width = float(std::max(1, LblBarra->width() - 8) * 15);
    progress.setWidth = [this](float twips) {
        ShpBarra->resize(std::max(1, int(twips / 15.0f)), ShpBarra->height());
    };
    progress.pumpEvents = [this] { state_.clock.pumpEvents(); };
    return progress;
}

bool FrmLogger::readOpenedTrace()
{
    LblBarra->show();
    ShpBarra->show();
    ShpBarra->resize(std::max(1, LblBarra->width() - 8), ShpBarra->height());
    TraceProgress progress = barProgress();
    const bool read = ReadTraceFile(data_.trace, state_.session.LoggerFileToOpen, data_.LoggerChannels, state_.link,
                                    state_.startup.config.InjectionTimeOffset, data_.TraceReadBusy, &progress);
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
    CmdSaveLogOsc->setEnabled(false);
    DrawTraceWindow();
    ShowCursorReadout(readoutX);
    for (LvButton* b : {CmdPrev, CmdZin, CmdZOut})
        b->setEnabled(true);
    ScrlTime->show();
}

void FrmLogger::CmdSaveLogOsc_Click()
{
    // Anything that fails leaves the recording stopped and unsaved, so it
    // can be saved again.
    if (state_.logger.LoggerState != LoggerStopped)
        return;
    const QString chosen = chooseFile_(this, FileDialog::Save, state_.startup.paths.DataFolder, SaveFilter);
    if (chosen.isEmpty())
        return;
    LblBarra->show();
    ShpBarra->show();
    ShpBarra->resize(std::max(1, LblBarra->width() - 8), ShpBarra->height());
    TraceProgress progress = barProgress();
    const bool copied = CopyLoggerFile(state_.startup.paths.LoggerTracePath, chosen, &progress);
    LblBarra->hide();
    ShpBarra->hide();
    if (!copied)
        return;
    state_.session.LoggerFileToOpen = chosen;
    if (!readOpenedTrace())
        return;
    showOpenedTrace(SavedReadoutX);
    afterRequest(requests_.saveCompanion(state_, chosen));
    state_.logger.LoggerState = LoggerIdle;
}

void FrmLogger::CmdOpen_Click()
{
    const QString chosen = chooseFile_(this, FileDialog::Open, state_.startup.paths.DataFolder, OpenFilter);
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

void FrmLogger::showPageError(int entry)
{
    state_.prompts.showMessage(state_.edition.windowTitle,
                               state_.language.LanguageDictionary.currentText(textBase() + entry),
                               UserPrompts::Icon::Critical, UserPrompts::Buttons::Ok);
}

void FrmLogger::afterRequest(TraceRequest placed)
{
    if (placed == TraceRequest::Held) {
        requestRetry_.start();
        return;
    }
    requestRetry_.stop();
    if (placed == TraceRequest::PlacedWithoutCompanion)
        showPageError(MissingCompanionEntry);
}

void FrmLogger::retryHeldRequest()
{
    afterRequest(requests_.retry(state_));
}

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
    const QString chosen = chooseFile_(this, FileDialog::Save, state_.startup.paths.DataFolder, ExportFilter);
    if (chosen.isEmpty())
        return;
    QFile file(chosen);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    writeTraceExport(file, data_.LoggerChannels, data_.trace);
}
