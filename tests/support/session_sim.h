#pragma once

// The installer's whole session, simulated: the real main window on the
// in-process simulated ECUs (sim_ecu_window.h), driven by a list of steps
// (session_sim_steps.h) with keys and clicks on its real widgets, the
// session tick run here, and after every step the checks of what each ECU,
// the boxes, the pages and the marks must be.
//
//   SessionSim sim;
//   const SimOutcome outcome = sim.run(chooseSimSteps(seedBytes(7, 400)));
//   if (outcome.failed()) ... outcome.describe()
//
// Needs torvin_ui, linkserver_core and Qt Test.

#include "support/ecu_read_back.h"
#include "support/held_key.h"
#include "support/real_box_closed_by_key.h"
#include "support/real_failures.h"
#include "support/session_sim_files.h"
#include "support/session_sim_record.h"
#include "support/session_sim_steps.h"
#include "support/shown_values.h"
#include "support/sim_ecu_window.h"

#include "access/access_levels.h"
#include "access/access_passwords.h"
#include "config/firmware_update.h"
#include "editions/edition.h"
#include "forms/page_ids.h"
#include "link/ecu_block.h"
#include "link/ecu_frame.h"
#include "link/ecu_identity.h"
#include "link/fuel_map.h"
#include "link/map_data.h"
#include "link/session_data.h"
#include "pages/map/line_page.h"
#include "pages/compensation/compensation_tables.h"
#include "program/program_state.h"
#include "sim_frames.h"
// The link server's header, not this folder's stand_in.h.
#include <stand_in.h>
#include "ui/calibration/frm_autotuning.h"
#include "ui/changeover/frm_vepcommutazione.h"
#include "ui/changeover/frm_vepsensori.h"
#include "ui/compensation/frm_compensa.h"
#include "ui/compensation/frm_veplambda.h"
#include "ui/config/frm_firmware.h"
#include "ui/config/frm_veploadsave.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/windows_color.h"
#include "ui/dashboard/frm_commutatore.h"
#include "ui/diagnosis/frm_error.h"
#include "ui/diagnosis/frm_vepdiagnosi.h"
#include "ui/diagnosis/frm_wizard.h"
#include "ui/logger/frm_logger.h"
#include "ui/map/frm_abilautoadat.h"
#include "ui/map/frm_matrix.h"
#include "ui/map/frm_retta.h"
#include "ui/map/frm_vepcarburazione.h"
#include "ui/menu/frm_pw.h"
#include "ui/menu/frm_vepmenu.h"
#include "ui/obd/frm_obd.h"
#include "ui/settings/frm_lotto.h"
#include "ui/settings/frm_misc.h"
#include "ui/shell/frm_vepportsearch.h"
#include "ui/startup/frm_enter_value.h"
#include "ui/startup/frm_update.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QDebug>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

// The checks, by number.
namespace SimCheck {
inline constexpr int EcuHoldsItsRecord = 1;
inline constexpr int FailedWriteIsSaid = 2;
inline constexpr int PageShowsTheEcu = 3;
inline constexpr int NoMarkLeftUp = 4;
inline constexpr int NoHang = 5;
// The grids and the guided test refuse input while the program searches:
// at once, with nothing made from it.
inline constexpr int RefusedInSearch = 6;
// The release of the key that closed a box acts on nothing after it.
inline constexpr int KeyActsOnce = 7;
}

struct SimOutcome {
    int failedCheck = 0;   // 0: every step held every check
    int failedStep = -1;   // the step after which it failed
    QString what;
    QStringList events;    // what the run saw, step by step
    int stepsRun = 0;
    int ticks = 0;

    bool failed() const { return failedCheck != 0; }
    QString describe(const QList<SimStep>& steps) const
    {
        QString text = QStringLiteral("check %1 failed after step %2: %3\nsteps: %4\nrun:\n  %5")
                           .arg(failedCheck)
                           .arg(failedStep + 1)
                           .arg(what, describeSimSteps(steps.mid(0, failedStep + 1)), events.join(u"\n  "));
        return text;
    }
};

// Qt's own timers hold still: their events never come, so that real time
// never decides what a run does. The program's timers run on the test clock
// (sim_ecu_window.h).
class RealTimersHeld final : public QObject {
public:
    RealTimersHeld() { QApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return event->type() == QEvent::Timer && qobject_cast<QTimer*>(watched) != nullptr;
    }
};

class SessionSim {
public:
    explicit SessionSim(const Edition& edition = makeFirstEdition()) : edition_(edition) {}
    SessionSim(SessionSim&&) = default;
    SessionSim& operator=(SessionSim&&) = default;

    // Every how many ticks at most the sequence must go idle after a step.
    static constexpr int IdleTicks = 300;
    // How many ticks on end idle is idle.
    static constexpr int QuietTicks = 10;
    // More link requests than this in one tick: it does not end.
    static constexpr int MostFramesInATick = 3000;
    // ... or more than this many seconds of the test clock.
    static constexpr double MostSecondsInATick = 300.0;
    // A calibration runs inside one tick: that tick may take this many times as much.
    static constexpr int CalibrationTickLonger = 10;

    SimOutcome run(const QList<SimStep>& steps)
    {
        startAfresh();
        steps_ = steps;
        clock_ = std::make_unique<FakeClock>();
        timersHeld_ = std::make_unique<RealTimersHeld>();
        prompts_ = std::make_unique<RecordingPrompts>();
        notices_ = std::make_unique<NoticeWatch>();
        prompts_->noticesTo = notices_.get();
        // What an earlier run copied is no part of this one.
        QApplication::clipboard()->clear();
        world_ = std::make_unique<SimEcuWindow>(*clock_);
        world_->makeEcusWith(*maker_);
        if (!world_->start(edition_, *prompts_, [this](SimEcuWindow& world) {
                stageRun(world);
                stageCorrectionLine(world);
            })) {
            outcome_.failedCheck = SimCheck::NoHang;
            outcome_.what = QStringLiteral("the program did not start");
            return finish();
        }
        state_ = &world_->state();
        state_->startup.config.AdaptivityWarningEnabled = true;
        answerer_ = std::make_unique<QuestionAnswerer>([this](FrmAbilAutoAdat& dialog) { answerQuestion(dialog); });
        unasked_ = std::make_unique<UnaskedValueDialogs>([this] { note(QStringLiteral("  a value dialog, unasked")); });
        if (auto* wizard = dynamic_cast<FrmWizard*>(state_->forms.FrmWizard))
            wizard->setBeeper([this] { ++wizardBeeps_; });
        world_->port().tamper = [this](const QByteArray& request, const QByteArray& reply) {
            return tampered(request, reply);
        };
        world_->port().refuse = [this](const QByteArray& request) { return refused(request); };
        link_ = &recordLinkRequests(*state_);
        link_->fault = [this](const LinkRequest& request) { return sent(request); };
        cableInAir_ = maker_->make(world_->standIn.dictionary(), world_->standIn.preset(), nullptr);
        if (cableInAir_)
            cableInAir_->faults().silentAfterFrames = 0;
        behind_ = 0;
        // The first connection, as the program starts.
        if (!settle(-1))
            return finish();
        if (state_->session.SessionState != SessionStates::Online) {
            fail(SimCheck::NoHang, -1, QStringLiteral("the program found no ECU at its start"));
            return finish();
        }
        for (int i = 0; i < SimEcuCount; ++i) {
            records_[i].take(ecu(i), ecuOwnBlocks(), ecuOwnFields());
            // The injectors it enables and switches itself; to petrol only when told.
            records_[i].ownStates(ecu(i), 3, {9, 10, 11, 12, 13, 14, 15, 16}, {1, 2, 3});
            takeOwnFlagBits(i);
            serials_[i] = serialOf(ecu(i));
        }
        startInterval();
        for (int i = 0; i < steps.size(); ++i) {
            note(describeSimStep(steps[i]));
            step_ = i;
            perform(steps[i]);
            outcome_.stepsRun = i + 1;
            if (outcome_.failed())
                return finish();
            // A fault waits for the frames it is armed for: the next action's.
            const bool last = i + 1 == steps.size();
            if (isSimFault(steps[i].kind) && !last)
                continue;
            const bool settled = settle(i);
            // The key is for the next box: the write's, which may come as a
            // step settles, or a later step's.
            if (prompts().shown.size() > heldBoxFrom_)
                heldBox_.reset();
            if (!settled || outcome_.failed())
                return finish();
            if (ended()) {
                // A link time-out ends the program: what the ECUs hold is all there is to check.
                note(QStringLiteral("the program ended"));
                checkRecords(i);
                return finish();
            }
            if (!checkAll(i, steps[i]))
                return finish();
            startInterval();
        }
        return finish();
    }

private:
    // Nothing of an earlier run is left but the ECUs made from the same files.
    void startAfresh()
    {
        std::shared_ptr<SimEcuMaker> maker = std::move(maker_);
        *this = SessionSim(edition_);
        maker_ = maker ? std::move(maker) : std::make_shared<SimEcuMaker>();
    }

    // Blocks the ECU changes itself: live values, faults, what it learns.
    static QSet<int> ecuOwnBlocks() { return {1, 4, 10, 12, 18, 20, 21}; }
    // And the fields of the other blocks it changes: block 2's fuel in use,
    // counters and (takeOwnFlagBits) the flag bit it lowers itself, block
    // 15's procedure result, block 19's slots shared with block 12.
    static QMap<int, QList<int>> ecuOwnFields()
    {
        return {{2, {1, 3, 4, 7, 9, 10, 11}}, {15, {77}}, {19, {0, 1, 2, 3, 4, 5, 6, 7}}};
    }

    // The serial fields of the ECU's production data, as it holds them.
    static QList<qint32> serialOf(const SimEcu& ecu)
    {
        QList<qint32> serial;
        for (int f = 0; f < 6 && f < ecu.blocks().fieldCount(5); ++f)
            serial << static_cast<qint32>(ecu.blocks().value(5, f));
        return serial;
    }

    SimOutcome finish()
    {
        heldBox_.reset();
        answerer_.reset();
        unasked_.reset();
        // The close is no part of the run: the program's own timers may run
        // it, so real time decides what it sends, and the run notes none of it.
        closing_ = true;
        timersHeld_.reset();
        if (world_ && world_->window && !ended()) {
            world_->window->close();
            world_->tickUntil([&] { return ended(); }, 400);
            // A guided test that does not let go holds the close: the window goes without it.
            if (!ended())
                world_->window.reset();
        }
        world_.reset();
        state_ = nullptr;
        link_ = nullptr;
        return outcome_;
    }

    SimEcu& ecu(int i) { return world_->ecu(static_cast<SimEcuWindow::Ecu>(i)); }
    // The ECU at the end of the cable (once it is plugged in).
    int behind() const { return behind_; }
    RecordingPrompts& prompts() { return *prompts_; }

    void noteNewBoxes()
    {
        for (; notedBoxes_ < prompts().shown.size(); ++notedBoxes_)
            note(QStringLiteral("  box: ") + prompts().shown[notedBoxes_].text.simplified());
    }

    void note(const QString& text)
    {
        if (closing_)
            return;
        outcome_.events << text;
        if (qEnvironmentVariableIsSet("SESSION_SIM_TRACE"))
            qInfo().noquote() << "sim:" << text << "(tick" << outcome_.ticks << ")";
    }

    bool fail(int check, int step, const QString& what)
    {
        if (outcome_.failed())
            return false; // the first failure is the one the run reports
        outcome_.failedCheck = check;
        outcome_.failedStep = step;
        outcome_.what = what;
        return false;
    }

    // ---- the link's faults, armed for frames to come

    struct Armed {
        SimStepKind kind;
        int atFrame;
        int extra;
    };

    // Every request the program sends its link: the frames are counted here,
    // answered or not.
    RecordingLinkChannel::Fault sent(const LinkRequest& request)
    {
        if (std::exchange(linkTimeOut_, false)) {
            ++cuts_;
            return RecordingLinkChannel::Fault::Unanswered;
        }
        // The cable is in the other ECU by the time the program searches.
        if (unplugged_ && state_->session.SessionState == SessionStates::Connecting) {
            unplugged_ = false;
            world_->swapTo(static_cast<SimEcuWindow::Ecu>(behind_));
            note(QStringLiteral("  the cable is in ECU %1 (frame %2)").arg(simEcuName(behind_)).arg(frames_));
        }
        const int frame = frames_++;
        postFrameActionAt(frame);
        pressThePedal();
        postDisplayTickInSearch();
        // A tick that never ends: the faults give way so that it can; if it
        // still does not, nothing can end it but the process.
        // A calibration runs inside one tick, to its end.
        const int mostFrames = handOn_ ? CalibrationTickLonger * MostFramesInATick : MostFramesInATick;
        const double mostSeconds = handOn_ ? CalibrationTickLonger * MostSecondsInATick : MostSecondsInATick;
        const bool tooLong = clock_->microseconds() - tickStartUs_ > mostSeconds * 1e6;
        if ((++framesInTick_ > mostFrames || tooLong) && !hung_) {
            hung_ = true;
            armed_.clear();
            if (std::exchange(unplugged_, false))
                world_->swapTo(static_cast<SimEcuWindow::Ecu>(behind_));
        }
        if (framesInTick_ > 2 * mostFrames || clock_->microseconds() - tickStartUs_ > 2 * mostSeconds * 1e6) {
            fail(SimCheck::NoHang, int(steps_.size()) - 1,
                 QStringLiteral("a tick sent %1 requests in %2 s of its clock and does not end")
                     .arg(framesInTick_)
                     .arg((clock_->microseconds() - tickStartUs_) / 1e6));
            std::fprintf(stderr, "%s\n", qPrintable(outcome_.describe(steps_)));
            std::abort();
        }
        if (request.command != LINK_SEND_FRAME)
            return RecordingLinkChannel::Fault::None;
        if (unplugged_)
            ++cuts_;
        else if (request.text.size() > 3 && isWriteCommand(static_cast<quint8>(request.text[3])))
            note(QStringLiteral("  ECU %1 gets write 0x%2 (frame %3)")
                     .arg(simEcuName(behind()))
                     .arg(static_cast<quint8>(request.text[3]), 2, 16, QChar(u'0'))
                     .arg(frame));
        return RecordingLinkChannel::Fault::None;
    }

    // A refusal: the ECU never carries the frame out and keeps what it held.
    std::optional<QByteArray> refused(const QByteArray& request)
    {
        const int frame = frames_ - 1;
        for (qsizetype i = 0; i < armed_.size(); ++i) {
            const Armed a = armed_[i];
            if (frame < a.atFrame)
                continue;
            if (a.kind != SimStepKind::Refusal)
                return std::nullopt; // an earlier fault takes this frame
            armed_.removeAt(i);
            ++cuts_;
            note(QStringLiteral("  ECU %1 refuses frame %2").arg(simEcuName(behind())).arg(frame));
            return request.size() > 3 ? simRefusal(static_cast<quint8>(request[3])) : QByteArray();
        }
        return std::nullopt;
    }

    // What reached the ECU behind the link, checked at the frame itself: a
    // write chosen for no ECU is seen as it lands, in a search or a download too.
    void checkWriteAsItLands(const QByteArray& request)
    {
        if (closing_ || outcome_.failed() || request.size() <= 3 || !isWriteCommand(static_cast<quint8>(request[3])))
            return;
        for (int i = 0; i < SimEcuCount; ++i) {
            if (&world_->port().ecu() != &ecu(i))
                continue;
            const QStringList found = records_[i].differences(ecu(i), simEcuName(i));
            if (!found.isEmpty())
                fail(SimCheck::EcuHoldsItsRecord, step_,
                     QStringLiteral("as frame %1 landed: ").arg(frames_ - 1) + found.join(QStringLiteral("; ")));
        }
    }

