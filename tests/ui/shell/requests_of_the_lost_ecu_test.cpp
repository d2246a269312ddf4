// The real main window on two simulated ECUs of one firmware, A and B, each
// with its own serial and values. What the installer does while the program
// loses A and finds B (or A again) reaches the ECU found only as far as it
// was made from that ECU's values: the ECU found keeps what it held, at most
// the edited cell changed, and what the program owes A stays owed to A.

#include "support/sim_ecu_window.h"
#include "support/two_ecus_helpers.h"

#include "sim_blocks.h"

#include "access/access_levels.h"
#include "forms/page_ids.h"
#include "forms/param_top_bar_ops.h"
#include "shell/port_search.h"
#include "link/ecu_identity.h"
#include "link/ecu_frame.h"
#include "pages/changeover/changeover_page.h"
#include "session/request_executor.h"
#include "ui/changeover/frm_vepcommutazione.h"
#include "ui/compensation/frm_compensa.h"
#include "ui/compensation/frm_veplambda.h"
#include "ui/map/frm_vepcarburazione.h"
#include "ui/controls/lv_button.h"
#include "ui/map/frm_matrix.h"
#include "ui/startup/frm_enter_value.h"

#include <QApplication>
#include <QComboBox>
#include <QTableWidget>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Ecu = SimEcuWindow::Ecu;

int changedCells(const QByteArray& before, const QByteArray& after)
{
    int changed = 0;
    for (qsizetype i = 0; i < before.size() && i < after.size(); ++i)
        changed += before[i] != after[i] ? 1 : 0;
    return changed + static_cast<int>(std::abs(before.size() - after.size()));
}

class RequestsOfTheLostEcu : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.start(makeFirstEdition(), prompts));
        ASSERT_TRUE(program.tickUntilOnline());
        ASSERT_NE(ecu(Ecu::A).fuelMap(), ecu(Ecu::B).fuelMap());
    }

    ProgramState& state() { return program.state(); }
    SimEcu& ecu(Ecu which) { return program.ecu(which); }
    FrmMatrix& matrix() { return *dynamic_cast<FrmMatrix*>(state().forms.FrmMatrix); }
    bool online() { return program.online(); }
    bool settled() { return program.settled(); }

    void openTheFullMap()
    {
        program.window->SelezioneScheda(Pages::FullMap);
        ASSERT_TRUE(settled());
        ASSERT_TRUE(matrix().GrdInj->isVisible());
    }
    void clickCell(int row, int column)
    {
        QTableWidget* grid = matrix().GrdInj;
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }
    void stepUp() { QTest::mouseClick(matrix().CmdUp, Qt::LeftButton); }
    void enterOnTheGrid()
    {
        matrix().GrdInj->setFocus();
        QTest::keyClick(matrix().GrdInj, Qt::Key_Return);
    }

    bool reconnectedTo(Ecu found) { return program.reconnectedTo(found); }

    // Runs `act` once during the download's last second, after the download
    // has read `found`'s map and while the completion banner pumps events.
    void duringTheBannerOf(Ecu found, std::function<void()> act)
    {
        banner_.setInterval(0);
        QObject::connect(&banner_, &QTimer::timeout, [this, found, act] {
            if (state().session.SessionState != SessionStates::Connecting
                || state().map.FuelMap != ecu(found).fuelMap())
                return;
            banner_.stop();
            act();
        });
        banner_.start();
    }

    // Runs `act` once while the search for an ECU runs.
    void duringTheSearch(std::function<void()> act) { program.duringTheSearch(std::move(act)); }

    QString failureBox() { return state().language.LanguageDictionary.currentText(29); }
    // The box of a write made for an ECU that is no longer connected.
    QString madeForTheLostEcuBox() { return state().language.LanguageDictionary.currentText(MadeForAnotherEcuEntry); }
    bool saidTheFailure()
    {
        for (const RecordingPrompts::Shown& s : prompts.shown)
            if (s.text == failureBox())
                return true;
        return false;
    }

    // The lambda page with its emulation table open: an ordinary probe,
    // emulated on input 1.
    FRM_VEPLambda* openTheLambdaTable()
    {
        auto* lambda = dynamic_cast<FRM_VEPLambda*>(state().forms.FRM_VEPLambda);
        if (!lambda)
            return nullptr;
        program.window->SelezioneScheda(Pages::StartMenu);
        state().shell.AccessLevel = AccessLevelFull;
        state().forms.ParamTopBar->BUT_Menu_Click(4);
        settled();
        const int type = lambda->CmbSondaSel->currentIndex() == 2 ? 3 : 2;
        lambda->CmbSondaSel->setCurrentIndex(type);
        lambda->CmbSondaSel_Click(type);
        settled();
        lambda->CmbAbilEmula_Click(1);
        settled();
        lambda->CmbSonda1_Click(1);
        settled();
        return lambda->GrdEmul->isVisible() && lambda->GrdEmul->isEnabled() ? lambda : nullptr;
    }

    FakeClock clock;
    RecordingPrompts prompts;
    SimEcuWindow program {clock};

