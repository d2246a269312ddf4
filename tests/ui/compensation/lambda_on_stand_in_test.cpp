// Page 14 in the real main window on the stand-in link server: opened from
// the parameters bar, its picks and edits through the request executor to
// the simulated ECU and back, and offline into the local block image.
#include "editions/edition.h"
#include "support/real_box_closed_by_key.h"
#include "support/test_pictures.h"
#include "link/ecu_block.h"
#include "shell/shell_forms.h"
#include "program/program_state.h"
#include "support/ecu_read_back.h"
#include "support/stand_in_window.h"
#include "pages/compensation/lambda_settings.h"
#include "pages/compensation/lambda_table.h"
#include "ui/compensation/frm_veplambda.h"
#include "ui/controls/grid_adapter.h"
#include "ui/controls/lv_button.h"
#include "link/ecu_frame.h"
#include "ui/dashboard/dashboard_shape.h"
#include "ui/dashboard/frm_commutatore.h"
#include "forms/param_top_bar_ops.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

namespace B = EcuBlockIndex;

class LambdaOnStandIn : public StandInWindowTest {
protected:
    void start(const Edition& edition, const QByteArray& moreSettings = {})
    {
        ASSERT_NO_FATAL_FAILURE(
            startProgram(edition, "[engine]\r\nkey = 1\r\nengine = 1\r\nrpm = 1500\r\n" + moreSettings));
        ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == 2; }, 60000));
        page = qobject_cast<FRM_VEPLambda*>(window->form(ShellForm::FRM_VEPLambda));
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(state->forms.FRM_VEPLambda, page);
    }
    // The parameters bar's lambda button.
    void open(qint32 level)
    {
        state->shell.AccessLevel = level;
        state->forms.ParamTopBar->BUT_Menu_Click(4);
        ASSERT_EQ(state->shell.CurrentPage, 14);
        ASSERT_TRUE(page->isVisible());
    }
    bool settled() { return StandIn::waitForFreeMailbox(*state, 20000); }
    qint32 value(int block, int index) const { return state->link.EcuBlocks[block].Values[index]; }
    bool shown(QWidget* w) const { return w->isVisibleTo(page); }
    void enterLevel(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        box->setText(text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    // A type that is neither "no probe" nor the locked one.
    int ordinaryType() const
    {
        const int current = page->CmbSondaSel->currentIndex();
        return current == 2 ? 3 : 2;
    }

    FRM_VEPLambda* page = nullptr;
};

TEST_F(LambdaOnStandIn, FirstEditionShowsEverythingAtTheFullLevel)
{
    ASSERT_NO_FATAL_FAILURE(start(makeFirstEdition()));
    ASSERT_NO_FATAL_FAILURE(open(AccessLevelStandard));
    EXPECT_TRUE(shown(page->CmbSondaSel));
    EXPECT_TRUE(shown(page->CmbRitardo));
    EXPECT_FALSE(shown(page->CmbFiltro));
    EXPECT_FALSE(shown(page->FrmEmulation));
    EXPECT_FALSE(shown(page->TxtEmulLevAltoAnte));
    EXPECT_FALSE(shown(page->CmbAbilEmula));
    EXPECT_TRUE(shown(page->SHP[1]));

    ASSERT_NO_FATAL_FAILURE(open(AccessLevelFull));
    EXPECT_TRUE(shown(page->CmbFiltro));
    EXPECT_TRUE(shown(page->FrmEmulation));
    EXPECT_TRUE(shown(page->TxtEmulLevAltoAnte));
    EXPECT_FALSE(shown(page->SHP[1]));
    // The switch or the OBD notice, by the protocol in use.
    EXPECT_NE(shown(page->CmbAbilEmula), shown(page->LblAdatAttiva));
    EXPECT_EQ(shown(page->CmbAbilEmula), value(B::ObdData, 1) == 11);
    EXPECT_EQ(page->rpmGrid().TextMatrix(0, 0), QString::number(value(B::LambdaEmulation, 0)));
    EXPECT_EQ(page->CmbSondaSel->currentIndex(), value(B::GasParameters, 38));

    // The emulation on, so the live outputs and the cells show; a few display ticks.
    ASSERT_TRUE(settled());
    page->CmbAbilEmula_Click(1);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(StandIn::waitFor([&] { return value(B::Settings, 2) & 0x10; }, 10000));
    StandIn::waitFor([] { return false; }, 500);
    QImage shot(window->size(), QImage::Format_ARGB32);
    shot.fill(Qt::black);
    window->render(&shot);
    EXPECT_TRUE(savePicture(shot, "compensation", "lambda_page_online"));
    // The marker sits on the live column (1500 rpm on the 800.. axis).
    const int column = (page->PctGrdLambda->x() - page->GrdEmul->x()) / page->GrdEmul->columnWidth(0);
    QList<QString> axis;
    int expected = 0;
    for (int c = 0; c < 12; ++c)
        if (page->rpmGrid().TextMatrix(0, c).toInt() <= value(B::LiveData, 32))
            expected = c;
    EXPECT_EQ(column, expected);

    QKeyEvent escDown(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(page->CmbSondaSel, &escDown);
    QKeyEvent esc(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(page->CmbSondaSel, &esc);
    EXPECT_EQ(state->shell.CurrentPage, 16);
}

TEST_F(LambdaOnStandIn, SecondEditionShowsTheTypeTheInputsAndAtTheFullLevelTheFilter)
{
    ASSERT_NO_FATAL_FAILURE(start(makeSecondEdition()));
    for (qint32 level : {AccessLevelStandard, AccessLevelFull}) {
        SCOPED_TRACE(level);
        ASSERT_NO_FATAL_FAILURE(open(level));
        EXPECT_TRUE(shown(page->CmbSondaSel));
        EXPECT_TRUE(shown(page->CmbSonda1));
        EXPECT_TRUE(shown(page->CmbSonda2));
        EXPECT_EQ(shown(page->CmbFiltro), level == AccessLevelFull);
        for (QWidget* never : std::initializer_list<QWidget*> {page->CmbRitardo, page->FrmEmulation, page->CmbAbilEmula,
                                                               page->LblAdatAttiva, page->TxtEmulLevAltoAnte,
                                                               page->LblAbilEmula})
            EXPECT_FALSE(shown(never));
    }
}

TEST_F(LambdaOnStandIn, PicksAndLevelsReachTheSimulatedEcuAndComeBack)
{
    ASSERT_NO_FATAL_FAILURE(start(makeFirstEdition()));
    ASSERT_NO_FATAL_FAILURE(open(AccessLevelFull));
    ASSERT_TRUE(settled());
    const int type = ordinaryType();
    page->CmbSondaSel->setCurrentIndex(type);
    page->CmbSondaSel_Click(type);
    EXPECT_EQ(state->link.PendingRequest, 41);
    ASSERT_TRUE(settled());
    EXPECT_EQ(value(B::GasParameters, 38), type);
    const qint32 cell = value(B::LambdaEmulation, 16);
    for (int p = 16; p < 64; ++p)
        EXPECT_EQ(value(B::LambdaEmulation, p), cell) << p;
    EXPECT_EQ(page->CmbSondaSel->currentIndex(), type);

    // Emulation on input 1, then a front high level: request 40, read back,
    // and the live output follows the level.
    page->CmbAbilEmula_Click(1);
    ASSERT_TRUE(settled());
    page->CmbSonda1_Click(1);
    ASSERT_TRUE(settled());
    ASSERT_EQ(value(B::LambdaEmulation, 69), 1);
    ASSERT_TRUE(page->TxtEmulLevAltoAnte->isEnabled());
    page->TxtEmulLevBassoAnte->setFocus();
    enterLevel(page->TxtEmulLevBassoAnte, "0.1");
    ASSERT_TRUE(settled());
    enterLevel(page->TxtEmulLevAltoAnte, "0.9");
    EXPECT_EQ(state->link.PendingRequest, 40);
    ASSERT_TRUE(settled());
    EXPECT_EQ(value(B::LambdaEmulation, 65), 46);
    EXPECT_EQ(page->TxtEmulLevAltoAnte->text(), QStringLiteral("0.9"));
    // 46 counts: 901.6 mV, sent as raw 46 of 255 and shown as 902 mV while
    // the probe reads rich.
    ASSERT_TRUE(StandIn::waitFor([&] { return value(B::LiveData, 38) == 902; }, 10000)) << value(B::LiveData, 38);

    // A plus on a table cell: the whole table through request 40.
    page->GrdEmul->setFocus();
    page->GrdEmul->setCurrentCell(1, 2);
    const qint32 before = value(B::LambdaEmulation, 16 + 2 * 4 + 1);
    ASSERT_TRUE(settled());
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier);
    QApplication::sendEvent(page->GrdEmul, &down);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Plus, Qt::KeypadModifier);
    QApplication::sendEvent(page->GrdEmul, &up);
    ASSERT_TRUE(StandIn::waitFor([&] { return value(B::LambdaEmulation, 16 + 2 * 4 + 1) == before + 1; }, 10000));
    ASSERT_TRUE(settled());
}

// One Enter, one confirmation: a level box confirms only on the release of
// an Enter pressed on it, once however long it is held, and the release of
// the Enter that closed the box's own refusal confirms nothing.
TEST_F(LambdaOnStandIn, ALevelBoxConfirmsOnceForEachEnterPressedOnIt)
{
    ASSERT_NO_FATAL_FAILURE(start(makeFirstEdition()));
    ASSERT_NO_FATAL_FAILURE(open(AccessLevelFull));
    ASSERT_TRUE(settled());
    page->CmbAbilEmula_Click(1);
    ASSERT_TRUE(settled());
    page->CmbSonda1_Click(1);
    ASSERT_TRUE(settled());
    QLineEdit* box = page->TxtEmulLevAltoAnte;
    ASSERT_TRUE(box->isEnabled());
    struct Case {
        const char* name;
        const char* typed;
        int repeats;   // auto-repeats of the held Enter
        bool refused;  // the refusal box, closed with Enter
        int writes;
    };
    const Case cases[] {
        {"one Enter", "0.8", 0, false, 1},
        {"a held Enter", "0.7", 3, false, 1},
        {"the Enter that closed the refusal", "", 0, true, 0},
    };
    // The box takes the Enter's press; its release comes to the level box.
    const RealBoxClosedByKey realBoxes(prompts, Qt::Key_Return);
    RecordingLinkChannel& sent = recordLinkRequests(*state);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(settled());
        const qint32 held = value(B::LambdaEmulation, 65);
        const qsizetype mark = sent.requests.size();
        const qsizetype boxes = prompts.shown.size();
        QTest::mouseClick(box, Qt::LeftButton);
        ASSERT_TRUE(box->hasFocus());
        box->setText(QString::fromLatin1(c.typed));
        QTest::keyPress(box, Qt::Key_Return);
        for (int i = 0; i < c.repeats; ++i) {
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(box, &up);
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(box, &down);
        }
        QTest::keyRelease(box, Qt::Key_Return);
        ASSERT_EQ(prompts.shown.size(), boxes + (c.refused ? 1 : 0));
        if (c.refused) {
            box->setFocus();
            QTest::keyRelease(box, Qt::Key_Return);
        }
        ASSERT_TRUE(settled());
        EXPECT_EQ(prompts.shown.size(), boxes + (c.refused ? 1 : 0));
        EXPECT_EQ(sent.framesWithCommand(CMD_WRITE_EMULA, mark), c.writes);
        const qint32 expected = c.refused ? held : levelCount(QString::fromLatin1(c.typed), QStringLiteral(".")).value();
        EXPECT_EQ(ecuBlockValues(*state, B::LambdaEmulation)[65], expected);
    }
}