    std::optional<QByteArray> tampered(const QByteArray& request, const QByteArray& reply)
    {
        if (state_->session.SearchingForEcu) {
            searchAnsweredBy_ = unplugged_ ? -1 : behind_;
            connectionSeen_ = false;
        }
        checkWriteAsItLands(request);
        noteWriteCarriedOut(request);
        const int frame = frames_ - 1;
        for (qsizetype i = 0; i < armed_.size(); ++i) {
            const Armed a = armed_[i];
            if (frame < a.atFrame)
                continue;
            switch (a.kind) {
            case SimStepKind::LostAnswer:
                armed_.removeAt(i);
                ++cuts_;
                return std::nullopt;
            case SimStepKind::CutAnswer:
                armed_.removeAt(i);
                ++cuts_;
                return reply.left(std::min<qsizetype>(a.extra + 1, reply.size() - 1));
            case SimStepKind::Silence:
                if (frame >= a.atFrame + a.extra) {
                    armed_.removeAt(i);
                    continue;
                }
                ++cuts_;
                return std::nullopt;
            default: break;
            }
        }
        return reply;
    }

    // The frame of the last write each ECU carried out, and of the last
    // installer-log record among them.
    void noteWriteCarriedOut(const QByteArray& request)
    {
        if (closing_ || request.size() <= 3 || !isWriteCommand(static_cast<quint8>(request[3])))
            return;
        for (int i = 0; i < SimEcuCount; ++i)
            if (&world_->port().ecu() == &ecu(i))
                (static_cast<quint8>(request[3]) == CMD_WRITE_BLK17 ? lastLogFrame_ : lastWriteFrame_)[i] = frames_ - 1;
    }

    // A choice reached the ECU: a record of it goes into its installer log at
    // a page change, unless one went in after the write already. It is owed
    // with no fault when no fault is armed or on the way.
    void oweLogRecord(int i, bool faultLess)
    {
        if (lastLogFrame_[i] > lastWriteFrame_[i])
            return;
        const bool clean = faultLess && armed_.isEmpty() && !unplugged_ && !linkTimeOut_;
        if (!logOwed_[i] || clean)
            logOwedEpoch_[i] = clean ? faultEpoch_ : -1;
        logOwed_[i] = true;
    }
    void settleLogRecords()
    {
        for (int i = 0; i < SimEcuCount; ++i)
            if (logOwed_[i] && lastLogFrame_[i] > lastWriteFrame_[i])
                logOwed_[i] = false;
    }

    static bool isWriteCommand(quint8 command)
    {
        static const QSet<quint8> writes {CMD_WRITE_BLK2, CMD_WRITE_BLK3, CMD_WRITE_MAP, CMD_WRITE_BLK5,
                                          CMD_WRITE_MAP_DESC, CMD_WRITE_COM_RID, CMD_WRITE_COM_GAS,
                                          CMD_WRITE_COM_PRESS, CMD_WRITE_RIT_COM, CMD_WRITE_EMULA,
                                          CMD_WRITE_RPM_AXIS, CMD_WRITE_TINJ_AXIS, CMD_WRITE_BLK17,
                                          CMD_WRITE_COM_SMAG, CMD_WRITE_BLK14, CMD_WRITE_BLK15,
                                          CMD_WRITE_COM_MULTIAIR, CMD_WRITE_BLK19, CMD_WRITE_BLK20};
        return writes.contains(command);
    }

    // ---- the steps

    void perform(const SimStep& s)
    {
        if (isSimFault(s.kind)) {
            fault(s);
            return;
        }
        if (s.kind == SimStepKind::Ticks) {
            for (int i = 0; i < s.a; ++i)
                tick();
            return;
        }
        const auto action = [this, s] { act(s); };
        if (s.atFrame > 0 && !runsItsOwnTicks(s.kind)) {
            // Into the events the next tick pumps after a frame (a search's, a
            // download's), or else right after it.
            atFrame(frames_ + s.atFrame, action);
            for (int i = 0; i < IdleTicks && frameAction_; ++i)
                tick();
            QApplication::processEvents();
            flushFrameAction();
        } else {
            action();
        }
        noteNewBoxes();
        heldRepeats_ = 0;
    }

    // ---- stop-gap until the program's own timers run on the test clock:
    // inside a search the display timer comes due as the clock runs on, and
    // its tick comes at the program's next pump of events, as the timer's
    // event would.
    static constexpr double DisplayPeriodUs = 2 * SimEcuWindow::TickUs;
    void postDisplayTickInSearch()
    {
        if (closing_ || displayTickPosted_ || state_->session.SessionState != SessionStates::Connecting)
            return;
        if (clock_->microseconds() - lastDisplayUs_ < DisplayPeriodUs)
            return;
        displayTickPosted_ = true;
        QTimer::singleShot(0, QApplication::instance(), [this] {
            displayTickPosted_ = false;
            lastDisplayUs_ = clock_->microseconds();
            if (world_ && world_->window && state_->session.SessionState == SessionStates::Connecting) {
                note(QStringLiteral("  (display tick in the search, frame %1)").arg(frames_));
                Timer2_Timer(*state_);
            }
        });
    }
    // ---- end of the stop-gap

    // Posts the action as the ECU's reply to the frame `frame` arrives: it
    // comes at the program's next pump of events (in a search, a download,
    // its closing banner).
    void atFrame(int frame, std::function<void()> action)
    {
        frameAction_ = std::move(action);
        frameActionAt_ = frame;
    }
    void postFrameActionAt(int frame)
    {
        if (!frameAction_ || frame < frameActionAt_)
            return;
        QTimer::singleShot(0, QApplication::instance(), [this, action = std::exchange(frameAction_, {})] {
            note(QStringLiteral("  (at frame %1, in state %2)").arg(frames_).arg(state_->session.SessionState));
            action();
        });
    }
    // The tick ended before the frame came: the action comes now.
    void flushFrameAction()
    {
        if (frameAction_) {
            note(QStringLiteral("  (after the tick, at frame %1)").arg(frames_));
            std::exchange(frameAction_, {})();
        }
    }

    // What the checks count runs from one idle to the next.
    void startInterval()
    {
        refusedInSearch_ = false;
        boxesAtStep_ = prompts().shown.size();
        cuts_ = 0;
        cellChoices_.clear();
        writeChoices_.clear();
    }

    void fault(const SimStep& s)
    {
        ++faultEpoch_;
        switch (s.kind) {
        case SimStepKind::LostAnswer:
        case SimStepKind::Refusal:
        case SimStepKind::CutAnswer:
        case SimStepKind::Silence: armed_.append({s.kind, frames_ + s.a, s.b}); break;
        case SimStepKind::Swap:
            if (s.a != behind() && cableInAir_) {
                // The cable is moved: nothing gets the frames until the program searches.
                world_->port().plugInto(*cableInAir_);
                behind_ = s.a;
                unplugged_ = true;
                restoreDueAtConnection(s.a);
                adaptivityDueAtConnection(s.a);
            }
            break;
        case SimStepKind::LinkTimeout: linkTimeOut_ = true; break;
        case SimStepKind::FileUnwritable: fileFault_ = s.a; break;
        case SimStepKind::BoxInKey: boxInKey_ = true; break;
        case SimStepKind::HeldKey: heldRepeats_ = s.a; break;
        default: break;
        }
    }

    void tick()
    {
        framesInTick_ = 0;
        tickStartUs_ = clock_->microseconds();
        lastDisplayUs_ = tickStartUs_;
        world_->tick();
        ++outcome_.ticks;
        noteNewBoxes();
    }

    MDIFrm& window() { return *world_->window; }
    template <typename Form> Form* formOf(ShellForm form) { return dynamic_cast<Form*>(window().form(form)); }

    void openPage(qint32 page)
    {
        if (state_->shell.CurrentPage != page)
            window().SelezioneScheda(page);
    }

    // Whose values a page shows as the installer acts, where the simulation
    // cannot read them off the page: offline the images'; in a search or a
    // download nobody's, but once the download is read (its banner's last
    // second) the ECU that answered it; else the ECU the simulation last saw
    // connected and shown, whichever is behind the link now.
    static constexpr int Images = -1;
    static constexpr int Nobody = -2;
    int pageOwner()
    {
        const SessionData& session = state_->session;
        if (session.SessionState == SessionStates::Offline)
            return Images;
        const bool downloadRead = session.SearchingForEcu && state_->link.Connected.generation != generationSeen_;
        if (downloadRead && !connectionSeen_ && searchAnsweredBy_ >= 0)
            return searchAnsweredBy_;
        if (session.SessionState != SessionStates::Online || session.ConnectRequested != 0)
            return Nobody;
        // Online before the simulation saw it idle: every page was redrawn
        // from the ECU that answered the search and its download.
        const int shown = connectionSeen_ ? shownEcu_ : searchAnsweredBy_;
        return shown >= 0 ? shown : Nobody;
    }

    // The ECU connected now, when the program is online with it (a step made
    // inside a tick may come before the simulation saw it online).
    int connectedOwner()
    {
        const SessionData& session = state_->session;
        if (session.SessionState == SessionStates::Online && session.ConnectRequested == 0 && !unplugged_)
            return behind();
        return pageOwner();
    }

    // The ECU whose map the grid shows, read off the grid and compared with
    // each ECU's own bytes (a cell chosen and not yet settled may show
    // anything); offline the images'.
    int gridOwner(QTableWidget* grid)
    {
        if (state_->session.SessionState == SessionStates::Offline)
            return Images;
        if (!unplugged_ && gridShowsEcu(grid, behind()))
            return behind();
        for (int i = 0; i < SimEcuCount; ++i)
            if (gridShowsEcu(grid, i))
                return i;
        return Nobody;
    }

    bool gridShowsEcu(QTableWidget* grid, int i)
    {
        const QByteArray& map = ecu(i).fuelMap();
        for (int r = 0; r < FuelMapRows; ++r)
            for (int c = 0; c < FuelMapColumns; ++c) {
                const int byte = fuelMapIndex(r, c);
                if (records_[i].isOpenByte(SimRegion::Map, byte))
                    continue;
                if (byte >= map.size() || cellText(grid, r + 1, c + 1) != QString::number(static_cast<quint8>(map[byte])))
                    return false;
            }
        return true;
    }

    // The level thresholds the sensors page's bars show, and those an ECU
    // holds (block 3, 28..31), each in order of size.
    static QList<int> barsShown(FRM_VEPSensori& page)
    {
        QList<int> values;
        for (QScrollBar* bar : page.HScrLevel)
            values << bar->value();
        std::sort(values.begin(), values.end());
        return values;
    }
    QList<int> thresholdsOf(int i)
    {
        QList<int> values;
        for (int p = 28; p <= 31; ++p)
            values << static_cast<int>(ecu(i).blocks().value(3, p));
        std::sort(values.begin(), values.end());
        return values;
    }
    int barsOwner(FRM_VEPSensori& page)
    {
        if (state_->session.SessionState == SessionStates::Offline)
            return Images;
        const QList<int> shown = barsShown(page);
        if (!unplugged_ && shown == thresholdsOf(behind()))
            return behind();
        for (int i = 0; i < SimEcuCount; ++i)
            if (shown == thresholdsOf(i))
                return i;
        return Nobody;
    }

    // An installer's choice over a region of the ECU whose values the page shows.
    void choose(int owner, int region, int byteIndex = -1)
    {
        if (owner < 0)
            return;
        if (byteIndex >= 0)
            records_[owner].openByte(region, byteIndex);
        else
            records_[owner].open(region);
        // What is written is recorded in that ECU's installer log.
        records_[owner].owe(17);
    }
    // ... over any one field of a block (a setting, a table's cell).
    void chooseOneField(int owner, int block, int fields = 1)
    {
        if (owner < 0)
            return;
        records_[owner].openOneField(block, fields);
        records_[owner].owe(17);
    }
    // ... over some fields of one block.
    void chooseFields(int owner, int block, const QList<int>& fields)
    {
        if (owner < 0)
            return;
        for (int byte : SimEcuRecord::fieldBytes(ecu(owner), block, fields))
            records_[owner].openByte(block, byte);
        records_[owner].owe(17);
    }
    // ... that the page only marks and serves later: owed until it lands.
    void markFields(int owner, int block, const QList<int>& fields)
    {
        if (owner < 0)
            return;
        records_[owner].oweBytes(block, SimEcuRecord::fieldBytes(ecu(owner), block, fields));
        records_[owner].owe(17);
    }

    // A value the page took for an ECU's block (a setting, a threshold, a
    // table's cell): at idle the ECU holds something new there, or a box said
    // why not; with no fault since the choice, it holds it and no box shows.
    struct WriteChoice {
        int ecu = -1;
        QList<int> regions;
        QList<QByteArray> before;
        QList<QByteArray> target;
        bool faultFree = false;
        // Its write fails with no box, by the program's design: the page
        // shows what the ECU holds again, and that is all it owes.
        bool silentOnFailure = false;
        QString what;
    };
    WriteChoice writeChoice(int owner, const QList<int>& regions)
    {
        WriteChoice choice;
        if (owner < 0)
            return choice;
        choice.ecu = owner;
        choice.regions = regions;
        for (int region : regions)
            choice.before << SimEcuRecord::bytesOf(ecu(owner), region);
        choice.faultFree = armed_.isEmpty() && !unplugged_ && !linkTimeOut_ && owner == behind()
                           && fileFault_ < 0 && !boxInKey_ && heldRepeats_ == 0;
        return choice;
    }
    void pageTookWrite(WriteChoice choice, const QString& what)
    {
        if (choice.ecu < 0)
            return;
        choice.what = what;
        writeChoices_ << choice;
    }
    bool reached(const WriteChoice& c)
    {
        for (qsizetype i = 0; i < c.regions.size(); ++i)
            if (SimEcuRecord::bytesOf(ecu(c.ecu), c.regions[i]) != c.before[i])
                return true;
        // A choice of whole values (a reset) the ECU may hold already.
        for (qsizetype i = 0; i < c.regions.size() && i < c.target.size(); ++i)
            if (!c.target[i].isEmpty() && SimEcuRecord::bytesOf(ecu(c.ecu), c.regions[i]) == c.target[i])
                return true;
        return false;
    }

    // The cell the page took: at idle, the ECU it was for must hold a new
    // value or a box must have said why not.
    void pageTookCell(int owner, int byte)
    {
        const int ecuIndex = owner >= 0 ? owner : behind();
        if (owner == Images)
            return;
        cellChoices_.append({owner, ecuIndex, byte, static_cast<quint8>(ecu(ecuIndex).fuelMap()[byte])});
    }