private:
    QTimer banner_;
};

// Up on the full map, or Enter on it, in the download's last second after a
// reconnection that found another ECU: the banner belongs to the connection,
// so no value dialog opens and the ECU found keeps its map; the page shows
// that ECU's map.
class AnEditInTheDownloadsLastSecond : public RequestsOfTheLostEcu, public ::testing::WithParamInterface<bool> {};

TEST_P(AnEditInTheDownloadsLastSecond, IsNotTakenAndTheEcuFoundKeepsItsMap)
{
    const bool byDialog = GetParam();
    ASSERT_NO_FATAL_FAILURE(openTheFullMap());
    const QByteArray heldByA = ecu(Ecu::A).fuelMap();
    const QByteArray heldByB = ecu(Ecu::B).fuelMap();
    clickCell(5, 6);
    ValueDialogAnswer plusOne(QStringLiteral("1"));
    bool edited = false;
    duringTheBannerOf(Ecu::B, [&] {
        edited = true;
        if (byDialog)
            enterOnTheGrid();
        else
            stepUp();
    });
    ASSERT_TRUE(reconnectedTo(Ecu::B));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(edited);
    EXPECT_EQ(plusOne.shown, 0);
    EXPECT_EQ(changedCells(heldByB, ecu(Ecu::B).fuelMap()), 0) << "the banner took an edit";
    EXPECT_EQ(ecu(Ecu::A).fuelMap(), heldByA);
    EXPECT_EQ(state().map.FuelMap, ecu(Ecu::B).fuelMap());
}

INSTANTIATE_TEST_SUITE_P(UpOrTheValueDialog, AnEditInTheDownloadsLastSecond, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "EnterAndPlusOne" : "Up"; });

// Three cells stepped offline, then a connection to the same ECU and Up in
// the download's last second: the offline steps were made on the images, not
// on the ECU, and do not go in with the step.
TEST_F(RequestsOfTheLostEcu, StepsMadeOfflineDoNotGoIntoTheEcuWithAStepInTheDownloadsLastSecond)
{
    ASSERT_NO_FATAL_FAILURE(openTheFullMap());
    program.silentFor(1'000'000);
    duringTheSearch([&] { stopPortSearch(state()); });
    ASSERT_TRUE(program.tickUntil([&] { return state().session.SessionState == SessionStates::Offline; }));
    for (int row : {3, 8, 12}) {
        clickCell(row, 4);
        stepUp();
        ASSERT_TRUE(program.tickUntil([&] { return state().link.PendingRequest == 0; }));
    }
    const QByteArray heldByA = ecu(Ecu::A).fuelMap();
    ASSERT_EQ(changedCells(heldByA, state().map.FuelMap), 3) << "the steps went into the images";

    program.port().tamper = nullptr;
    clickCell(15, 10);
    bool stepped = false;
    duringTheBannerOf(Ecu::A, [&] {
        stepped = true;
        stepUp();
    });
    state().session.ConnectRequested = 1;
    ASSERT_TRUE(program.tickUntilOnline());
    ASSERT_TRUE(settled());
    ASSERT_TRUE(stepped);
    EXPECT_LE(changedCells(heldByA, ecu(Ecu::A).fuelMap()), 1);
}

