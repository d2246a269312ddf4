#pragma once

#include "forms/frm_logger_ops.h"
#include "pages/logger/logger_view.h"
#include "pages/logger/trace_commands.h"
#include "base/user_prompts.h"
#include "ui/controls/design_form.h"
#include "ui/controls/design_table.h"
#include "base/program_timer.h"


#include <array>
#include <functional>

class LoggerPicture;
class QFrame;
class QListWidget;
struct ProgramState;

// Page 1: records the live and OBD replies with a live eight-channel sweep,
// and shows an opened trace window by window, zoomed and scrolled.
class FrmLogger : public DesignForm, public FrmLoggerOps {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 12000;
    static constexpr int DesignHeight = 7005;

    explicit FrmLogger(ProgramState& state, QWidget* parent = nullptr);
    ~FrmLogger() override;

    void DrawLineeRunMode() override;
    void CaricaLingua() override;
    void ApriFileLogger() override;
    void RecordingCut(int systemError) override;

    // The file dialogs: the chosen path, or "" when cancelled. Tests script
    // it; an empty chooser puts the system's dialogs back.
    enum class FileDialog { SaveTrace, SaveExport, Open };
    using FileChooser =
        std::function<QString(QWidget* parent, FileDialog kind, const QString& folder, const QString& filter)>;
    void setFileChooser(FileChooser chooser);
    // Page 1 is being shown: offline the run pair is disabled and the stop
    // selected (ending a recording); the export button by access level.
    void PrepareShow(bool offline, bool exportVisible);

    void DrawTraceWindow();
    void ShowCursorReadout(double x);
    void SelectChannel(int channel);
    // Label and arrow colours, visibility marks and arrows from the channels.
    void showChannelMarks();

    // Handlers, public for the tests.
    // A click on an option that is already on changes nothing: the run
    // option does not restart a recording, the stop option stops none.
    void OptRun_Click(int index);
    void CmdNext_Click();
    void CmdPrev_Click();
    void CmdZin_Click();
    void CmdZOut_Click();
    void CmdReset_Click();
    void ScrlTime_Scroll(int value);
    void ScrlTime_Change(int value);
    void Pct_MouseMove(double x);
    void CmdUp_Click();
    void CmdDw_Click();
    void CmdZoomIn_Click();
    void CmdZoomOut_Click();
    void PctMostra_Click(int channel);
    void LblSignal_MouseDown(int channel, Qt::MouseButton button);
    void LstVar_Click(int row);
    void CmdSaveLogOsc_Click();
    void CmdOpen_Click();
    void CmdEsporta_Click();
    // A command waiting for a free request mailbox.
    bool holdingRequest() const { return requests_.holding(); }
    int selectedChannel() const { return selectedChannel_; }

    double cursorX() const { return cursorX_; }
    LoggerPageData& data() { return data_; }

    QFrame* Frame1 = nullptr;
    LvButton* CmdZoomOut = nullptr;
    LvButton* CmdZoomIn = nullptr;
    LvButton* CmdUp = nullptr;
    LvButton* CmdDw = nullptr;
    LvButton* CmdOpen = nullptr;
    LvButton* CmdSaveLogOsc = nullptr;
    std::array<LvButton*, 2> OptRun {};
    LvButton* CmdPrev = nullptr;
    LvButton* CmdZOut = nullptr;
    LvButton* CmdReset = nullptr;
    LvButton* CmdZin = nullptr;
    LvButton* CmdNext = nullptr;
    LvButton* CmdEsporta = nullptr;
    LoggerPicture* Pct = nullptr;
    QScrollBar* ScrlTime = nullptr;
    QLabel* LblTempoScroll = nullptr;
    QList<QLabel*> LblRifTempo;
    QFrame* LneCursor = nullptr;
    std::array<QLabel*, LoggerChannelCount> LblFreccia {};
    QLabel* LblBarra = nullptr;
    QFrame* ShpBarra = nullptr;
    std::array<QLabel*, LoggerChannelCount> LblSignal {};
    std::array<QLabel*, LoggerChannelCount> PctMostra {};
    QLabel* LblObdVal = nullptr;
    QLabel* LblTime2 = nullptr;
    QListWidget* LstVar = nullptr;

protected:
    void afterPlacing() override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    static QList<DesignRow<FrmLogger>> designTable();
    void finishControls();
    void loadPage();
    void layoutPage();
    void placeCursor(double x);
    PlotGeometry geometry() const;
    void paint(const PlotOutput& out);
    void placeTimeLabels(const QList<TimeLabel>& labels);
    QLabel* timeLabel(int index);
    void startRecording();
    void stopRecording();
    void offerStoppedRecording();
    // The page's text at the entry in an error box, a file's path in place
    // of its "{0}".
    void showPageError(int entry, const QString& path = QString());
    // The same as a Yes/No question.
    UserPrompts::Answer askPage(int entry, const QString& path = QString());
    bool mayReplaceCompanion(const QString& trace);
    void tellRecordingCut();
    // A dialog filter with its names in the language shown.
    QString filterShown(const QString& filter) const;
    void afterWindowMove();
    void channelChanged();
    void paintChannelLabel(int channel, bool selected);
    int textBase() const;
    TraceProgress barProgress();
    bool readOpenedTrace();
    void showOpenedTrace(double readoutX);
    void placeTraceOpen(const QString& path);
    void afterRequest(TraceRequest placed);
    void retryHeldRequest();

    ProgramState& state_;
    LoggerPageData& data_; // program-wide, in ProgramState
    // The page's controls keep their design place at every size; only the
    // picture grows with the page, so this layout is never applied.
    DesignLayout fixedLayout_;
    DesignCaptions captions_;
    FormSlot<FrmLoggerOps> slot_;
    double cursorX_ = 0;
    qsizetype lastWindowCommands_ = 0;
    qint32 scrollRecord_ = 0;
    qint32 lastScrollValue_ = 0;
    int selectedChannel_ = 0;
    bool listClickGuard_ = false;
    QString obdTag_;
    FileChooser chooseFile_;
    TraceFileRequests requests_;
    ProgramTimer requestRetry_;
    // The cut's box waits until no read of the session is under way.
    ProgramTimer cutNotice_;
    int cutError_ = 0;
};