    void act(const SimStep& s)
    {
        if (boxInKey_) {
            // One box held at a time: the last one's goes before this one's is set.
            heldBox_.reset();
            heldBox_ = std::make_unique<RealBoxClosedByKey>(prompts(), Qt::Key_Return);
            heldBoxFrom_ = prompts().shown.size();
            releaseAfterTheBox();
            boxInKey_ = false;
        }
        if (s.kind != SimStepKind::LambdaEdit)
            logOutOfTheFullLevel();
        switch (s.kind) {
        case SimStepKind::MapCellStep: mapCellStep(s); break;
        case SimStepKind::MapCellValue: mapCellValue(s); break;
        case SimStepKind::SimplifiedStep: simplifiedStep(s); break;
        case SimStepKind::LineStep: lineStep(s); break;
        case SimStepKind::CompensationEdit: compensationEdit(s); break;
        case SimStepKind::LambdaEdit: lambdaEdit(s); break;
        case SimStepKind::ChangeoverEdit: changeoverEdit(s); break;
        case SimStepKind::SettingWrite: settingWrite(s); break;
        case SimStepKind::FuelSwitch: fuelSwitch(); break;
        case SimStepKind::GuidedTest: guidedTest(s); break;
        case SimStepKind::PageChange: pageChange(s); break;
        case SimStepKind::ConfigSave: configSave(); break;
        case SimStepKind::ConfigLoad:
        case SimStepKind::ConfigLoadOffline: configLoad(s.kind == SimStepKind::ConfigLoadOffline); break;
        case SimStepKind::Stop: stop(); break;
        case SimStepKind::Search: search(); break;
        case SimStepKind::InjectorClick: injectorClick(s); break;
        case SimStepKind::ErrorFlag: errorFlag(s); break;
        case SimStepKind::SensorsBar: sensorsBar(s); break;
        case SimStepKind::MapUndoPaste: mapUndoPaste(s); break;
        case SimStepKind::ProductionValue: productionValue(s); break;
        case SimStepKind::ObdPick: obdPick(s); break;
        case SimStepKind::AdaptivityAnswer: adaptivityAnswer(s); break;
        case SimStepKind::LoggerAction: loggerAction(s); break;
        case SimStepKind::LineReset: lineReset(s); break;
        case SimStepKind::FirmwareUpdate: firmwareUpdate(s); break;
        case SimStepKind::Calibration: calibration(s); break;
        default: break;
        }
    }

    // ---- a box brought by a key: the box takes the press, and the release
    // comes once it has gone, to whatever has the focus then.
    void releaseAfterTheBox()
    {
        const std::function<void()> boxShown = prompts().whileShown;
        prompts().whileShown = [this, boxShown] {
            boxShown();
            QTimer::singleShot(0, &window(), [this] {
                QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : window().focusWidget();
                if (!focus)
                    return;
                note(QStringLiteral("  the box's key released on %1").arg(focus->objectName()));
                QTest::keyRelease(focus, Qt::Key_Return);
            });
        };
    }

    // The value dialog, come up with no value asked for: it is noted and
    // left with Esc, as the installer would.
    class UnaskedValueDialogs final : public QObject {
    public:
        explicit UnaskedValueDialogs(std::function<void()> noted) : noted_(std::move(noted))
        {
            QApplication::instance()->installEventFilter(this);
        }
        int asking = 0;
        int shown = 0;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* dialog = qobject_cast<FrmEnterValue*>(watched);
            if (dialog && event->type() == QEvent::Show && asking == 0) {
                ++shown;
                noted_();
                QTimer::singleShot(0, dialog, [dialog] { QTest::keyClick(dialog->TxtValue(), Qt::Key_Escape); });
            }
            return QObject::eventFilter(watched, event);
        }