// Enter on the map while the program searches again for the ECU it lost:
// no value dialog opens, and nothing reaches the ECU found.
TEST_F(RequestsOfTheLostEcu, EnterDuringTheSearchOpensNoDialogAndNothingReachesTheEcuFound)
{
    ASSERT_NO_FATAL_FAILURE(openTheFullMap());
    const QByteArray heldByB = ecu(Ecu::B).fuelMap();
    clickCell(5, 6);
    ValueDialogAnswer plusOne(QStringLiteral("1"));
    bool pressed = false;
    duringTheSearch([&] {
        pressed = true;
        enterOnTheGrid();
    });
    ASSERT_TRUE(reconnectedTo(Ecu::B));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(pressed);
    EXPECT_EQ(plusOne.shown, 0) << "the value dialog opened during the search";
    EXPECT_EQ(ecu(Ecu::B).fuelMap(), heldByB);
}

// A one-cell edit made as the ECU falls silent, once the program has found
// it silent: the write never reaches it and fails with its box, and the page
// shows at once the value last read from the ECU, through the search.
TEST_F(RequestsOfTheLostEcu, AOneCellEditLostWithTheLinkShowsTheOldValueAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(openTheFullMap());
    const QByteArray heldByA = ecu(Ecu::A).fuelMap();
    clickCell(5, 6);
    const QString shown = matrix().GrdInj->item(5, 6)->text();
    program.silentFor(1'000'000);
    ASSERT_TRUE(program.tickUntil([&] { return state().session.ConnectRequested == 1; }));
    stepUp();
    QString shownInTheSearch;
    QStringList boxesBeforeTheSearchEnds;
    duringTheSearch([&] {
        shownInTheSearch = matrix().GrdInj->item(5, 6)->text();
        for (const RecordingPrompts::Shown& s : prompts.shown)
            boxesBeforeTheSearchEnds.append(s.text);
        program.port().tamper = nullptr;
    });
    ASSERT_TRUE(program.tickUntil([&] { return program.port().tamper == nullptr && online(); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(shownInTheSearch, shown);
    EXPECT_TRUE(boxesBeforeTheSearchEnds.contains(madeForTheLostEcuBox()));
    EXPECT_EQ(ecu(Ecu::A).fuelMap(), heldByA);
    EXPECT_EQ(matrix().GrdInj->item(5, 6)->text(), shown);
}

// A map step written into A owes A its installer-log record. A falls silent
// and the installer changes page during the search, which finds B: B's log
// gets nothing, and the record is still owed to A.
TEST_F(RequestsOfTheLostEcu, APageChangeDuringTheSearchGivesTheLostEcusLogRecordToNoOtherEcu)
{
    ASSERT_NO_FATAL_FAILURE(openTheFullMap());
    const EcuIdentity ecuA = ecuIdentityOf(state().link.EcuBlocks);
    clickCell(5, 6);
    stepUp();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(state().requests.InstallerLogRecordsOwed.contains(ecuA));
    const QList<qint32> logOfB = heldIn(ecu(Ecu::B), simblk::InstallerLog);
    duringTheSearch([&] { program.window->SelezioneScheda(Pages::StartMenu); });
    ASSERT_TRUE(reconnectedTo(Ecu::B));
    ASSERT_TRUE(settled());
    EXPECT_EQ(heldIn(ecu(Ecu::B), simblk::InstallerLog), logOfB);
    EXPECT_TRUE(state().requests.InstallerLogRecordsOwed.contains(ecuA));
}

// A value confirmed on A's lambda emulation table as A falls silent, once
// the program has found it silent: the search finds B, whose table keeps its
// values, and the edit fails with the write's box.
TEST_F(RequestsOfTheLostEcu, ALambdaTableValueConfirmedAsTheEcuFallsSilentReachesNoOtherEcu)
{
    FRM_VEPLambda* lambda = openTheLambdaTable();
    ASSERT_NE(lambda, nullptr);
    const QList<qint32> tableOfA = heldIn(ecu(Ecu::A), simblk::Emulation);
    const QList<qint32> tableOfB = heldIn(ecu(Ecu::B), simblk::Emulation);
    ASSERT_NE(tableOfA, tableOfB);

    bool foundSilent = false;
    ValueDialogAnswer plusOne(QStringLiteral("1"), [&] {
        program.silentFor(1'000'000);
        foundSilent = program.tickUntil([&] { return state().session.ConnectRequested == 1; });
    });
    lambda->GrdEmul->setFocus();
    lambda->GrdEmul->setCurrentCell(1, 1);
    prompts.shown.clear();
    QTest::keyClick(lambda->GrdEmul, Qt::Key_Return);
    ASSERT_EQ(plusOne.shown, 1);
    ASSERT_TRUE(foundSilent);
    program.swapTo(Ecu::B);
    program.port().tamper = nullptr;
    ASSERT_TRUE(program.tickUntil([&] { return program.behindLink() == Ecu::B && online(); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(heldIn(ecu(Ecu::B), simblk::Emulation), tableOfB) << "the lost ECU's table went into the ECU found";
    EXPECT_EQ(heldIn(ecu(Ecu::A), simblk::Emulation), tableOfA);
    QStringList boxes;
    for (const RecordingPrompts::Shown& s : prompts.shown)
        boxes.append(s.text);
    EXPECT_TRUE(boxes.contains(madeForTheLostEcuBox()));
}

// A changeover rpm the ECU refuses: the write's box, and the page shows the
// rpm the ECU holds again at once.
TEST_F(RequestsOfTheLostEcu, ARefusedChangeoverRpmShowsTheEcusRpmAgainAtOnce)
{
    auto* page = dynamic_cast<FRM_VEPCommutazione*>(state().forms.FRM_VEPCommutazione);
    ASSERT_NE(page, nullptr);
    state().shell.AccessLevel = AccessLevelAdvanced;
    program.window->SelezioneScheda(Pages::StartMenu);
    program.window->SelezioneScheda(Pages::Changeover);
    ASSERT_TRUE(settled());
    QComboBox* rpm = page->combo(ChangeoverCombo::SwtchRpm);
    const QString shown = rpm->currentText();
    const int other = rpm->findText(shown == QStringLiteral("2500") ? QStringLiteral("2000") : QStringLiteral("2500"));
    ASSERT_GE(other, 0);
    const QList<qint32> heldByA = heldIn(ecu(Ecu::A), simblk::GasParam);
    ecu(Ecu::A).faults().refusedCommands.insert(CMD_WRITE_BLK3);
    prompts.shown.clear();
    page->comboChosen(ChangeoverCombo::SwtchRpm, other);
    ASSERT_TRUE(settled());
    EXPECT_EQ(rpm->currentText(), shown);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown.first().text, failureBox());
    EXPECT_EQ(heldIn(ecu(Ecu::A), simblk::GasParam), heldByA);
}

// A simplified-map step the ECU refuses: the write's box, the pages show the
// ECU's map again at once, and the next cell step on the full map writes that
// cell alone.
TEST_F(RequestsOfTheLostEcu, ARefusedSimplifiedMapStepGoesInWithNoLaterCellStep)
{
    auto* simplified = dynamic_cast<FRM_VEPCarburazione*>(state().forms.FRM_VEPCarburazione);
    ASSERT_NE(simplified, nullptr);
    program.window->SelezioneScheda(Pages::SimplifiedMap);
    ASSERT_TRUE(settled());
    QTableWidget* small = simplified->GrdSmall;
    ASSERT_TRUE(small->isVisible());
    const QByteArray heldByA = ecu(Ecu::A).fuelMap();
    const QRect cell = small->visualRect(small->model()->index(3, 3));
    QTest::mouseClick(small->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    ecu(Ecu::A).faults().refusedCommands.insert(CMD_WRITE_MAP);
    prompts.shown.clear();
    QTest::mouseClick(simplified->CmdDw, Qt::LeftButton);
    ASSERT_TRUE(settled());
    ecu(Ecu::A).faults().refusedCommands.clear();
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown.first().text, failureBox());
    ASSERT_EQ(ecu(Ecu::A).fuelMap(), heldByA);
    EXPECT_EQ(state().map.FuelMap, heldByA) << "the pages kept the refused step";

    ASSERT_NO_FATAL_FAILURE(openTheFullMap());
    clickCell(5, 6);
    stepUp();
    ASSERT_TRUE(settled());
    EXPECT_EQ(changedCells(heldByA, ecu(Ecu::A).fuelMap()), 1) << "the refused step went in with the cell";
}

// The grids that step a table of the ECU, each opened as the installer does.
struct SteppedGrid {
    const char* name;
    int block;
    std::function<QTableWidget*(RequestsOfTheLostEcu&)> open;
};

void PrintTo(const SteppedGrid& grid, std::ostream* out) { *out << grid.name; }

class AGridDuringTheSearch : public RequestsOfTheLostEcu, public ::testing::WithParamInterface<SteppedGrid> {
public:
    using RequestsOfTheLostEcu::openTheLambdaTable;
    QTableWidget* openTheCompensationTable()
    {
        openTheFullMap();
        QTest::mouseClick(matrix().CmdTableComp, Qt::LeftButton);
        auto* page = dynamic_cast<FrmCompensa*>(state().forms.FrmCompensa);
        return page ? page->table(CompTable::GasTemperature) : nullptr;
    }
    QTableWidget* openTheChangeoverDelays()
    {
        auto* page = dynamic_cast<FRM_VEPCommutazione*>(state().forms.FRM_VEPCommutazione);
        if (!page)
            return nullptr;
        state().shell.AccessLevel = AccessLevelAdvanced;
        program.window->SelezioneScheda(Pages::StartMenu);
        program.window->SelezioneScheda(Pages::Changeover);
        settled();
        QTest::mouseClick(page->CmdSwtchRitardo, Qt::LeftButton);
        return page->GrdTemp;
    }
};

// + on a table's cell while the program searches again for the ECU it lost:
// the grid takes no step, no write fails for it, and the ECU found keeps
// its table.
TEST_P(AGridDuringTheSearch, TakesNoStep)
{
    QTableWidget* grid = GetParam().open(*this);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->isVisible() && grid->isEnabled());
    const QList<qint32> tableOfB = heldIn(ecu(Ecu::B), GetParam().block);
    grid->setFocus();
    grid->setCurrentCell(1, 1);
    const QString shown = grid->model()->index(1, 1).data().toString();
    QString shownInTheSearch;
    prompts.shown.clear();
    duringTheSearch([&] {
        QTest::keyClick(grid, Qt::Key_Plus);
        shownInTheSearch = grid->model()->index(1, 1).data().toString();
    });
    ASSERT_TRUE(reconnectedTo(Ecu::B));
    ASSERT_TRUE(settled());
    EXPECT_EQ(shownInTheSearch, shown) << "the grid took a step during the search";
    EXPECT_FALSE(saidTheFailure());
    EXPECT_EQ(heldIn(ecu(Ecu::B), GetParam().block), tableOfB);
}

INSTANTIATE_TEST_SUITE_P(
    Grids, AGridDuringTheSearch,
    ::testing::Values(
        SteppedGrid {"LambdaEmulation", simblk::Emulation,
                     [](RequestsOfTheLostEcu& t) -> QTableWidget* {
                         FRM_VEPLambda* page = static_cast<AGridDuringTheSearch&>(t).openTheLambdaTable();
                         return page ? page->GrdEmul : nullptr;
                     }},
        SteppedGrid {"GasTemperatureCompensation", simblk::CompGas,
                     [](RequestsOfTheLostEcu& t) {
                         return static_cast<AGridDuringTheSearch&>(t).openTheCompensationTable();
                     }},
        SteppedGrid {"ChangeoverDelays", simblk::ChangeoverDelay,
                     [](RequestsOfTheLostEcu& t) {
                         return static_cast<AGridDuringTheSearch&>(t).openTheChangeoverDelays();
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