TEST_F(LambdaOnStandIn, OfflineTheSameEditsChangeTheLocalImage)
{
    ASSERT_NO_FATAL_FAILURE(start(makeFirstEdition()));
    ASSERT_NO_FATAL_FAILURE(open(AccessLevelFull));
    state->session.SessionState = 4;
    ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == 4; }, 5000));
    ASSERT_TRUE(settled());
    const int type = ordinaryType();
    page->CmbSondaSel_Click(type);
    ASSERT_TRUE(settled());
    EXPECT_EQ(value(B::GasParameters, 38), type);
    page->CmbAbilEmula_Click(1);
    ASSERT_TRUE(settled());
    page->AggiornaSelezioni();
    page->TxtEmulLevAltoPost->setFocus();
    enterLevel(page->TxtEmulLevAltoPost, "1.2");
    ASSERT_TRUE(settled());
    EXPECT_EQ(value(B::LambdaEmulation, 67), 61);
    const QByteArray reply = state->link.EcuBlocks[B::LambdaEmulation].LastReply;
    ASSERT_GT(reply.size(), 4);
    EXPECT_EQ(quint8(reply[3]), 0x41);
    const qint32 pos = state->link.EcuBlocks[B::LambdaEmulation].FieldPositions[67];
    ASSERT_GT(reply.size(), pos - 1);
    EXPECT_EQ(quint8(reply[pos - 1]), 61);
}