    private:
        std::function<void()> noted_;
    };

    // 7: no value dialog came up but for a value the installer asked for.
    bool checkUnasked(int step)
    {
        if (unasked_->shown == 0)
            return true;
        return fail(SimCheck::KeyActsOnce, step,
                    QStringLiteral("a value dialog came up that no key of the installer's asked for (the release "
                                   "of a key that closed a box, passed on to the control focused after it)"));
    }

    // ---- input while the program searches

    bool searchUp()
    {
        auto* search = formOf<FRM_VEPPortSearch>(ShellForm::FRM_VEPPortSearch);
        return search && search->isVisible();
    }
    // 6: an input the program refuses in a search took nothing (`taken`
    // says how it did, empty when it did not); what it would have written is
    // chosen for no ECU, so check 1 sees any write made from it, and no box
    // is owed for it.
    void expectRefused(const QString& what, const QString& taken)
    {
        refusedInSearch_ = true;
        note(QStringLiteral("  %1 in the search: %2").arg(what, taken.isEmpty() ? QStringLiteral("refused") : taken));
        if (!taken.isEmpty())
            fail(SimCheck::RefusedInSearch, step_,
                 QStringLiteral("%1 made while the program searched was not refused at once: %2").arg(what, taken));
    }
    static QString takenIf(bool taken, const QString& how) { return taken ? how : QString(); }
    QStringList gridTexts(QTableWidget* grid)
    {
        QStringList texts;
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 0; c < grid->columnCount(); ++c)
                texts << cellText(grid, r, c);
        return texts;
    }

    FrmMatrix* matrix() { return dynamic_cast<FrmMatrix*>(state_->forms.FrmMatrix); }

    static void clickCell(QTableWidget* grid, int row, int column)
    {
        const QModelIndex cell = grid->model()->index(row, column);
        grid->scrollTo(cell);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
    }

    static QString cellText(QTableWidget* grid, int row, int column)
    {
        return grid->model()->index(row, column).data().toString();
    }

    bool compensationUp()
    {
        auto* popUp = dynamic_cast<QWidget*>(state_->forms.FrmCompensa);
        return popUp && popUp->isVisible();
    }

    // The full map page opened for a step on its cell a, b (or the map left
    // beneath the compensation tables): null when it is not shown.
    FrmMatrix* fullMapFor(const SimStep& s, int& row, int& column)
    {
        // A map run as a correction line has the line page in the full map's place.
        if (!compensationUp() && lineMode())
            return nullptr;
        if (!compensationUp())
            openPage(Pages::FullMap);
        FrmMatrix* page = matrix();
        row = s.a % FuelMapRows;
        column = s.b % FuelMapColumns;
        return page && page->GrdInj->isVisible() ? page : nullptr;
    }

    void mapCellStep(const SimStep& s)
    {
        int row = 0;
        int column = 0;
        FrmMatrix* page = fullMapFor(s, row, column);
        if (!page)
            return;
        clickCell(page->GrdInj, row + 1, column + 1);
        const QString before = cellText(page->GrdInj, row + 1, column + 1);
        LvButton* key = s.c == 0 ? page->CmdUp : page->CmdDw;
        if (!key->isVisible() || !key->isEnabled())
            return;
        const int owner = gridOwner(page->GrdInj);
        const int byte = fuelMapIndex(row, column);
        if (searchUp()) {
            QTest::mouseClick(key, Qt::LeftButton);
            expectRefused(QStringLiteral("a map step"),
                          takenIf(cellText(page->GrdInj, row + 1, column + 1) != before, QStringLiteral("the cell changed")));
            return;
        }
        choose(owner, SimRegion::Map, byte);
        // The one cell may reach the ECU behind the link even as it changes.
        records_[behind()].openByte(SimRegion::Map, byte);
        QTest::mouseClick(key, Qt::LeftButton);
        noteCell(owner, before, cellText(page->GrdInj, row + 1, column + 1));
        // A grid redrawn from another ECU meanwhile (the adaptivity question
        // waits through a search) took nothing: its cell is that ECU's.
        if (cellText(page->GrdInj, row + 1, column + 1) != before && gridOwner(page->GrdInj) == owner)
            pageTookCell(owner, byte);
    }

    // The map page's Undo key, or a cell copied with Ctrl+C and pasted with
    // Ctrl+V into the cell to its right, as the installer does on the grid.
    void mapUndoPaste(const SimStep& s)
    {
        int row = 0;
        int column = 0;
        FrmMatrix* page = fullMapFor(s, row, column);
        if (!page)
            return;
        const int owner = gridOwner(page->GrdInj);
        if (s.c == 0) {
            if (!page->CmdUndo->isVisible() || !page->CmdUndo->isEnabled())
                return;
            if (searchUp()) {
                const QStringList shown = gridTexts(page->GrdInj);
                QTest::mouseClick(page->CmdUndo, Qt::LeftButton);
                expectRefused(QStringLiteral("the map's Undo"),
                              takenIf(gridTexts(page->GrdInj) != shown, QStringLiteral("the grid changed")));
                return;
            }
            // Undo puts back what the copy before the last edit held: any cell.
            choose(owner, SimRegion::Map);
            records_[behind()].open(SimRegion::Map);
            QTest::mouseClick(page->CmdUndo, Qt::LeftButton);
            note(QStringLiteral("  Undo"));
            return;
        }
        const int target = std::min(column + 1, FuelMapColumns - 1);
        clickCell(page->GrdInj, row + 1, column + 1);
        page->GrdInj->setFocus();
        QTest::keyClick(page->GrdInj, Qt::Key_C, Qt::ControlModifier);
        note(QStringLiteral("  copied \"%1\"").arg(QApplication::clipboard()->text().simplified()));
        clickCell(page->GrdInj, row + 1, target + 1);
        const QString before = cellText(page->GrdInj, row + 1, target + 1);
        const int byte = fuelMapIndex(row, target);
        if (searchUp()) {
            const QStringList shown = gridTexts(page->GrdInj);
            QTest::keyClick(page->GrdInj, Qt::Key_V, Qt::ControlModifier);
            expectRefused(QStringLiteral("a paste on the map"),
                          takenIf(gridTexts(page->GrdInj) != shown, QStringLiteral("the grid changed")));
            return;
        }
        choose(owner, SimRegion::Map, byte);
        records_[behind()].openByte(SimRegion::Map, byte);
        QTest::keyClick(page->GrdInj, Qt::Key_V, Qt::ControlModifier);
        noteCell(owner, before, cellText(page->GrdInj, row + 1, target + 1));
        if (cellText(page->GrdInj, row + 1, target + 1) != before)
            pageTookCell(owner, byte);
    }

    void noteCell(int owner, const QString& before, const QString& after)
    {
        const QString whose = owner >= 0 ? QStringLiteral("ECU %1's").arg(simEcuName(owner))
                              : owner == Images ? QStringLiteral("the images'")
                                                : QStringLiteral("nobody's");
        note(QStringLiteral("  the page's cell (%1) %2 -> %3").arg(whose, before, after));
    }

    // Enter on the grid's cell, the value typed in the dialog and Enter,
    // held as the step says; true when the dialog came up.
    bool enterValue(QTableWidget* grid, int row, int column, const QString& value)
    {
        if (!grid->isVisible() || !grid->isEnabled())
            return false;
        grid->setFocus();
        grid->setCurrentCell(row, column);
        int showings = 0;
        ValueTyper typer(value, showings);
        ++unasked_->asking;
        const auto asked = qScopeGuard([this] { --unasked_->asking; });
        QTest::keyClick(grid, Qt::Key_Return);
        note(showings > 0 ? QStringLiteral("  the value dialog came up") : QStringLiteral("  no value dialog"));
        if (heldRepeats_ > 0) {
            repeatEnter(*grid, heldRepeats_);
            QTest::keyRelease(grid, Qt::Key_Return);
        }
        return showings > 0;
    }

    // Each time the value dialog comes up: the first time the value is typed
    // and confirmed, any later time it is left with Esc.
    class ValueTyper final : public QObject {
    public:
        ValueTyper(QString value, int& showings) : value_(std::move(value)), showings_(showings)
        {
            QApplication::instance()->installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* dialog = qobject_cast<FrmEnterValue*>(watched);
            if (dialog && event->type() == QEvent::Show) {
                const bool first = ++showings_ == 1;
                const QString value = value_;
                QTimer::singleShot(0, dialog, [dialog, first, value] {
                    if (first) {
                        QTest::keyClicks(dialog->TxtValue(), value);
                        QTest::keyClick(dialog->TxtValue(), Qt::Key_Return);
                        // A value the dialog refuses (its box says why): he gives up.
                        if (!dialog->CloseMe)
                            QTest::keyClick(dialog->TxtValue(), Qt::Key_Escape);
                    } else {
                        QTest::keyClick(dialog->TxtValue(), Qt::Key_Escape);
                    }
                });
            }
            return QObject::eventFilter(watched, event);
        }

    private:
        QString value_;
        int& showings_;
    };

    // Enter on a grid's cell in a search: no value dialog, the cell as it was.
    void refusedValueEntry(const QString& what, QTableWidget* grid, int row, int column, int value)
    {
        if (!grid->isVisible() || !grid->isEnabled())
            return;
        const QString before = cellText(grid, row, column);
        const bool asked = enterValue(grid, row, column, QString::number(value));
        expectRefused(what, asked ? QStringLiteral("the value dialog came up")
                                  : takenIf(cellText(grid, row, column) != before, QStringLiteral("the cell changed")));
    }

    void mapCellValue(const SimStep& s)
    {
        int row = 0;
        int column = 0;
        FrmMatrix* page = fullMapFor(s, row, column);
        if (!page)
            return;
        const QString before = cellText(page->GrdInj, row + 1, column + 1);
        const int owner = gridOwner(page->GrdInj);
        const int byte = fuelMapIndex(row, column);
        if (searchUp()) {
            refusedValueEntry(QStringLiteral("the full map's value entry"), page->GrdInj, row + 1, column + 1, s.c);
            return;
        }
        choose(owner, SimRegion::Map, byte);
        records_[behind()].openByte(SimRegion::Map, byte);
        if (!enterValue(page->GrdInj, row + 1, column + 1, QString::number(s.c)))
            return;
        noteCell(owner, before, cellText(page->GrdInj, row + 1, column + 1));
        if (cellText(page->GrdInj, row + 1, column + 1) != before)
            pageTookCell(owner, byte);
    }

    void simplifiedStep(const SimStep& s)
    {
        if (lineMode())
            return;
        openPage(Pages::SimplifiedMap);
        auto* page = dynamic_cast<FRM_VEPCarburazione*>(state_->forms.FRM_VEPCarburazione);
        if (!page || !page->GrdSmall->isVisible())
            return;
        clickCell(page->GrdSmall, 1 + s.a % std::max(1, page->GrdSmall->rowCount() - 1),
                  1 + s.a % std::max(1, page->GrdSmall->columnCount() - 1));
        LvButton* key = s.c == 0 ? page->CmdUp : page->CmdDw;
        if (!key->isVisible() || !key->isEnabled())
            return;
        if (searchUp()) {
            const QStringList shown = gridTexts(page->GrdSmall);
            QTest::mouseClick(key, Qt::LeftButton);
            expectRefused(QStringLiteral("a simplified map step"),
                          takenIf(gridTexts(page->GrdSmall) != shown, QStringLiteral("the grid changed")));
            return;
        }
        choose(pageOwner(), SimRegion::Map);
        QTest::mouseClick(key, Qt::LeftButton);
    }

    // The correction line page, opened as the menu opens it: only while the
    // map is in line mode (ECU B's is).
    bool lineMode() const
    {
        const QByteArray& descriptor = state_->map.MapDescriptor;
        return descriptor.size() > MapDescriptorFlagsByte
               && (static_cast<quint8>(descriptor[MapDescriptorFlagsByte]) & MapFlagCorrectionLine) != 0;
    }
    FrmRetta* linePage()
    {
        if (!lineMode())
            return nullptr;
        openPage(Pages::CorrectionLine);
        auto* page = dynamic_cast<FrmRetta*>(state_->forms.FrmRetta);
        return page && page->isVisible() && page->pointTable->isVisible() ? page : nullptr;
    }

    // A point of the correction line moved up or down; its write goes out a
    // while after the key's release.
    void movePoint(FrmRetta& page, int point, int direction, bool betweenTicks)
    {
        clickCell(page.pointTable, 1 + point % std::max(1, page.pointTable->rowCount() - 1), 1);
        LvButton* key = direction == 0 ? page.CmdUp : page.CmdDown;
        // The page's timer lets the keys act on the point chosen: a moment later.
        for (int i = 0; betweenTicks && i < 5 && !key->isEnabled(); ++i)
            tick();
        if (!key->isVisible() || !key->isEnabled())
            return;
        choose(pageOwner(), SimRegion::Map);
        note(QStringLiteral("  line point moved"));
        QTest::mouseClick(key, Qt::LeftButton);
    }

    void lineStep(const SimStep& s)
    {
        if (FrmRetta* page = linePage())
            movePoint(*page, s.a, s.c, s.atFrame == 0);
    }

    // What the line page shows of its points.
    static QStringList pointsShown(FrmRetta& page)
    {
        QStringList shown;
        for (int r = 0; r < page.pointTable->rowCount(); ++r)
            for (int c = 1; c < page.pointTable->columnCount(); ++c)
                shown << cellText(page.pointTable, r, c);
        return shown;
    }

    // The line page's reset: its question answered Yes after the program's
    // timers ran for b ms (between two ticks only: inside one they wait with
    // the installer). The reset writes the line preset's map.
    void lineReset(const SimStep& s)
    {
        FrmRetta* page = linePage();
        if (!page)
            return;
        if (s.a == 1)
            movePoint(*page, s.b, s.b % 2, s.atFrame == 0);
        if (!page->CmdReset->isVisible() || !page->CmdReset->isEnabled())
            return;
        const int owner = pageOwner();
        choose(owner, SimRegion::Map);
        WriteChoice choice = writeChoice(owner, {SimRegion::Map});
        choice.target = {linePresetMap()};
        const QStringList before = pointsShown(*page);
        const bool waits = s.atFrame == 0 && !heldBox_ && s.b > 0;
        if (waits)
            prompts().whileShown = [this, ms = s.b] {
                for (int t = 0; t < ms; t += SimQuestionWaitMs)
                    clock_->runFor(SimQuestionWaitMs * 1000.0);
                note(QStringLiteral("  the question answered, request %1 pending").arg(state_->link.PendingRequest));
            };
        const qsizetype boxes = prompts().shown.size();
        const bool wasUnplugged = unplugged_;
        QTest::mouseClick(page->CmdReset, Qt::LeftButton);
        if (waits)
            prompts().whileShown = nullptr;
        // Its question asks: it says nothing failed.
        for (qsizetype i = boxes; i < prompts().shown.size(); ++i)
            if (prompts().shown[i].buttons == UserPrompts::Buttons::YesNo)
                ++boxesAtStep_;
        // The program found the ECU the cable was moved to meanwhile: the page
        // shows that one's line, whatever the reset did.
        const bool taken = pointsShown(*page) != before && !(wasUnplugged && !unplugged_);
        note(taken ? QStringLiteral("  the line reset") : QStringLiteral("  the line as it was"));
        if (taken)
            pageTookWrite(choice, QStringLiteral("the line's reset"));
    }

    // The tables opened with the full map's own key, or the ones left up.
    void compensationEdit(const SimStep& s)
    {
        if (!compensationUp() && lineMode())
            return;
        if (!compensationUp()) {
            openPage(Pages::FullMap);
            FrmMatrix* map = matrix();
            if (!map || !map->CmdTableComp->isVisible() || !map->CmdTableComp->isEnabled())
                return;
            QTest::mouseClick(map->CmdTableComp, Qt::LeftButton);
        }
        auto* page = dynamic_cast<FrmCompensa*>(state_->forms.FrmCompensa);
        const CompTable which[] {CompTable::GasTemperature, CompTable::ReducerTemperature, CompTable::Pressure};
        const int blocks[] {8, 7, 9};
        if (!page)
            return;
        QTableWidget* grid = page->table(which[s.a % 3]);
        if (!grid || !grid->isVisible())
            return;
        const int owner = pageOwner();
        const int column = 1 + s.b % std::max(1, grid->columnCount() - 1);
        if (searchUp()) {
            refusedValueEntry(QStringLiteral("the compensation table's value entry"), grid, 1, column, 5 + 5 * s.b);
            return;
        }
        chooseOneField(owner, blocks[s.a % 3]);
        const WriteChoice choice = writeChoice(owner, {blocks[s.a % 3]});
        const QString before = cellText(grid, 1, column);
        if (enterValue(grid, 1, column, QString::number(5 + 5 * s.b)) && cellText(grid, 1, column) != before)
            pageTookWrite(choice, QStringLiteral("the compensation cell"));
    }

    // The lambda table shows at the full level only: the installer logs in
    // for it, from the start menu's logo (Ctrl+Shift+Alt and a click), and
    // out again (no password) before he goes on with anything else.
    void logIn(const QString& password)
    {
        openPage(Pages::StartMenu);
        auto* menu = formOf<FRM_VEPMenu>(ShellForm::FRM_VEPMenu);
        if (!menu || !menu->isVisible())
            return;
        QTest::mouseClick(menu, Qt::LeftButton, PanelKeys, QPoint(10, 10));
        FrmPw* login = menu->loginDialog();
        if (!login || !login->isVisible())
            return;
        QTest::keyClicks(login->Text1, password);
        QTest::keyClick(login->Text1, Qt::Key_Return);
        note(QStringLiteral("  at level %1").arg(state_->shell.AccessLevel));
    }
    void logInAtTheFullLevel()
    {
        if (state_->shell.AccessLevel < AccessLevelFull)
            logIn(FullLevelPassword.toLower());
    }
    void logOutOfTheFullLevel()
    {
        if (state_->shell.AccessLevel >= AccessLevelFull)
            logIn(QString());
    }

    void lambdaEdit(const SimStep& s)
    {
        logInAtTheFullLevel();
        openPage(Pages::Lambda);
        auto* page = dynamic_cast<FRM_VEPLambda*>(state_->forms.FRM_VEPLambda);
        if (!page || !page->GrdEmul->isVisible())
            return;
        const int owner = pageOwner();
        const int row = 1 + s.a % std::max(1, page->GrdEmul->rowCount() - 1);
        const int column = 1 + s.b % std::max(1, page->GrdEmul->columnCount() - 1);
        if (page->GrdEmul->isEnabled() && searchUp()) {
            refusedValueEntry(QStringLiteral("the lambda table's value entry"), page->GrdEmul, row, column, s.c);
            return;
        }
        chooseOneField(owner, 11);
        if (!page->GrdEmul->isEnabled() && page->CmbAbilEmula->isVisible() && page->CmbAbilEmula->isEnabled()) {
            // The emulation switched on first, a write of its own.
            openFlagBits(owner, LambdaEmulationBit);
            page->CmbAbilEmula->setFocus();
            QTest::keyClick(page->CmbAbilEmula, Qt::Key_Down);
            note(QStringLiteral("  emulation switched on; the cell waits for the next time"));
            return;
        }
        if (!page->GrdEmul->isEnabled())
            return;
        const WriteChoice choice = writeChoice(owner, {11});
        const QString before = cellText(page->GrdEmul, row, column);
        if (enterValue(page->GrdEmul, row, column, QString::number(s.c)) && cellText(page->GrdEmul, row, column) != before)
            pageTookWrite(choice, QStringLiteral("the lambda cell"));
    }

    void changeoverEdit(const SimStep& s)
    {
        openPage(Pages::Changeover);
        auto* page = dynamic_cast<FRM_VEPCommutazione*>(state_->forms.FRM_VEPCommutazione);
        if (!page || !page->CmdSwtchRitardo->isVisible() || !page->CmdSwtchRitardo->isEnabled())
            return;
        QTest::mouseClick(page->CmdSwtchRitardo, Qt::LeftButton);
        if (!page->GrdTemp->isVisible())
            return;
        const int owner = pageOwner();
        const int column = 1 + s.a % std::max(1, page->GrdTemp->columnCount() - 1);
        if (searchUp()) {
            refusedValueEntry(QStringLiteral("the delay table's value entry"), page->GrdTemp, 1, column, 5 + s.a);
            return;
        }
        chooseOneField(owner, 6);
        chooseOneField(owner, 3);
        const WriteChoice choice = writeChoice(owner, {6});
        const QString before = cellText(page->GrdTemp, 1, column);
        if (enterValue(page->GrdTemp, 1, column, QString::number(5 + s.a)) && cellText(page->GrdTemp, 1, column) != before)
            pageTookWrite(choice, QStringLiteral("the changeover cell"));
    }

    void settingWrite(const SimStep& s)
    {
        openPage(Pages::Changeover);
        auto* page = dynamic_cast<FRM_VEPCommutazione*>(state_->forms.FRM_VEPCommutazione);
        if (!page)
            return;
        QComboBox* combo = page->combo(s.a % 2 == 0 ? ChangeoverCombo::SwtchRpm : ChangeoverCombo::SwtchTemp);
        if (!combo || !combo->isVisible() || !combo->isEnabled())
            return;
        const int owner = pageOwner();
        // One setting writes up to two parameters (the rpm's two periods).
        chooseOneField(owner, 3, 2);
        chooseOneField(owner, 9);
        chooseOneField(owner, 6);
        combo->setFocus();
        const QString before = combo->currentText();
        const WriteChoice choice = writeChoice(owner, {3, 9, 6});
        QTest::keyClick(combo, s.a < 2 ? Qt::Key_Up : Qt::Key_Down);
        note(QStringLiteral("  the setting %1 -> %2").arg(before, combo->currentText()));
        if (combo->currentText() != before)
            pageTookWrite(choice, QStringLiteral("the setting"));
    }

    void fuelSwitch()
    {
        auto* panel = formOf<FrmCommutatore>(ShellForm::FrmCommutatore);
        if (!panel || !panel->isVisible())
            return;
        const int owner = pageOwner();
        chooseOneField(owner, 2);
        chooseOneField(owner, 3);
        holdChangeFlag(owner);
        QTest::mouseClick(panel, Qt::LeftButton, {}, panel->pictureRect().center());
    }

    // Test 6 (its set-up goes into block 15) started from the diagnosis page,
    // or the open test left with Exit.
    void guidedTest(const SimStep& s)
    {
        auto* wizard = dynamic_cast<FrmWizard*>(state_->forms.FrmWizard);
        if (s.a == 1) {
            if (wizard && wizard->isVisible() && wizard->CMD_Ex->isVisible() && wizard->CMD_Ex->isEnabled()) {
                note(QStringLiteral("  Exit"));
                restoreDue(pageOwner(), heldBox_ == nullptr);
                QTest::mouseClick(wizard->CMD_Ex, Qt::LeftButton);
            }
            return;
        }
        if (wizard && wizard->isVisible())
            return;
        openPage(Pages::Diagnosis);
        auto* page = formOf<FRM_VEPDiagnosi>(ShellForm::FRM_VEPDiagnosi);
        LvButton* start = page ? page->cmd_diagexec[5] : nullptr;
        if (!start || !start->isVisible() || !start->isEnabled())
            return;
        if (searchUp()) {
            const int beeps = wizardBeeps_;
            QTest::mouseClick(start, Qt::LeftButton);
            const QString taken = wizardUp() ? QStringLiteral("the test came up")
                                             : takenIf(wizardBeeps_ == beeps, QStringLiteral("no beep"));
            expectRefused(QStringLiteral("test 6's start"), taken);
            return;
        }
        // The test takes its values from the connected ECU as it starts, whatever the page showed.
        const int owner = connectedOwner();
        if (owner >= 0)
            records_[owner].owe(17);
        holdRestore(owner);
        note(QStringLiteral("  test 6 started"));
        QTest::mouseClick(start, Qt::LeftButton);
    }

    void pageChange(const SimStep& s)
    {
        const qint32 pages[] {Pages::FullMap,  Pages::SimplifiedMap, Pages::Lambda,  Pages::Changeover,
                              Pages::Settings, Pages::StartMenu,     Pages::LoadSave, Pages::Sensors,
                              Pages::Diagnosis, Pages::Errors};
        const qint32 page = pages[s.a % std::size(pages)];
        // The menu's map key leads to the line page while the map runs as a line.
        openPage(page == Pages::FullMap && lineMode() ? Pages::CorrectionLine : page);
    }

    // An injector's button on the diagnosis page: it switches that injector.
    void injectorClick(const SimStep& s)
    {
        openPage(Pages::Diagnosis);
        auto* page = formOf<FRM_VEPDiagnosi>(ShellForm::FRM_VEPDiagnosi);
        LvButton* button = page ? page->cmd_diagexec[size_t(GuidedTests + s.a % (DiagnosisRows - GuidedTests))] : nullptr;
        if (!button || !button->isVisible() || !button->isEnabled())
            return;
        if (searchUp()) {
            const int beeps = wizardBeeps_;
            QTest::mouseClick(button, Qt::LeftButton);
            expectRefused(QStringLiteral("an injector's switch"), takenIf(wizardBeeps_ == beeps, QStringLiteral("no beep")));
            return;
        }
        markFields(pageOwner(), 3, {9, 10, 11, 12, 13, 14, 15, 16});
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // One of the two flags of an error row: its flag word goes into block 15.
    void errorFlag(const SimStep& s)
    {
        openPage(Pages::Errors);
        auto* page = formOf<FrmError>(ShellForm::FrmError);
        if (!page || !page->GrdErr->isVisible() || !page->GrdErr->isEnabled() || page->GrdErr->rowCount() < 2)
            return;
        const int row = 1 + s.a % (page->GrdErr->rowCount() - 1);
        if (page->GrdErr->isRowHidden(row))
            return;
        markFields(pageOwner(), 15, {15, 16, 17, 18, 19, 20, 21, 22});
        restoreOverwritten(pageOwner());
        clickCell(page->GrdErr, row, s.b == 0 ? ErrorColumn::FirstFlag : ErrorColumn::SecondFlag);
    }

    // A level bar on the sensors page stepped with its arrow key.
    void sensorsBar(const SimStep& s)
    {
        openPage(Pages::Sensors);
        auto* page = formOf<FRM_VEPSensori>(ShellForm::FRM_VEPSensori);
        if (!page)
            return;
        // The level panel opened with its own key first.
        if (!page->FrmLevel->isVisible() && page->CMD_SENSORI[0]->isVisible() && page->CMD_SENSORI[0]->isEnabled())
            QTest::mouseClick(page->CMD_SENSORI[0], Qt::LeftButton);
        QScrollBar* bar = page->HScrLevel[size_t(s.a % LevelRows)];
        if (!bar || !bar->isVisible() || !bar->isEnabled())
            return;
        const int owner = barsOwner(*page);
        chooseFields(owner, 3, {28, 29, 30, 31});
        const int before = bar->value();
        const WriteChoice choice = writeChoice(owner, {3});
        bar->setFocus();
        QTest::keyClick(bar, s.c == 0 ? Qt::Key_Right : Qt::Key_Left);
        if (bar->value() != before)
            pageTookWrite(choice, QStringLiteral("the level threshold"));
        note(QStringLiteral("  bar %1 -> %2 (%3)").arg(before).arg(bar->value()).arg(owner >= 0 ? simEcuName(owner) : QStringLiteral("nobody's")));
    }

    FRM_VEPLoadSave* loadSave() { return formOf<FRM_VEPLoadSave>(ShellForm::FRM_VEPLoadSave); }

    void configSave()
    {
        openPage(Pages::LoadSave);
        FRM_VEPLoadSave* page = loadSave();
        if (!page || !page->CmdSave->isVisible())
            return;
        QTest::mouseClick(page->CmdSave, Qt::LeftButton);
        QWidget* maker = page->CmbCostruttori->lineEdit() ? static_cast<QWidget*>(page->CmbCostruttori->lineEdit())
                                                           : page->CmbCostruttori;
        maker->setFocus();
        QTest::keyClicks(maker, QStringLiteral("SIM"));
        page->TxtModello->setFocus();
        // A full disk meets the file saved last: the failed save must leave it as it was.
        const bool diskFull = fileFault_ == 0;
        QTest::keyClicks(page->TxtModello, QStringLiteral("Run%1").arg(diskFull && saves_ > 0 ? saves_ : ++saves_));
        std::unique_ptr<FileSizeLimit> full;
        if (diskFull)
            full = std::make_unique<FileSizeLimit>(0);
        fileFault_ = -1;
        configSave_ = {true, simFilesIn(state_->startup.paths.DataFolder, state_->edition.savedConfigExtension),
                       prompts().shown.size(), connectedOwner()};
        QTest::mouseClick(page->CmdOk, Qt::LeftButton);
        // A save online runs in the next tick: the limit holds over it.
        if (full)
            tick();
    }

    void configLoad(bool offlineOnly)
    {
        if (offlineOnly && state_->session.SessionState != SessionStates::Offline)
            return;
        openPage(Pages::LoadSave);
        FRM_VEPLoadSave* page = loadSave();
        if (!page || !page->CmdApriTutto->isVisible())
            return;
        QTest::mouseClick(page->CmdApriTutto, Qt::LeftButton);
        if (page->LstFile->count() == 0)
            return;
        QTest::mouseClick(page->LstFile->viewport(), Qt::LeftButton, {},
                          page->LstFile->visualItemRect(page->LstFile->item(0)).center());
        const int owner = pageOwner();
        QTest::mouseClick(page->CmdOk, Qt::LeftButton);
        // The request runs at a later tick, with the file the click chose.
        if (!offlineOnly && owner >= 0) {
            const QList<int> regions = regionsInFile(state_->session.ConfigFileToLoad);
            note(QStringLiteral("  the file carries %1 regions").arg(regions.size()));
            for (int region : regions)
                records_[owner].open(region);
            records_[owner].owe(17);
            restoreOverwritten(owner);
        }
    }

    static QList<int> allRegions()
    {
        QList<int> regions {SimRegion::Map, SimRegion::Descriptor, SimRegion::RpmAxis, SimRegion::InjectionAxis};
        for (int b = 0; b < kSimBlockCount; ++b)
            regions << b;
        return regions;
    }

    void stop()
    {
        auto* search = formOf<FRM_VEPPortSearch>(ShellForm::FRM_VEPPortSearch);
        if (search && search->isVisible() && search->BUT_STOP()->isVisible())
            QTest::mouseClick(search->BUT_STOP(), Qt::LeftButton);
    }

    void search()
    {
        openPage(Pages::Settings);
        auto* page = formOf<FrmMisc>(ShellForm::FrmMisc);
        if (page && page->CmdSearchCom->isVisible() && page->CmdSearchCom->isEnabled()) {
            if (armed_.isEmpty() && !unplugged_ && !linkTimeOut_) {
                restoreDueAtConnection(behind());
                adaptivityDueAtConnection(behind());
            }
            QTest::mouseClick(page->CmdSearchCom, Qt::LeftButton);
        }
    }

    // ---- the settings page's production data: request 19 writes one value
    // of block 5, and a serial word gives the ECU a new identity, which what
    // is owed to it must follow.

    FrmMisc* settingsPage() { return formOf<FrmMisc>(ShellForm::FrmMisc); }
    static constexpr Qt::KeyboardModifiers PanelKeys = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
    bool productionPanelUp()
    {
        FrmMisc* page = settingsPage();
        return page && page->isVisible() && page->Lotto->isVisible();
    }
    void openProductionPanel()
    {
        FrmMisc* page = settingsPage();
        if (page && page->isVisible() && !page->Lotto->isVisible())
            QTest::keyClick(page, Qt::Key_X, PanelKeys);
    }

    // The program reads any cylinder count but 4 and 6 as 8: the box takes one of those three.
    static constexpr int CylinderCountBox = 6;
    static int productionValueTyped(const SimStep& s, int shown)
    {
        if (s.a % ProductionValueCount != CylinderCountBox)
            return shown + (s.c == 0 ? 1 : -1);
        const int counts[] {4, 6, 8};
        const int at = static_cast<int>(std::find(std::begin(counts), std::end(counts), shown) - std::begin(counts));
        return counts[(at + (s.c == 0 ? 1 : 2)) % 3];
    }

    static bool productionBoxMarked(const QLineEdit& box)
    {
        return box.palette().color(QPalette::Base) == fromWindowsColor(FrmLotto::EditedBoxColour);
    }
    bool productionEditMarked()
    {
        if (!productionPanelUp())
            return false;
        for (QLineEdit* box : settingsPage()->Lotto->Text1)
            if (productionBoxMarked(*box))
                return true;
        return false;
    }

    // Whose values the panel shows, read off its boxes (box 0's serial word
    // alone tells the ECUs apart) but those holding a value he typed and the
    // panel did not send, which it marks; offline the images'.
    int productionOwner()
    {
        if (state_->session.SessionState == SessionStates::Offline)
            return Images;
        const auto shows = [this](int i) {
            for (int f = 0; f < ProductionValueCount; ++f) {
                const qint32 held = static_cast<qint32>(ecu(i).blocks().value(5, f));
                const qint32 shown = f == CylinderCountBox && held != 4 && held != 6 ? 8 : held;
                const QLineEdit& box = *settingsPage()->Lotto->Text1[size_t(f)];
                if (!productionBoxMarked(box) && box.text() != QString::number(shown))
                    return false;
            }
            return true;
        };
        // Boxes that match more than one ECU tell none.
        QList<int> matching;
        for (int i = 0; i < SimEcuCount; ++i)
            if (shows(i))
                matching << i;
        return matching.size() == 1 ? matching.first() : Nobody;
    }

    void productionValue(const SimStep& s)
    {
        openPage(Pages::Settings);
        openProductionPanel();
        if (!productionPanelUp())
            return;
        QLineEdit* box = settingsPage()->Lotto->Text1[size_t(s.a % ProductionValueCount)];
        if (!box->isVisible() || !box->isEnabled())
            return;
        bool number = false;
        const int shown = box->text().toInt(&number);
        if (!number)
            return;
        const int owner = productionOwner();
        chooseFields(owner, 5, {s.a % ProductionValueCount});
        WriteChoice choice = writeChoice(owner, {5});
        // Inside a search or a download the page may refuse it, with its box.
        choice.faultFree = choice.faultFree && state_->session.SessionState == SessionStates::Online
                           && state_->session.ConnectRequested == 0;
        QTest::mouseClick(box, Qt::LeftButton);
        box->selectAll();
        QTest::keyClicks(box, QString::number(productionValueTyped(s, shown)));
        QTest::keyClick(box, Qt::Key_Return);
        // The box keeps the mark of an edit it did not send.
        const bool sent = !productionBoxMarked(*box);
        note(QStringLiteral("  box %1: %2 -> %3, %4")
                 .arg(s.a)
                 .arg(shown)
                 .arg(box->text(), sent ? QStringLiteral("sent") : QStringLiteral("not sent")));
        if (sent)
            pageTookWrite(choice, QStringLiteral("the production value"));
    }

    // Idle: a serial an ECU holds now is one an identity may name, and so is
    // one it held before (a rewrite whose answer was cut is settled by the
    // next download only).
    void takeSerials()
    {
        for (int i = 0; i < SimEcuCount; ++i)
            if (const QList<qint32> serial = serialOf(ecu(i)); !serialsHeld_.contains(serial))
                serialsHeld_ << serial;
    }

    // ---- the OBD page's marks: a pick marks its control, and the page's
    // tick posts the mark's request, made from the values the page showed.

    static constexpr int ObdAdaptationBits = 0x04 | 0x08 | 0x20;
    void obdPick(const SimStep& s)
    {
        openPage(Pages::Obd);
        auto* page = formOf<FrmObd>(ShellForm::FrmObd);
        QComboBox* combo = page ? (s.a == 0 ? page->CmbGestObd : page->CmbAbilObd) : nullptr;
        if (!combo || !combo->isVisible() || !combo->isEnabled())
            return;
        const int owner = pageOwner();
        QList<int> regions;
        if (s.a == 0) {
            // The management kind into block 14, and block 3's with it.
            chooseFields(owner, 14, {0});
            chooseFields(owner, 3, {49});
            regions = {14, 3};
        } else {
            // The enable setting: block 3's three, block 2's adaptation bits and block 14's hours.
            chooseFields(owner, 3, {49, 50, 51});
            chooseFields(owner, 14, {3, 4});
            openFlagBits(owner, ObdAdaptationBits);
            // Its request writes the map's descriptor whole, from the images.
            if (owner >= 0)
                records_[owner].open(SimRegion::Descriptor);
            regions = {14, 3, 2};
        }
        WriteChoice choice = writeChoice(owner, regions);
        // The management kind's block-14 write fails silently, and then its block-3 write does not follow.
        choice.silentOnFailure = s.a == 0;
        const QString before = combo->currentText();
        combo->setFocus();
        QTest::keyClick(combo, s.c == 0 ? Qt::Key_Up : Qt::Key_Down);
        note(QStringLiteral("  the OBD pick %1 -> %2").arg(before, combo->currentText()));
        if (combo->currentText() == before)
            return;
        pageTookWrite(choice, QStringLiteral("the OBD pick"));
        if (s.a == 1)
            adaptationChosen(owner, ObdManagementBit);
    }

    // ---- the adaptivity question and its reminder: ECU C learns its map,
    // so an edit made on it asks first; Yes switches the learning off, and
    // the reminder's Restore, or C's next connection once a connection
    // closed the reminder, switches it on again.

    static constexpr int ObdManagementBit = 0x04;
    static constexpr int MapAdaptationBit = 0x20;
    static constexpr int AdaptationBits = ObdManagementBit | MapAdaptationBit;
    static void stageAdaptivity(SimEcuWindow& world)
    {
        SimEcu& c = world.ecu(SimEcuWindow::C);
        c.blocks().setValue(2, SettingsFlagsField, c.blocks().intValue(2, SettingsFlagsField) | MapAdaptationBit);
    }

    // The map of the line preset the line page's reset takes.
    QByteArray linePresetMap(SimEcuWindow& world)
    {
        const std::optional<QStringList> lines =
            ReadConfigFileLines(lineResetPresetPath(edition_, world.standIn.preset()));
        using namespace ConfigKey;
        return lines ? SimFiles::framedPayloads(*lines, {Map0, Map1, Map2, Map3, Map4}).value_or(QByteArray())
                     : QByteArray();
    }
    QByteArray linePresetMap() { return linePresetMap(*world_); }

    // ECU B runs its map as a correction line: the line preset's map, and
    // the descriptor's line flag.
    void stageCorrectionLine(SimEcuWindow& world)
    {
        SimEcu& b = world.ecu(SimEcuWindow::B);
        b.setFuelMap(linePresetMap(world));
        QByteArray descriptor = b.mapDescriptor();
        if (descriptor.size() > MapDescriptorFlagsByte)
            descriptor[MapDescriptorFlagsByte] = char(quint8(descriptor[MapDescriptorFlagsByte]) | MapFlagCorrectionLine);
        b.handle(buildEcuRequest(CMD_WRITE_MAP_DESC, descriptor), 0);
    }

    // What the run's ECUs and install hold besides their own files: C's
    // learning, the lambda emulation on A and C (B keeps it off), and the
    // full level's password, which the lambda table asks for.
    static void stageRun(SimEcuWindow& world)
    {
        stageAdaptivity(world);
        for (SimEcuWindow::Ecu e : {SimEcuWindow::A, SimEcuWindow::C}) {
            SimEcu& ecu = world.ecu(e);
            ecu.blocks().setValue(2, SettingsFlagsField, ecu.blocks().intValue(2, SettingsFlagsField) | LambdaEmulationBit);
        }
        AccessPasswordStore store;
        store.setHash(AccessPassword::FullAccessPassword, hashPassword(FullLevelPassword, 64));
        saveAccessPasswords(accessPasswordsPath(world.standIn.root()), store);
    }
    static inline const QString FullLevelPassword = QStringLiteral("WRENCHY");

    FrmAbilAutoAdat* adaptivityDialog() { return dynamic_cast<FrmAbilAutoAdat*>(state_->forms.FrmAbilAutoAdat); }
    bool reminderUp()
    {
        FrmAbilAutoAdat* dialog = adaptivityDialog();
        return dialog && dialog->isVisible() && dialog->CmdReplace->isVisible();
    }

    // The question waits inside the edit that asked it: the installer answers there.
    class QuestionAnswerer final : public QObject {
    public:
        explicit QuestionAnswerer(std::function<void(FrmAbilAutoAdat&)> answer) : answer_(std::move(answer))
        {
            QApplication::instance()->installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* dialog = qobject_cast<FrmAbilAutoAdat*>(watched);
            if (dialog && event->type() == QEvent::Show)
                QTimer::singleShot(0, dialog, [this, dialog] {
                    if (dialog->isVisible() && dialog->CmdSi->isVisible())
                        answer_(*dialog);
                });
            return QObject::eventFilter(watched, event);
        }

    private:
        std::function<void(FrmAbilAutoAdat&)> answer_;
    };

    int adaptationBitsOf(int i)
    {
        const QByteArray b2 = SimEcuRecord::bytesOf(ecu(i), 2);
        const int at = flagsByte(i);
        return at >= 0 && at < b2.size() ? static_cast<quint8>(b2[at]) & AdaptationBits : 0;
    }

    void answerQuestion(FrmAbilAutoAdat& dialog)
    {
        const int owner = connectedOwner();
        if (adaptivityPlan_ == 1) {
            note(QStringLiteral("  the adaptivity question: No"));
            QTest::mouseClick(dialog.CmdNo, Qt::LeftButton);
            return;
        }
        note(QStringLiteral("  the adaptivity question: Yes"));
        if (owner >= 0) {
            OwedAdaptivity& owed = adaptivityOwed_[owner];
            if (!owed.held)
                owed = {true, adaptationBitsOf(owner), -1};
            owed.dueEpoch = -1;
            records_[owner].holdBits(2, flagsByte(owner), AdaptationBits);
        }
        QTest::mouseClick(dialog.CmdSi, Qt::LeftButton);
    }

    void adaptivityAnswer(const SimStep& s)
    {
        if (s.a != 2) {
            adaptivityPlan_ = s.a;
            return;
        }
        if (!reminderUp())
            return;
        const int owner = connectedOwner();
        if (owner >= 0 && adaptivityOwed_[owner].held)
            adaptivityOwed_[owner].dueEpoch =
                heldBox_ == nullptr && armed_.isEmpty() && !unplugged_ && !linkTimeOut_ ? faultEpoch_ : -1;
        note(QStringLiteral("  Restore"));
        QTest::mouseClick(adaptivityDialog()->CmdReplace, Qt::LeftButton);
    }

    // The OBD enable setting picked after the Yes sets the OBD management
    // (the OBD's learning) as the installer chose it: that bit is his now,
    // not the restore's. The setting's clearing of the map's bit is no choice
    // of his: the restore owed switches that bit on again.
    void adaptationChosen(int owner, int bits)
    {
        if (owner >= 0 && adaptivityOwed_[owner].held)
            adaptivityOwed_[owner].chosen |= bits;
    }

    // A new connection to the ECU: its first idle tick restores what a
    // reminder closed by a connection left owed.
    void adaptivityDueAtConnection(int i)
    {
        if (i >= 0 && adaptivityOwed_[i].held)
            adaptivityOwed_[i].dueEpoch = armed_.isEmpty() && !linkTimeOut_ && !reminderUp() ? faultEpoch_ : -1;
    }

    bool checkAdaptivityOwed(int step)
    {
        for (int i = 0; i < SimEcuCount; ++i) {
            OwedAdaptivity& owed = adaptivityOwed_[i];
            if (!owed.held || (reminderUp() && shownEcu_ == i))
                continue;
            if ((adaptationBitsOf(i) & ~owed.chosen) == (owed.before & ~owed.chosen)) {
                records_[i].releaseBits(ecu(i), 2, flagsByte(i), AdaptationBits);
                owed = {};
                note(QStringLiteral("  ECU %1 learns again").arg(simEcuName(i)));
            } else if (shownEcu_ == i && owed.dueEpoch == faultEpoch_) {
                return fail(SimCheck::FailedWriteIsSaid, step,
                            QStringLiteral("ECU %1 was owed its adaptation back with no fault since it fell due, "
                                           "and connected and idle it does not have it")
                                .arg(simEcuName(i)));
            }
        }
        return true;
    }

    struct OwedAdaptivity {
        bool held = false;
        int before = 0;
        int dueEpoch = -1;
        // Bits the installer chose himself since.
        int chosen = 0;
    };

    // ---- a load opens what its file carries: the keys the program's files
    // name each region by.

    static QList<std::pair<QString, int>> fileKeys()
    {
        return {{QStringLiteral("[COLL]"), simblk::Production},
                {QStringLiteral("[BLK_2]"), simblk::Settings},
                {QStringLiteral("[BLK_3]"), simblk::GasParam},
                {QStringLiteral("[BLK_6]"), simblk::ExtSettings},
                {QStringLiteral("[RIT_COM]"), simblk::ChangeoverDelay},
                {QStringLiteral("[COM_GAS]"), simblk::CompGas},
                {QStringLiteral("[COM_RID]"), simblk::CompReducer},
                {QStringLiteral("[COM_PRESS]"), simblk::CompPressure},
                {QStringLiteral("[COM_SMAG]"), simblk::CompDuty},
                {QStringLiteral("[EMULA_LAMBDA]"), simblk::Emulation},
                {QStringLiteral("[OBD_DATA_DAT2]"), simblk::ObdSettings2},
                {QStringLiteral("[BLK_DINST]"), simblk::InstallerLog},
                {QStringLiteral("[COM_MULTIAIR]"), simblk::CompMultiAir},
                {QStringLiteral("[OBD_DATA_DAT3]"), simblk::ObdSettings3},
                {QStringLiteral("[MAP_0]"), SimRegion::Map},
                {QStringLiteral("[BLK_5]"), SimRegion::Descriptor},
                {QStringLiteral("[VET_RPM_0]"), SimRegion::RpmAxis},
                {QStringLiteral("[VET_TINJ_0]"), SimRegion::InjectionAxis}};
    }
    static QList<int> regionsInFile(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QSet<QString> keys;
        for (const QByteArray& line : file.readAll().split('\n'))
            keys.insert(QString::fromLatin1(line).trimmed().toUpper());
        QList<int> regions;
        for (const auto& [key, region] : fileKeys())
            if (keys.contains(key))
                regions << region;
        return regions;
    }

    // ---- the logger: a recording started and stopped with the run pair, and
    // saved under the run's own folder; a save that wrote no file says why.

    FrmLogger* logger() { return formOf<FrmLogger>(ShellForm::FrmLogger); }
    void loggerAction(const SimStep& s)
    {
        openPage(Pages::Logger);
        FrmLogger* page = logger();
        if (!page || !page->isVisible())
            return;
        if (s.a < 2) {
            LvButton* option = page->OptRun[size_t(s.a)];
            if (option->isVisible() && option->isEnabled()) {
                note(s.a == 0 ? QStringLiteral("  recording") : QStringLiteral("  stopped"));
                QTest::mouseClick(option, Qt::LeftButton);
            }
            return;
        }
        if (!page->CmdSaveLogOsc->isVisible() || !page->CmdSaveLogOsc->isEnabled())
            return;
        const QString path = QDir(world_->standIn.root()).filePath(QStringLiteral("trace%1.log").arg(++traces_));
        page->setFileChooser([path](QWidget*, FrmLogger::FileDialog, const QString&, const QString&) { return path; });
        const qsizetype boxes = prompts().shown.size();
        // Only a stopped recording is saved; any other press does nothing.
        const bool saving = state_->logger.LoggerState == LoggerStopped;
        std::unique_ptr<FileSizeLimit> full;
        if (std::exchange(fileFault_, -1) == 0)
            full = std::make_unique<FileSizeLimit>(0);
        QTest::mouseClick(page->CmdSaveLogOsc, Qt::LeftButton);
        full.reset();
        page->setFileChooser({});
        const bool written = QFileInfo(path).size() > 0;
        note(written ? QStringLiteral("  trace saved") : QStringLiteral("  no trace file"));
        if (!saving)
            return;
        const bool said = failureSaid(boxes);
        if (!written && !said)
            fail(SimCheck::FailedWriteIsSaid, step_, QStringLiteral("the trace's save wrote no file, and no box said so"));
        else if (said && QFileInfo::exists(path))
            fail(SimCheck::FailedWriteIsSaid, step_, QStringLiteral("the trace's save failed with its box and left a file"));
        else if (const QString fault = simTraceFault(path, state_->startup.paths.LoggerTracePath); !said && !fault.isEmpty())
            fail(SimCheck::FailedWriteIsSaid, step_,
                 QStringLiteral("the trace saved with no box is not the recording: %1").arg(fault));
    }

    // A box since `from` that says something failed (a question asks; this one tells).
    bool failureSaid(qsizetype from)
    {
        for (qsizetype i = from; i < prompts().shown.size(); ++i)
            if (prompts().shown[i].buttons == UserPrompts::Buttons::Ok)
                return true;
        return false;
    }

    // ---- a configuration's save: idle after it, the file it wrote is a
    // whole save of what it was saved from (the ECU connected as it was
    // posted, or offline the images), and a save that wrote none said so and
    // left every earlier file as it was.

    struct ConfigSaveMade {
        bool made = false;
        QMap<QString, QByteArray> before;
        qsizetype boxes = 0;
        int owner = Nobody;
    };

    SimConfigValues configValuesOf(int owner)
    {
        if (owner == Images) {
            const MapData& map = state_->map;
            return {map.FuelMap, map.MapDescriptor, map.RpmAxisVector, map.InjTimeAxisVector};
        }
        const SimEcuRecord& record = records_[owner];
        // What is still owed to the ECU may have reached it after the save read it.
        const auto held = [&](int region) {
            return record.isOwed(region) ? QByteArray() : SimEcuRecord::bytesOf(ecu(owner), region);
        };
        return {held(SimRegion::Map), held(SimRegion::Descriptor), held(SimRegion::RpmAxis),
                held(SimRegion::InjectionAxis)};
    }

    bool checkConfigSave(int step)
    {
        const ConfigSaveMade save = std::exchange(configSave_, {});
        if (!save.made || skipped(SimCheck::FailedWriteIsSaid))
            return true;
        const SimFolderChange change = simFolderChange(
            save.before, simFilesIn(state_->startup.paths.DataFolder, state_->edition.savedConfigExtension));
        if (!change.lost.isEmpty())
            return fail(SimCheck::FailedWriteIsSaid, step,
                        QStringLiteral("the configuration's save lost the file %1").arg(QFileInfo(change.lost[0]).fileName()));
        const bool said = failureSaid(save.boxes);
        if (change.written.isEmpty() && !said)
            return fail(SimCheck::FailedWriteIsSaid, step,
                        QStringLiteral("the configuration's save wrote no file, and no box said so"));
        for (const QString& path : change.written) {
            const QString fault = save.owner == Nobody ? simConfigFileFault(path, {})
                                                       : simConfigFileFault(path, configValuesOf(save.owner));
            note(QStringLiteral("  %1 written").arg(QFileInfo(path).fileName()));
            if (!fault.isEmpty())
                return fail(SimCheck::FailedWriteIsSaid, step,
                            QStringLiteral("the configuration saved into %1%2 is not a whole save of %3: %4")
                                .arg(QFileInfo(path).fileName(),
                                     said ? QStringLiteral(" (a box said the save failed)") : QString(),
                                     save.owner == Images ? QStringLiteral("the images")
                                     : save.owner >= 0    ? QStringLiteral("ECU %1").arg(simEcuName(save.owner))
                                                          : QStringLiteral("the program's values"),
                                     fault));
        }
        return true;
    }

    // ---- the firmware update: the key turned off, Update, then at the
    // question OK or Cancel; the image is the ECU's own firmware, so the ECUs
    // keep theirs. The update may write anything into the ECU until it ends;
    // then the ECU holds the configuration it held before, or the page says
    // how the update failed. The notice it gives a close tried meanwhile
    // goes at its end, whatever the end.

    // Whether the notice that says the update is under way is up.
    class NoticeWatch final : public UserPrompts {
    public:
        Answer showMessage(const QString&, const QString&, Icon, Buttons) override { return Answer::Ok; }
        void showNotice(const QString&, const QString&) override { up = true; }
        void closeNotice() override { up = false; }
        bool up = false;
    };

    FrmFirmware* firmwarePage() { return formOf<FrmFirmware>(ShellForm::FrmFirmware); }
    bool keyOnInLiveData()
    {
        constexpr int KeyFlags = 37;
        const EcuBlock& live = state_->link.EcuBlocks[EcuBlockIndex::LiveData];
        return live.Values.size() <= KeyFlags || (live.Values[KeyFlags] & 1) != 0;
    }
    // The installer turns the car's key: the program reads it with the live values.
    void turnKey(bool on)
    {
        ecu(behind()).inputs().keyOn = on;
        for (int i = 0; i < 20 && !unplugged_ && keyOnInLiveData() != on; ++i)
            tick();
    }
    QString firmwareText(int entry) { return FirmwarePageText(*state_, entry); }

    void firmwareUpdate(const SimStep& s)
    {
        logInAtTheFullLevel();
        updateFromThePage(s);
        logOutOfTheFullLevel();
    }

    void updateFromThePage(const SimStep& s)
    {
        openPage(Pages::Firmware);
        FrmFirmware* page = firmwarePage();
        if (!page || !page->isVisible() || !page->CmdUpdate->isVisible() || !page->CmdUpdate->isEnabled()) {
            note(QStringLiteral("  no update offered: %1").arg(page ? page->LblMsg().simplified() : QString()));
            return;
        }
        turnKey(false);
        QTest::mouseClick(page->CmdUpdate, Qt::LeftButton);
        for (int i = 0; i < 40 && !page->CmdOk->isEnabled(); ++i)
            tick();
        note(QStringLiteral("  the question: %1").arg(page->LblMsg().simplified()));
        if (!page->CmdOk->isEnabled() || state_->session.SessionState != SessionStates::FirmwareUpdate) {
            turnKey(true);
            return;
        }
        if (s.a == 1) {
            QTest::mouseClick(page->CmdCancel, Qt::LeftButton);
            turnKey(true);
            return;
        }
        const int updated = unplugged_ ? -1 : behind();
        runFirmwareUpdate(*page, s, updated);
        checkFirmwareUpdateEnd(*page, updated);
        turnKey(true);
    }

    // OK: the update runs inside the click, to its end.
    void runFirmwareUpdate(FrmFirmware& page, const SimStep& s, int updated)
    {
        if (updated >= 0) {
            configurationBefore_ = records_[updated];
            for (int region : allRegions())
                records_[updated].open(region);
        }
        if (s.b > 0)
            atFrame(frames_ + s.b, [this] {
                note(QStringLiteral("  a close tried"));
                window().close();
            });
        // The update writes the installer log back as it saved it: a record
        // owed from before is no longer owed with no fault.
        ++faultEpoch_;
        note(QStringLiteral("  OK"));
        QTest::mouseClick(page.CmdOk, Qt::LeftButton);
        frameAction_ = {};
        note(QStringLiteral("  the update ended: %1").arg(page.LblMsg().simplified()));
    }

    // What loading the saved configuration back changes by the program's
    // own rules: the PID flags of block 15 marked, without the newer
    // firmware's feature block 3's five values from the default preset, and
    // the OBD management, switched off before the configuration was saved,
    // left off.
    void allowRestoreMarks(int i)
    {
        for (int at : SimEcuRecord::fieldBytes(ecu(i), 2, {SettingsFlagsField}))
            records_[i].openBits(2, at, ObdManagementBit);
        for (int at : SimEcuRecord::fieldBytes(ecu(i), 15, {77, 78, 79, 80, 81, 82, 83, 84, 85}))
            records_[i].openBits(15, at, 0x80);
        for (int at : SimEcuRecord::fieldBytes(ecu(i), 3, {52, 53, 54, 55, 56}))
            records_[i].openByte(3, at);
    }

    // Its end: the notice gone, and the configuration back or the failure said.
    void checkFirmwareUpdateEnd(FrmFirmware& page, int updated)
    {
        if (notices_->up)
            fail(SimCheck::NoMarkLeftUp, step_, QStringLiteral("the firmware update's notice is left up after its end"));
        const bool succeeded = page.LblMsg() == QStringLiteral("\r\n") + firmwareText(FirmwareText::Success);
        if (succeeded && updated >= 0) {
            // The program has put the configuration back: the ECU holds what it held before.
            records_[updated] = configurationBefore_;
            records_[updated].owe(17);
            allowRestoreMarks(updated);
            return;
        }
        if (!succeeded) {
            const bool said = page.LblMsg().contains(firmwareText(FirmwareText::LinkFailure))
                              || page.LblMsg().contains(firmwareText(FirmwareText::FlashFailure))
                              || page.LblMsg().contains(firmwareText(FirmwareText::RestoreFailure))
                              || page.LblMsg().contains(firmwareText(FirmwareText::EcuUnchangedEarlierKept));
            if (!said)
                fail(SimCheck::FailedWriteIsSaid, step_,
                     QStringLiteral("the firmware update did not succeed, and the page does not say it failed: %1")
                         .arg(page.LblMsg().simplified()));
            // What the failed update left in the ECU is what it holds from now on.
            if (updated >= 0)
                records_[updated].owe(17);
            if (page.CmdCancel->isVisible() && page.CmdCancel->isEnabled()) {
                note(QStringLiteral("  Cancel"));
                QTest::mouseClick(page.CmdCancel, Qt::LeftButton);
            }
        }
    }

    // ---- the calibration: started from its page, it runs inside a session
    // tick, where the installer's hand works the page at every pump of
    // events: OK once the conditions hold, the kind of result when asked,
    // the engine's speed as each phase wants it, and Cancel as the step says
    // or once a result waits for it. What its writes change is open, for the
    // ECU it was started on only, until it ends.

    FrmAutoTuning* calibrationPage() { return formOf<FrmAutoTuning>(ShellForm::FrmAutoTuning); }
    bool calibrationRuns()
    {
        return state_->session.AutoCalStartRequested != 0 || state_->session.SessionState == SessionStates::Calibration;
    }
    // The longest the installer lets it run, in seconds of the test clock.
    static double calibrationPatience(int a) { return std::array {0.5, 4.0, 1000.0}[size_t(std::clamp(a, 0, 2))]; }

    void calibration(const SimStep& s)
    {
        openPage(Pages::AutoCalibration);
        FrmAutoTuning* page = calibrationPage();
        if (!page || !page->isVisible() || !page->CmdCalStart->isVisible() || !page->CmdCalStart->isEnabled())
            return;
        const int owner = connectedOwner();
        if (owner >= 0)
            for (int region : allRegions())
                records_[owner].open(region);
        calibrationEcu_ = unplugged_ ? -1 : behind();
        // He has let the engine warm up first; after the run the engine is
        // as the rest of the run knows it.
        std::optional<EngineInputs> engineBefore;
        if (calibrationEcu_ >= 0) {
            engineBefore = ecu(calibrationEcu_).inputs();
            ecu(calibrationEcu_).inputs().reducerStart = WarmReducer;
        }
        QTest::mouseClick(page->CmdCalStart, Qt::LeftButton);
        if (!calibrationRuns()) {
            note(QStringLiteral("  no calibration: %1").arg(page->LblCalMsg->text().simplified()));
            return;
        }
        handUntilUs_ = clock_->microseconds() + calibrationPatience(s.a) * 1e6;
        handKind_ = s.b;
        handMovesCable_ = s.c;
        handPhase_ = -1;
        handOn_ = true;
        postCalibrationHand();
        for (int i = 0; i < IdleTicks && calibrationRuns(); ++i)
            tick();
        handOn_ = false;
        if (engineBefore)
            ecu(calibrationEcu_).inputs() = *engineBefore;
        note(QStringLiteral("  the calibration ended in phase %1: %2")
                 .arg(state_->calibration.AutoCalPhase)
                 .arg(page->LblCalMsg->text().simplified()));
    }

    static constexpr double WarmReducer = 70.0;
    static constexpr double IdleRpm = 850.0;
    static constexpr double HighRpm = 2600.0;
    void setEngineSpeed(int i, double rpm)
    {
        if (i >= 0)
            ecu(i).inputs().rpmTarget = rpm;
    }

    // His foot follows the page as the phases run, between any two frames:
    // the high speed the fourth phase samples at, idle again after it.
    void pressThePedal()
    {
        if (!handOn_)
            return;
        // A frame on the wire takes its time; the run's loop that waits for
        // the speed reads on with no wait of its own.
        clock_->advance(CalibrationFrameUs);
        if (calibrationEcu_ >= 0)
            setEngineSpeed(calibrationEcu_, state_->calibration.AutoCalPhase == 4 ? HighRpm : IdleRpm);
    }
    static constexpr double CalibrationFrameUs = 5000.0;

    void postCalibrationHand()
    {
        QTimer::singleShot(0, QApplication::instance(), [this] {
            if (!handOn_ || !world_ || !world_->window)
                return;
            calibrationHand();
            postCalibrationHand();
        });
    }

    void calibrationHand()
    {
        FrmAutoTuning* page = calibrationPage();
        if (!page)
            return;
        const qint32 phase = state_->calibration.AutoCalPhase;
        if (phase != handPhase_) {
            handPhase_ = phase;
            note(QStringLiteral("  (calibration phase %1: %2)").arg(phase).arg(page->LblCalMsg->text().simplified()));
        }
        LvButton* const kinds[] {page->cmd_retta, page->cmd_mappa, page->cmd_Easy};
        if (LvButton* kind = kinds[std::clamp(handKind_, 0, 2)]; kind->isVisible() && kind->isEnabled())
            QTest::mouseClick(kind, Qt::LeftButton);
        // A result the run shows waits for Cancel.
        const bool resultWaits = page->LblCalMsg->text().contains(
            QStringLiteral("< %1 >").arg(page->CmdCalCancel->caption()));
        const bool patienceOver = clock_->microseconds() > handUntilUs_ || resultWaits;
        if (resultWaits)
            handMovesCable_ = 0;
        // A run that waits for nothing he can give, with no frame to count.
        if (clock_->microseconds() - tickStartUs_ > 2 * CalibrationTickLonger * MostSecondsInATick * 1e6) {
            fail(SimCheck::NoHang, step_, QStringLiteral("the calibration waits on and nothing the page offers ends it"));
            std::fprintf(stderr, "%s\n", qPrintable(outcome_.describe(steps_)));
            std::abort();
        }
        if (page->CmdCalOk->isVisible() && page->CmdCalOk->isEnabled() && !patienceOver)
            QTest::mouseClick(page->CmdCalOk, Qt::LeftButton);
        // He leaves the calibration running and moves the cable to another ECU.
        if (patienceOver && !resultWaits && handMovesCable_ > 0) {
            const int to = (behind() + handMovesCable_) % SimEcuCount;
            handMovesCable_ = 0;
            note(QStringLiteral("  the cable moved to ECU %1 (in phase %2)").arg(simEcuName(to)).arg(phase));
            fault({SimStepKind::Swap, to, 0, 0, 0});
            return;
        }
        if (patienceOver && handMovesCable_ == 0 && page->CmdCalCancel->isVisible() && page->CmdCalCancel->isEnabled()
            && !state_->calibration.AutoCalCancel) {
            note(QStringLiteral("  Cancel (in phase %1)").arg(phase));
            QTest::mouseClick(page->CmdCalCancel, Qt::LeftButton);
        }
    }

    // ---- idle and the checks

    bool bannerUp() const
    {
        auto* banner = dynamic_cast<QWidget*>(state_->forms.FrmUpdate);
        return banner && banner->isVisible();
    }

    bool ended() const { return !world_->window || !world_->window->isVisible(); }

    bool idle() const
    {
        if (ended())
            return true;
        const SessionData& s = state_->session;
        return (s.SessionState == SessionStates::Online || s.SessionState == SessionStates::Offline)
               && s.ConnectRequested == 0 && state_->link.PendingRequest == 0 && s.Timer1Busy == 0 && !unplugged_;
    }

    bool settle(int step)
    {
        for (int i = 0; i < IdleTicks && !idle(); ++i) {
            cableInWhileOffline();
            tick();
        }
        // Idle for a while on end: what the idle tick itself posts, and what
        // the program's timers post a while after an action (the line
        // page's write, 250 ms after the release, at its 200 ms timer).
        for (int quiet = 0, i = 0; quiet < QuietTicks && i < IdleTicks; ++i) {
            tick();
            quiet = idle() ? quiet + 1 : 0;
        }
        if (hung_)
            return fail(SimCheck::NoHang, step,
                        QStringLiteral("a tick ran past %1 requests or %2 s and its faults had to give way")
                            .arg(MostFramesInATick)
                            .arg(MostSecondsInATick));
        if (!idle())
            return fail(SimCheck::NoHang, step,
                        QStringLiteral("not idle after %1 ticks (state %2, request %3)")
                            .arg(2 * IdleTicks)
                            .arg(state_->session.SessionState)
                            .arg(state_->link.PendingRequest));
        if (ended())
            return true;
        // The banner hides itself a quarter of a second after the last request.
        for (int i = 0; i < 10 && bannerUp(); ++i)
            tick();
        const bool online = state_->session.SessionState == SessionStates::Online;
        const int was = shownEcu_;
        shownEcu_ = online ? behind() : -1;
        connectionSeen_ = true;
        generationSeen_ = state_->link.Connected.generation;
        // Connected and idle, what was owed to the ECU has reached it; a
        // guided test still open owes its restore until it ends.
        if (online && !wizardUp())
            records_[shownEcu_].settleOwed(ecu(shownEcu_));
        if (was != shownEcu_)
            note(shownEcu_ >= 0 ? QStringLiteral("ECU %1 online").arg(simEcuName(shownEcu_))
                                : QStringLiteral("offline"));
        return true;
    }

    // Offline nothing searches: the cable moved meanwhile is in the other
    // ECU before the next search.
    void cableInWhileOffline()
    {
        if (!unplugged_ || state_->session.SessionState != SessionStates::Offline || state_->session.ConnectRequested != 0)
            return;
        unplugged_ = false;
        world_->swapTo(static_cast<SimEcuWindow::Ecu>(behind_));
        note(QStringLiteral("  the cable is in ECU %1 while offline").arg(simEcuName(behind_)));
    }

    bool wizardUp()
    {
        auto* wizard = dynamic_cast<QWidget*>(state_->forms.FrmWizard);
        return wizard && wizard->isVisible();
    }

    bool checkAll(int step, const SimStep& s)
    {
        return checkUnasked(step) && checkRecords(step) && checkConfigSave(step) && (skipped(SimCheck::FailedWriteIsSaid) ? settleChoices() : checkBoxes(step, s))
               && (skipped(SimCheck::PageShowsTheEcu) || checkPage(step)) && checkMarks(step)
               && (skipped(SimCheck::FailedWriteIsSaid) || (checkOwed(step, s) && checkAdaptivityOwed(step)))
               && (skipped(SimCheck::PageShowsTheEcu) || checkFreshEntry(step, s));
    }

    // SESSION_SIM_SKIP_CHECK=3 leaves out the page check (2 the boxes'), to
    // see what a fault it catches first goes on to do.
    static bool skipped(int check) { return qEnvironmentVariableIntValue("SESSION_SIM_SKIP_CHECK") == check; }
    bool settleChoices()
    {
        for (int i = 0; i < SimEcuCount; ++i)
            records_[i].settle(ecu(i));
        return true;
    }

    // 1: every byte of every ECU is its record's, or chosen or owed.
    bool checkRecords(int step)
    {
        QStringList found;
        for (int i = 0; i < SimEcuCount; ++i)
            found << records_[i].differences(ecu(i), simEcuName(i));
        if (!found.isEmpty())
            return fail(SimCheck::EcuHoldsItsRecord, step, found.join(QStringLiteral("; ")));
        return true;
    }

    // 2: a cell the page took and the ECU did not is said with a box; no more
    // boxes than the requests the faults cut and the choices not taken; no
    // box or dialog left up.
    bool checkBoxes(int step, const SimStep& s)
    {
        const qsizetype boxes = prompts().shown.size() - boxesAtStep_;
        int notTaken = 0;
        QString lost;
        const bool faultLess = cuts_ == 0 && !isSimFault(s.kind);
        for (const CellChoice& c : cellChoices_) {
            const int now = static_cast<quint8>(ecu(c.ecu).fuelMap()[c.byte]);
            if (now != c.before) {
                oweLogRecord(c.ecu, faultLess);
                continue;
            }
            ++notTaken;
            lost = c.owner >= 0 ? QStringLiteral("ECU %1 did not take the cell the page took for it").arg(simEcuName(c.ecu))
                                : QStringLiteral("the page took a cell while it showed no ECU's values (in a search or "
                                                 "a download), and it reached no ECU");
        }
        for (const WriteChoice& c : writeChoices_) {
            if (reached(c)) {
                oweLogRecord(c.ecu, c.faultFree && faultLess);
                if (c.faultFree && faultLess && boxes > 0)
                    return fail(SimCheck::FailedWriteIsSaid, step,
                                QStringLiteral("%1 reached ECU %2 with no fault, and a box said it failed: %3")
                                    .arg(c.what, simEcuName(c.ecu), prompts().shown.last().text));
                continue;
            }
            if (c.silentOnFailure && !(c.faultFree && faultLess))
                continue;
            ++notTaken;
            if (c.faultFree && faultLess)
                return fail(SimCheck::FailedWriteIsSaid, step,
                            QStringLiteral("%1 the page took for ECU %2 never reached it, with no fault on the link%3")
                                .arg(c.what, simEcuName(c.ecu),
                                     boxes > 0 ? QStringLiteral(" (a box: %1)").arg(prompts().shown.last().text)
                                               : QString()));
            if (boxes < 1)
                return fail(SimCheck::FailedWriteIsSaid, step,
                            QStringLiteral("%1 the page took for ECU %2 did not reach it, and no box said so")
                                .arg(c.what, simEcuName(c.ecu)));
        }
        for (int i = 0; i < SimEcuCount; ++i)
            records_[i].settle(ecu(i));
        settleLogRecords();
        if (notTaken > 0 && boxes < 1)
            return fail(SimCheck::FailedWriteIsSaid, step, lost + QStringLiteral(", and no box said so"));
        const bool fileFault = s.kind == SimStepKind::ConfigSave || s.kind == SimStepKind::ConfigLoad;
        // An input refused in a search owes no box.
        if (!fileFault && boxes > cuts_ + notTaken + (isSimFault(s.kind) || refusedInSearch_ ? 0 : 1))
            return fail(SimCheck::FailedWriteIsSaid, step,
                        QStringLiteral("%1 boxes for %2 requests cut (%3)")
                            .arg(boxes)
                            .arg(cuts_)
                            .arg(prompts().shown.isEmpty() ? QString() : prompts().shown.last().text));
        if (QWidget* up = QApplication::activeModalWidget())
            return fail(SimCheck::FailedWriteIsSaid, step,
                        QStringLiteral("a dialog left up at idle: %1").arg(up->metaObject()->className()));
        return true;
    }

    // 3: online and idle, what the open pages show is what the ECU behind the
    // link holds: the full map (beneath the compensation tables too) and the
    // sensors page's level bars.
    bool checkPage(int step)
    {
        if (shownEcu_ < 0)
            return true;
        FrmMatrix* page = matrix();
        const qint32 current = state_->shell.CurrentPage;
        if (page && page->GrdInj->isVisible() && (current == Pages::FullMap || compensationUp())) {
            const QByteArray& map = ecu(shownEcu_).fuelMap();
            int wrong = 0;
            QString first;
            for (int r = 0; r < FuelMapRows; ++r)
                for (int c = 0; c < FuelMapColumns; ++c) {
                    const QString shown = cellText(page->GrdInj, r + 1, c + 1);
                    const QString held = QString::number(static_cast<quint8>(map[fuelMapIndex(r, c)]));
                    if (shown != held && wrong++ == 0)
                        first = QStringLiteral("cell %1,%2 shows %3, the ECU holds %4").arg(r).arg(c).arg(shown, held);
                }
            if (wrong > 0)
                return fail(SimCheck::PageShowsTheEcu, step,
                            QStringLiteral("the full map%1 shows %2 cells ECU %3 does not hold (first %4)")
                                .arg(compensationUp() ? QStringLiteral(" beneath the compensation tables") : QString())
                                .arg(wrong)
                                .arg(simEcuName(shownEcu_))
                                .arg(first));
        }
        auto* sensors = formOf<FRM_VEPSensori>(ShellForm::FRM_VEPSensori);
        if (sensors && current == Pages::Sensors && sensors->HScrLevel[0]->isVisible()
            && barsShown(*sensors) != thresholdsOf(shownEcu_)) {
            QStringList shown;
            QStringList held;
            for (int v : barsShown(*sensors))
                shown << QString::number(v);
            for (int v : thresholdsOf(shownEcu_))
                held << QString::number(v);
            return fail(SimCheck::PageShowsTheEcu, step,
                        QStringLiteral("the level bars show %1, ECU %2 holds %3")
                            .arg(shown.join(u' '), simEcuName(shownEcu_), held.join(u' ')));
        }
        return true;
    }

    // ---- 3 again: the open view against a fresh entry into it

    // What is open: the page and the pop-ups or panels over it, each as the
    // installer opens it again.
    struct OpenView {
        qint32 page = 0;
        bool compensation = false;
        bool delays = false;
        bool level = false;
        bool production = false;
    };
    OpenView openView()
    {
        OpenView view;
        view.page = state_->shell.CurrentPage;
        view.compensation = compensationUp();
        auto* changeover = formOf<FRM_VEPCommutazione>(ShellForm::FRM_VEPCommutazione);
        view.delays = view.page == Pages::Changeover && changeover && changeover->GrdTemp->isVisible();
        auto* sensors = formOf<FRM_VEPSensori>(ShellForm::FRM_VEPSensori);
        view.level = view.page == Pages::Sensors && sensors && sensors->FrmLevel->isVisible();
        view.production = view.page == Pages::Settings && productionPanelUp();
        return view;
    }
    void enterView(const OpenView& view)
    {
        // The tables come up over the full map, from its own key.
        window().SelezioneScheda(view.compensation ? Pages::FullMap : view.page);
        if (FrmMatrix* map = matrix(); view.compensation && map && map->CmdTableComp->isVisible())
            QTest::mouseClick(map->CmdTableComp, Qt::LeftButton);
        auto* changeover = formOf<FRM_VEPCommutazione>(ShellForm::FRM_VEPCommutazione);
        if (view.delays && changeover && changeover->CmdSwtchRitardo->isVisible())
            QTest::mouseClick(changeover->CmdSwtchRitardo, Qt::LeftButton);
        auto* sensors = formOf<FRM_VEPSensori>(ShellForm::FRM_VEPSensori);
        if (sensors && view.page == Pages::Sensors && view.level != sensors->FrmLevel->isVisible()
            && sensors->CMD_SENSORI[0]->isVisible())
            QTest::mouseClick(sensors->CMD_SENSORI[0], Qt::LeftButton);
        if (view.production)
            openProductionPanel();
    }

    // What the main window's forms and the windows beside it show; the
    // live-values strip follows the engine from moment to moment.
    QStringList shownNow()
    {
        QApplication::processEvents();
        // Form by form in the order of their names: a pop-up raised comes
        // last among its siblings.
        QMap<QString, QStringList> forms;
        for (const QObject* child : window().clientArea()->children()) {
            const auto* form = qobject_cast<const QWidget*>(child);
            if (form && !form->isWindow() && form->isVisible())
                forms[form->objectName()] << shownValues(*form);
        }
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &window() && top->isVisible())
                forms[top->objectName()] << shownValues(*top);
        QStringList lines;
        for (const QStringList& form : forms)
            lines << form;
        // What follows the engine from moment to moment (the live strip, the
        // simplified map's bars and its live cell, the emulated lambda
        // outputs, the running times the ECU counts on and the service figure
        // made from them) and the top menu's mark of the way the page was reached.
        static const QRegularExpression live(QStringLiteral(
            "^(FRM_VEPDashBoard/|FRM_VEPMenuTopEx/|FRM_VEPCarburazione/(PROG_|TxtMat|LAB_PLUSMINUS)"
            "|FRM_VEPLambda/TxtLambdaOut[12]#|FrmError/(TxtTGas|TxtTPetrol|TxtToService)#)"));
        // ... and, while the ECU shown learns its OBD corrections, the OBD
        // page's averages of them, which the page reads every two seconds.
        static const QRegularExpression learned(QStringLiteral("^FrmObd/FRM4#\\d+/LBL_AVE_"));
        const bool learning = shownEcu_ >= 0 && (ecu(shownEcu_).blocks().intValue(2, SettingsFlagsField) & ObdManagementBit) != 0;
        lines.removeIf([learning](const QString& line) {
            return live.match(line).hasMatch() || (learning && learned.match(line).hasMatch());
        });
        return lines;
    }

    static QString firstDifference(const QStringList& left, const QStringList& entered)
    {
        for (qsizetype i = 0; i < std::max(left.size(), entered.size()); ++i) {
            const QString l = i < left.size() ? left[i] : QStringLiteral("(none)");
            const QString e = i < entered.size() ? entered[i] : QStringLiteral("(none)");
            if (l != e)
                return QStringLiteral("line %1: left open %2, entered afresh %3").arg(i).arg(l, e);
        }
        return {};
    }

    // Online and idle, now and then and after each reconnection: what is open
    // shows what leaving it and entering it again shows. Leaving it is a page
    // change at idle, so an installer-log record owed to the ECU since a
    // choice with no fault reaches it there.
    static constexpr int FreshEntryEvery = 5;
    bool refreshesCameRound(int step)
    {
        for (int i = 0; i < 4; ++i)
            tick();
        return settle(step);
    }
    bool checkFreshEntry(int step, const SimStep& s)
    {
        if (shownEcu_ < 0 || wizardUp() || QApplication::activeModalWidget() || ended())
            return true;
        // The simplified map is no entry of these ECUs, whose mode gives the
        // full map or (B's) the correction line: the run reaches it by id alone,
        // and the line page so on the others.
        const qint32 page = state_->shell.CurrentPage;
        if (page == Pages::SimplifiedMap || (page == Pages::CorrectionLine && !linePage()))
            return true;
        // A configuration being named for its save is the installer's, half typed.
        if (FRM_VEPLoadSave* page = loadSave(); page && page->FrmConfigVeicolo->isVisible())
            return true;
        // ... and so is a production value he typed and the page did not send, which it marks.
        if (productionEditMarked())
            return true;
        const bool reconnected = shownEcu_ != freshEntryEcu_;
        if (!reconnected && step % FreshEntryEvery != FreshEntryEvery - 1 && s.kind != SimStepKind::PageChange)
            return true;
        freshEntryEcu_ = shownEcu_;
        const int ecuShown = shownEcu_;
        // Both ways the page's own display refresh has come round.
        if (!refreshesCameRound(step) || shownEcu_ != ecuShown)
            return true;
        const OpenView view = openView();
        const QStringList leftOpen = shownNow();
        const bool logOwed = logOwed_[ecuShown] && logOwedEpoch_[ecuShown] == faultEpoch_;
        note(QStringLiteral("  (the view left and entered again)"));
        window().SelezioneScheda(view.page == Pages::StartMenu ? Pages::Settings : Pages::StartMenu);
        if (!settle(step))
            return false;
        enterView(view);
        if (!settle(step) || !refreshesCameRound(step))
            return false;
        if (shownEcu_ != ecuShown)
            return true; // a fault the re-entry met took the ECU away
        const QStringList entered = shownNow();
        if (leftOpen != entered)
            return fail(SimCheck::PageShowsTheEcu, step,
                        QStringLiteral("page %1%2 left open on ECU %3 shows other values than a fresh entry: %4")
                            .arg(view.page)
                            .arg(view.compensation ? QStringLiteral(" with the compensation tables")
                                 : view.delays     ? QStringLiteral(" with the delay table")
                                 : view.level      ? QStringLiteral(" with the level panel")
                                                   : QString())
                            .arg(simEcuName(ecuShown))
                            .arg(firstDifference(leftOpen, entered)));
        settleLogRecords();
        if (logOwed && logOwed_[ecuShown] && logOwedEpoch_[ecuShown] == faultEpoch_)
            return fail(SimCheck::FailedWriteIsSaid, step,
                        QStringLiteral("ECU %1 was owed an installer-log record since a write with no fault, and "
                                       "the page change at idle did not bring it")
                            .arg(simEcuName(ecuShown)));
        return true;
    }

    // 4: idle, no mark left up, and what is owed is owed to an ECU there is.
    bool checkMarks(int step)
    {
        takeSerials();
        if (state_->requests.WaitingChainEnd != 0)
            return fail(SimCheck::NoMarkLeftUp, step,
                        QStringLiteral("a waiting chain end left up: %1").arg(state_->requests.WaitingChainEnd));
        if (state_->startup.values.EnterValueAsked)
            return fail(SimCheck::NoMarkLeftUp, step, QStringLiteral("a value left asked"));
        if (bannerUp())
            return fail(SimCheck::NoMarkLeftUp, step, QStringLiteral("the busy banner left up"));
        // An identity is known when its serial is one an ECU holds or held;
        // an empty identification is nobody's.
        const auto known = [this](const EcuIdentity& id) {
            if (id.identification.isEmpty())
                return false;
            if (serialsHeld_.contains(id.serial))
                return true;
            for (int i = 0; i < SimEcuCount; ++i)
                if (serials_[i] == id.serial)
                    return true;
            return false;
        };
        for (const EcuIdentity& id : state_->requests.InstallerLogRecordsOwed)
            if (!known(id))
                return fail(SimCheck::NoMarkLeftUp, step, QStringLiteral("a log record owed to no ECU there is"));
        for (const OwedBlock15Restore& owed : state_->requests.Block15RestoresOwed)
            if (!known(owed.ecu))
                return fail(SimCheck::NoMarkLeftUp, step, QStringLiteral("a restore owed to no ECU there is"));
        for (const EcuIdentity& id : state_->requests.FuelChangeFlagsLeftIn)
            if (!known(id))
                return fail(SimCheck::NoMarkLeftUp, step, QStringLiteral("a change flag owed to no ECU there is"));
        for (const EcuIdentity& id : state_->requests.CalibrationPendingRecord)
            if (!known(id))
                return fail(SimCheck::NoMarkLeftUp, step, QStringLiteral("a calibration record owed to no ECU there is"));
        return true;
    }

    // ---- what the program owes an ECU besides its log records: the guided
    // test's restore and the fuel switch's change flag. Each opens in the
    // record only what settling it writes, and only until it is settled,
    // judged from the ECU's bytes; with no fault since it fell due, the ECU
    // connected and idle holds it.

    static constexpr int SettingsFlagsField = 2;
    static constexpr int ChangeInProgressBit = 0x01;
    static constexpr int LambdaEmulationBit = 0x10;
    static constexpr int EraseCommandBit = 0x40; // the ECU lowers it once the car's errors are cleared
    static QList<int> testFlagFields() { return {15, 16, 17, 18, 19, 20, 21, 22}; }

    int flagsByte(int i)
    {
        const QList<int> bytes = SimEcuRecord::fieldBytes(ecu(i), 2, {SettingsFlagsField});
        return bytes.isEmpty() ? -1 : bytes.first();
    }
    void takeOwnFlagBits(int i) { records_[i].ownBits(2, flagsByte(i), EraseCommandBit); }
    void openFlagBits(int owner, int mask)
    {
        if (owner >= 0)
            records_[owner].openBits(2, flagsByte(owner), mask);
    }
    bool changeFlagUp(int i)
    {
        const QByteArray b2 = SimEcuRecord::bytesOf(ecu(i), 2);
        const int at = flagsByte(i);
        return at >= 0 && at < b2.size() && (static_cast<quint8>(b2[at]) & ChangeInProgressBit) != 0;
    }

    // A switch may leave its flag raised in the ECU until a later switch of
    // the program's lowers it.
    void holdChangeFlag(int owner)
    {
        if (owner < 0)
            return;
        records_[owner].holdBits(2, flagsByte(owner), ChangeInProgressBit);
        flagHeld_[owner] = true;
        flagDueEpoch_[owner] = writeChoice(owner, {}).faultFree ? faultEpoch_ : -1;
    }

    struct OwedRestore {
        bool held = false;
        bool exact = true; // false once another choice wrote the same fields
        QByteArray before;
        int dueEpoch = -1; // the faults' count when it fell due with none armed
    };
    QByteArray testFlagBytes(int i)
    {
        const QByteArray b15 = SimEcuRecord::bytesOf(ecu(i), 15);
        QByteArray bytes;
        for (int at : SimEcuRecord::fieldBytes(ecu(i), 15, testFlagFields()))
            bytes.append(at < b15.size() ? b15[at] : char(0));
        return bytes;
    }
    // The test's set-up and its restore write the test flags; one owed
    // already keeps the values from before the earlier set-up.
    void holdRestore(int owner)
    {
        if (owner < 0)
            return;
        OwedRestore& r = restores_[owner];
        if (!r.held)
            r = {true, true, testFlagBytes(owner), -1};
        r.dueEpoch = -1;
        records_[owner].holdBytes(15, SimEcuRecord::fieldBytes(ecu(owner), 15, testFlagFields()));
    }
    // Exit writes the restore at once; a new connection to its ECU, at its
    // first idle tick.
    void restoreDue(int i, bool faultLess)
    {
        if (i >= 0 && restores_[i].held)
            restores_[i].dueEpoch = faultLess && armed_.isEmpty() && !unplugged_ && !linkTimeOut_ ? faultEpoch_ : -1;
    }
    void restoreDueAtConnection(int i)
    {
        if (i >= 0 && restores_[i].held)
            restores_[i].dueEpoch = armed_.isEmpty() && !linkTimeOut_ ? faultEpoch_ : -1;
    }
    void restoreOverwritten(int i)
    {
        if (i >= 0 && restores_[i].held)
            restores_[i].exact = false;
    }

    bool checkOwed(int step, const SimStep& s)
    {
        const bool faultLess = cuts_ == 0 && !isSimFault(s.kind);
        for (int i = 0; i < SimEcuCount; ++i) {
            if (flagHeld_[i] && !changeFlagUp(i)) {
                records_[i].releaseBits(ecu(i), 2, flagsByte(i), ChangeInProgressBit);
                flagHeld_[i] = false;
            } else if (flagHeld_[i] && shownEcu_ == i && faultLess && flagDueEpoch_[i] == faultEpoch_) {
                return fail(SimCheck::FailedWriteIsSaid, step,
                            QStringLiteral("a fuel switch with no fault left its change flag raised in ECU %1")
                                .arg(simEcuName(i)));
            }
            OwedRestore& r = restores_[i];
            if (!r.held || !r.exact || (wizardUp() && shownEcu_ == i))
                continue;
            if (testFlagBytes(i) == r.before) {
                records_[i].releaseBytes(ecu(i), 15, SimEcuRecord::fieldBytes(ecu(i), 15, testFlagFields()));
                r = {};
                note(QStringLiteral("  ECU %1 holds its test flags again").arg(simEcuName(i)));
            } else if (shownEcu_ == i && r.dueEpoch == faultEpoch_) {
                return fail(SimCheck::FailedWriteIsSaid, step,
                            QStringLiteral("ECU %1 was owed the guided test's restore with no fault since it fell "
                                           "due, and connected and idle it does not hold it")
                                .arg(simEcuName(i)));
            }
        }
        return true;
    }

    struct CellChoice {
        int owner; // whose values the page showed
        int ecu;   // the ECU it was for
        int byte;
        int before;
    };

    Edition edition_;
    std::shared_ptr<SimEcuMaker> maker_;
    QList<SimStep> steps_;
    std::unique_ptr<FakeClock> clock_;
    std::unique_ptr<RealTimersHeld> timersHeld_;
    bool closing_ = false;
    std::unique_ptr<RecordingPrompts> prompts_;
    std::unique_ptr<NoticeWatch> notices_;
    SimEcuRecord configurationBefore_;
    bool handOn_ = false;
    double handUntilUs_ = 0.0;
    int handKind_ = 0;
    int handMovesCable_ = 0;
    qint32 handPhase_ = -1;
    int calibrationEcu_ = -1;
    std::unique_ptr<SimEcuWindow> world_;
    RecordingLinkChannel* link_ = nullptr;
    bool linkTimeOut_ = false;
    ProgramState* state_ = nullptr;
    SimOutcome outcome_;
    std::array<SimEcuRecord, SimEcuCount> records_;
    QList<Armed> armed_;
    int frames_ = 0;
    int cuts_ = 0;
    bool unplugged_ = false;
    int framesInTick_ = 0;
    double tickStartUs_ = 0.0;
    bool hung_ = false;
    int behind_ = 0;
    std::unique_ptr<SimEcu> cableInAir_;
    int shownEcu_ = -1;
    // The ECU behind the link at the last frame of a search, and whether an
    // idle has come since.
    int searchAnsweredBy_ = -1;
    bool connectionSeen_ = true;
    quint32 generationSeen_ = 0;
    int fileFault_ = -1;
    bool boxInKey_ = false;
    int heldRepeats_ = 0;
    int saves_ = 0;
    qsizetype boxesAtStep_ = 0;
    qsizetype notedBoxes_ = 0;
    QList<CellChoice> cellChoices_;
    QList<WriteChoice> writeChoices_;
    std::unique_ptr<RealBoxClosedByKey> heldBox_;
    qsizetype heldBoxFrom_ = 0;
    std::function<void()> frameAction_;
    int frameActionAt_ = 0;
    int step_ = -1;
    std::array<QList<qint32>, SimEcuCount> serials_;
    double lastDisplayUs_ = 0.0;
    bool displayTickPosted_ = false;
    int freshEntryEcu_ = -1;
    int faultEpoch_ = 0;
    std::array<bool, SimEcuCount> logOwed_ {};
    std::array<int, SimEcuCount> logOwedEpoch_ {};
    std::array<int, SimEcuCount> lastWriteFrame_ {-1, -1, -1};
    std::array<int, SimEcuCount> lastLogFrame_ {-1, -1, -1};
    std::array<bool, SimEcuCount> flagHeld_ {};
    std::array<int, SimEcuCount> flagDueEpoch_ {-1, -1, -1};
    std::array<OwedRestore, SimEcuCount> restores_ {};
    QList<QList<qint32>> serialsHeld_;
    std::unique_ptr<QuestionAnswerer> answerer_;
    std::unique_ptr<UnaskedValueDialogs> unasked_;
    int wizardBeeps_ = 0;
    bool refusedInSearch_ = false;
    int adaptivityPlan_ = 0;
    int traces_ = 0;
    ConfigSaveMade configSave_;
    std::array<OwedAdaptivity, SimEcuCount> adaptivityOwed_ {};
};