// The ECU answers slowly, so that the changeover switch's request still runs
// when the commit of a key held on the emulation table comes.
class LambdaOnASlowLink : public LambdaOnStandIn {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start(makeFirstEdition(), "[wire]\r\nlatency_ms = 60\r\n"));
        ASSERT_NO_FATAL_FAILURE(open(AccessLevelFull));
        ASSERT_TRUE(settled());
        if (!page->GrdEmul->isEnabled()) {
            ASSERT_NO_FATAL_FAILURE(pickWithKeys(page->CmbAbilEmula, 1));
        }
        ASSERT_TRUE(page->GrdEmul->isEnabled()) << "the table takes keys with the emulation on";
    }

    void pickWithKeys(QComboBox* box, int index)
    {
        ASSERT_TRUE(settled());
        box->setFocus();
        QTest::keyClick(box, box->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(box->currentIndex(), index);
        ASSERT_TRUE(settled());
    }

    void clickCell(QTableWidget* grid, int row, int col)
    {
        const QRect cell = grid->visualRect(grid->model()->index(row, col));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        ASSERT_TRUE(grid->hasFocus());
        ASSERT_EQ(grid->currentRow(), row);
        ASSERT_EQ(grid->currentColumn(), col);
    }

    // The switch picture clicked with the mouse: request 12 while the key is on.
    void clickSwitch()
    {
        auto* panel = qobject_cast<FrmCommutatore*>(window->form(ShellForm::FrmCommutatore));
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->isVisible());
        QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, panel->pictureRect().center());
    }

    // The request the held key's commit met: the one in the mailbox when the
    // hold ended; 0 when it never ended.
    qint32 requestAtTheCommit(const std::function<void()>& gesture)
    {
        qint32 met = 0;
        bool ended = false;
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (ended || page->keyHold().running())
                return;
            ended = true;
            met = state->link.PendingRequest;
        });
        poll.start();
        gesture();
        StandIn::waitFor([&] { return ended; }, 20000);
        return met;
    }

    // Every record of the emulation table as the page shows it, against the
    // block's values: each difference, or nothing.
    static std::optional<QString> screenDiffers(const FRM_VEPLambda& page, const QList<qint32>& block)
    {
        QList<ParamPatch> shown = emulationTablePatches(page.cellGrid(), page.tableTag() == QStringLiteral("1"),
                                                        QStringLiteral("."));
        shown << rpmAxisPatches(page.rpmGrid()) << pressureAxisPatches(page.pressureGrid());
        QStringList differences;
        for (const ParamPatch& p : shown) {
            const qint32 held = p.index < block.size() ? block[p.index] : -1;
            if (held != p.value)
                differences << QStringLiteral("parameter %1: the page shows %2, the block holds %3")
                                   .arg(p.index)
                                   .arg(p.value)
                                   .arg(held);
        }
        return differences.isEmpty() ? std::nullopt : std::optional(differences.join(QStringLiteral("; ")));
    }
};

// A key held on a cell or an axis point, and the changeover switch clicked
// meanwhile: the hold ends with the focus, its commit meets the switch's
// request and is written after it. The page never keeps a value that the
// ECU does not hold, and the ECU ends with the edit.
TEST_F(LambdaOnASlowLink, AHeldKeysCommitThatMeetsARunningRequestIsWrittenAfterIt)
{
    struct Case {
        const char* edit;
        QTableWidget* grid;
        GridAdapter& shown;
        int row;
        int col;
        bool up; // a step with room on that side
    };
    const auto rpm = [&](int c) { return page->rpmGrid().TextMatrix(0, c).toInt(); };
    const auto pressure = [&](int r) { return page->pressureGrid().TextMatrix(r, 0).toInt(); };
    const Case cases[] {
        {"a cell", page->GrdEmul, page->cellGrid(), 1, 2, page->cellGrid().TextMatrix(1, 2).toDouble() < 0.9},
        {"an engine-speed point", page->GrdRpm, page->rpmGrid(), 0, 5, rpm(5) < rpm(6)},
        {"a pressure point", page->GrdBar, page->pressureGrid(), 2, 0, pressure(2) < pressure(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        ASSERT_TRUE(settled());
        const QString before = c.shown.TextMatrix(c.row, c.col);
        ASSERT_NO_FATAL_FAILURE(clickCell(c.grid, c.row, c.col));
        const Qt::Key key = c.up ? Qt::Key_Plus : Qt::Key_Minus;
        QTest::keyPress(c.grid, key, Qt::KeypadModifier);
        const QString chosen = c.shown.TextMatrix(c.row, c.col);
        ASSERT_NE(chosen, before) << "the held key's first step shows";
        EXPECT_EQ(requestAtTheCommit([&] {
                      clickSwitch();
                      QTest::keyRelease(QApplication::focusWidget(), key, Qt::KeypadModifier);
                  }),
                  12)
            << "the commit meets the switch's request";

        std::optional<QString> differs;
        EXPECT_TRUE(StandIn::waitFor(
            [&] {
                differs = screenDiffers(*page, state->link.EcuBlocks[B::LambdaEmulation].Values);
                return state->link.PendingRequest == 0 && !differs;
            },
            20000))
            << differs.value_or(QString()).toStdString();
        EXPECT_EQ(c.shown.TextMatrix(c.row, c.col), chosen);
        const std::optional<QString> ecu = screenDiffers(*page, ecuBlockValues(*state, B::LambdaEmulation));
        EXPECT_FALSE(ecu) << ecu.value_or(QString()).toStdString();
    }
}

// A list picked with a key while the changeover switch's request runs: the
// pick cannot be sent and no refresh follows that request, so the list shows
// the ECU's item again at once. The ECU keeps what it held.
TEST_F(LambdaOnASlowLink, AListPickedWhileARequestRunsShowsTheEcusItemAgain)
{
    struct Case {
        const char* list;
        QComboBox* box;
        int block;
        int index;
        qint32 mask; // the field's bits in its parameter
    };
    const Case cases[] {
        {"the probe type", page->CmbSondaSel, B::GasParameters, 38, -1},
        {"input 1", page->CmbSonda1, B::LambdaEmulation, 69, -1},
        {"input 2", page->CmbSonda2, B::LambdaEmulation, 70, 0x0F},
        {"the filter", page->CmbFiltro, B::LambdaEmulation, 70, 0xF0},
        {"the delay", page->CmbRitardo, B::LambdaEmulation, 64, -1},
        {"the emulation switch", page->CmbAbilEmula, B::Settings, 2, 0x10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        ASSERT_TRUE(settled());
        ASSERT_TRUE(shown(c.box) && c.box->isEnabled());
        ASSERT_GT(c.box->count(), 1);
        const int before = c.box->currentIndex();
        const qint32 held = value(c.block, c.index) & c.mask;
        ASSERT_NO_FATAL_FAILURE(clickSwitch());
        ASSERT_EQ(state->link.PendingRequest, 12);
        c.box->setFocus();
        QTest::keyClick(c.box, before + 1 < c.box->count() ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(state->link.PendingRequest, 12) << "the pick came while the switch's request ran";
        EXPECT_EQ(c.box->currentIndex(), before) << "at once";

        ASSERT_TRUE(settled());
        EXPECT_EQ(c.box->currentIndex(), before);
        EXPECT_EQ(ecuBlockValues(*state, c.block)[c.index] & c.mask, held);
    }
}

// A level confirmed with Enter while the changeover switch's request runs,
// the box keeping the focus: the level waits and is written after that
// request. The box shows what its Enter confirmed, and the ECU ends with it.
TEST_F(LambdaOnASlowLink, ALevelEnteredWhileARequestRunsIsWrittenAfterIt)
{
    struct Case {
        const char* level;
        QLineEdit* box;
        int index;
        bool high;
    };
    const Case cases[] {
        {"front high", page->TxtEmulLevAltoAnte, 65, true},
        {"front low", page->TxtEmulLevBassoAnte, 66, false},
        {"rear high", page->TxtEmulLevAltoPost, 67, true},
        {"rear low", page->TxtEmulLevBassoPost, 68, false},
    };
    // The front levels take input with an ordinary probe type.
    if (!page->TxtEmulLevAltoAnte->isEnabled()) {
        const int type = page->CmbSondaSel->currentIndex();
        ASSERT_NO_FATAL_FAILURE(pickWithKeys(page->CmbSondaSel, type == 0 ? 1 : type - 1));
    }
    const QString dot = QStringLiteral(".");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        ASSERT_TRUE(settled());
        ASSERT_TRUE(shown(c.box) && c.box->isEnabled());
        const qint32 held = value(B::LambdaEmulation, c.index);
        QString typed = c.high ? QStringLiteral("0.9") : QStringLiteral("0.1");
        if (levelCount(typed, dot) == held)
            typed = c.high ? QStringLiteral("0.8") : QStringLiteral("0.2");
        const std::optional<qint32> chosen = levelCount(typed, dot);
        ASSERT_TRUE(chosen && *chosen != held);
        ASSERT_NO_FATAL_FAILURE(clickSwitch());
        ASSERT_EQ(state->link.PendingRequest, 12);
        QTest::mouseClick(c.box, Qt::LeftButton);
        ASSERT_TRUE(c.box->hasFocus());
        QTest::keyClick(c.box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(c.box, typed);
        ASSERT_EQ(c.box->text(), typed);
        QTest::keyClick(c.box, Qt::Key_Return);
        ASSERT_EQ(state->link.PendingRequest, 12) << "the Enter came while the switch's request ran";
        EXPECT_EQ(c.box->text().toStdString(), lambdaVoltsText(*chosen, dot).toStdString());

        EXPECT_TRUE(StandIn::waitFor(
            [&] { return state->link.PendingRequest == 0 && value(B::LambdaEmulation, c.index) == *chosen; }, 20000))
            << value(B::LambdaEmulation, c.index);
        EXPECT_EQ(c.box->text().toStdString(), lambdaVoltsText(*chosen, dot).toStdString());
        EXPECT_EQ(ecuBlockValues(*state, B::LambdaEmulation)[c.index], *chosen);
    }
}

} // namespace
