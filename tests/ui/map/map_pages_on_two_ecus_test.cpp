// The map pages and the grids beside them in the real main window on two
// simulated ECUs of one firmware, A and B. What the installer sees on them is
// what the ECU connected holds, and an edit reaches that ECU in the edited
// cells alone: read back from both ECUs.

#include "support/sim_ecu_window.h"
#include "support/two_ecus_helpers.h"

#include "session/request_executor.h"

#include "access/access_levels.h"
#include "forms/page_ids.h"
#include "forms/param_top_bar_ops.h"
#include "link/ecu_frame.h"
#include "link/map_data.h"
#include "link/fuel_map.h"
#include "ui/compensation/frm_compensa.h"
#include "ui/compensation/frm_veplambda.h"
#include "ui/controls/lv_button.h"
#include "ui/map/frm_matrix.h"
#include "ui/map/frm_vepcarburazione.h"
#include "ui/startup/frm_enter_value.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QTableWidget>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Ecu = SimEcuWindow::Ecu;

// The map cells that differ, as "index:before>after " items, the first few
// of them.
std::string changedCells(const QByteArray& before, const QByteArray& after)
{
    std::string changed;
    int count = 0;
    for (qsizetype i = 0; i < std::max(before.size(), after.size()); ++i) {
        const int was = i < before.size() ? quint8(before[i]) : -1;
        const int now = i < after.size() ? quint8(after[i]) : -1;
        if (was != now && ++count <= 6)
            changed += std::to_string(i) + ':' + std::to_string(was) + '>' + std::to_string(now) + ' ';
    }
    return count > 6 ? changed + "... " + std::to_string(count) + " cells" : changed;
}

int changedCount(const QByteArray& before, const QByteArray& after)
{
    int changed = 0;
    for (qsizetype i = 0; i < before.size() && i < after.size(); ++i)
        changed += before[i] != after[i] ? 1 : 0;
    return changed + static_cast<int>(std::abs(before.size() - after.size()));
}

// The map index of the full map's grid cell.
int mapIndexOf(int gridRow, int gridColumn) { return fuelMapIndex(gridRow - 1, gridColumn - 1); }
int chunkOf(int mapIndex) { return mapIndex / FuelMapChunks[1].first; }

// The map as the full map's grid shows it, cell by cell.
QByteArray shownMap(const QTableWidget& grid)
{
    QByteArray map(FuelMapLength, '\0');
    for (int r = 1; r <= FuelMapRows; ++r)
        for (int c = 1; c <= FuelMapColumns; ++c)
            map[mapIndexOf(r, c)] = char(grid.model()->index(r, c).data().toString().toInt());
    return map;
}

class MapPagesOnTwoEcus : public ::testing::Test {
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
    FRM_VEPCarburazione& simplified()
    {
        return *dynamic_cast<FRM_VEPCarburazione*>(state().forms.FRM_VEPCarburazione);
    }
    bool online() { return program.online(); }
    bool settled() { return program.settled(); }

    void openTheFullMap()
    {
        program.window->SelezioneScheda(Pages::FullMap);
        ASSERT_TRUE(settled());
        ASSERT_TRUE(matrix().GrdInj->isVisible());
    }
    void clickCell(QTableWidget* grid, int row, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, cell.center());
    }
    void clickCell(int row, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        clickCell(matrix().GrdInj, row, column, modifiers);
    }
    QString cellText(int row, int column) { return matrix().GrdInj->model()->index(row, column).data().toString(); }
    void stepUp() { QTest::mouseClick(matrix().CmdUp, Qt::LeftButton); }
    void enterOn(QTableWidget* grid)
    {
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
    }

    bool reconnectedTo(Ecu found) { return program.reconnectedTo(found); }

    // Runs `act` once while the search for an ECU runs.
    void duringTheSearch(std::function<void()> act) { program.duringTheSearch(std::move(act)); }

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

    QString failureBox() { return state().language.LanguageDictionary.currentText(29); }
    // A write made for an ECU no longer connected, dropped.
    QString droppedBox() { return state().language.LanguageDictionary.currentText(MadeForAnotherEcuEntry); }
    bool saidTheFailure()
    {
        for (const RecordingPrompts::Shown& s : prompts.shown)
            if (s.text == failureBox())
                return true;
        return false;
    }

    FakeClock clock;
    RecordingPrompts prompts;
    SimEcuWindow program {clock};

private:
    QTimer banner_;
};

// The compensation tables opened over the full map of A; A falls silent and
// the search finds B with the pop-up still up. The map beneath it shows B's
// map, the pages beneath stay as the pop-up holds them, and Enter with +1 on
// a cell the pop-up leaves uncovered changes B in that cell at most. Once the
// pop-up is closed, Up on that cell changes B in that cell alone.
TEST_F(MapPagesOnTwoEcus, TheMapBeneathTheCompensationTablesShowsTheEcuFoundAndAnEditChangesOnlyItsCell)
{
    ASSERT_NO_FATAL_FAILURE(openTheFullMap());
    QTest::mouseClick(matrix().CmdTableComp, Qt::LeftButton);
    auto* tables = dynamic_cast<FrmCompensa*>(state().forms.FrmCompensa);
    ASSERT_NE(tables, nullptr);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(tables->isVisible());
    ASSERT_TRUE(matrix().GrdInj->isVisible());
    const bool mapTookInput = matrix().isEnabled();
    const QByteArray heldByA = ecu(Ecu::A).fuelMap();
    const QByteArray heldByB = ecu(Ecu::B).fuelMap();

    ASSERT_TRUE(reconnectedTo(Ecu::B));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(tables->isVisible());
    EXPECT_EQ(changedCells(heldByB, shownMap(*matrix().GrdInj)), "") << "the map beneath shows the lost ECU's cells";
    EXPECT_EQ(matrix().isEnabled(), mapTookInput) << "the pop-up no longer holds the page beneath it";

    // A cell the pop-up leaves uncovered.
    QTableWidget* grid = matrix().GrdInj;
    const QRect covered = tables->frameGeometry();
    std::optional<std::pair<int, int>> uncovered;
    for (int r = FuelMapRows; r >= 1 && !uncovered; --r)
        for (int c = FuelMapColumns; c >= 1 && !uncovered; --c) {
            const QPoint centre = grid->viewport()->mapTo(tables->parentWidget() ? tables->parentWidget() : grid->window(),
                                                          grid->visualRect(grid->model()->index(r, c)).center());
            if (!covered.contains(centre))
                uncovered = {r, c};
        }
    ASSERT_TRUE(uncovered.has_value()) << "the pop-up covers the whole map";
    ValueDialogAnswer plusOne(QStringLiteral("1"));
    clickCell(uncovered->first, uncovered->second);
    enterOn(grid);
    ASSERT_TRUE(settled());
    EXPECT_LE(changedCount(heldByB, ecu(Ecu::B).fuelMap()), 1) << "the lost ECU's map went into the ECU found";
    EXPECT_EQ(ecu(Ecu::A).fuelMap(), heldByA);
    EXPECT_EQ(changedCells(ecu(Ecu::B).fuelMap(), shownMap(*matrix().GrdInj)), "");

    QTest::mouseClick(tables->closeButton, Qt::LeftButton);
    ASSERT_TRUE(settled());
    ASSERT_FALSE(tables->isVisible());
    ASSERT_TRUE(matrix().isEnabled());
    const QByteArray beforeTheStep = ecu(Ecu::B).fuelMap();
    clickCell(uncovered->first, uncovered->second);
    stepUp();
    ASSERT_TRUE(settled());
    const int stepped = mapIndexOf(uncovered->first, uncovered->second);
    QByteArray expected = beforeTheStep;
    expected[stepped] = char(quint8(beforeTheStep[stepped]) + 1);
    EXPECT_EQ(changedCells(expected, ecu(Ecu::B).fuelMap()), "");
    EXPECT_EQ(ecu(Ecu::A).fuelMap(), heldByA);
}

// How a map write is refused: the ECU answers with a refusal and keeps what
// it held, for the whole step, or after it took the step's first chunk.
struct RefusedStep {
    const char* name;
    bool firstChunkTaken;
};

void PrintTo(const RefusedStep& step, std::ostream* out) { *out << step.name; }

class ARefusedMapStep : public MapPagesOnTwoEcus, public ::testing::WithParamInterface<RefusedStep> {};

// A step the ECU refuses, and its read-back too: the write's box, the page
// shows what the ECU will hold, and the next step, in another chunk, leaves
// the ECU with that step alone and with what the page shows.
TEST_P(ARefusedMapStep, NeverReachesTheEcuWithTheNextStep)
{
    ASSERT_NO_FATAL_FAILURE(openTheFullMap());
    const QByteArray heldByA = ecu(Ecu::A).fuelMap();
    // Cells 4,5 and 3,4 of the map, in chunks 1 and 0; cell 9,19 in chunk 4.
    ASSERT_EQ(chunkOf(mapIndexOf(5, 6)), 1);
    ASSERT_EQ(chunkOf(mapIndexOf(4, 5)), 0);
    ASSERT_EQ(chunkOf(mapIndexOf(10, 20)), 4);
    SimEcuFaults& faults = ecu(Ecu::A).faults();
    const auto refuseTheMap = [&faults] {
        faults.refusedCommands.insert(CMD_WRITE_MAP);
        faults.refusedCommands.insert(CMD_READ_MAP);
    };
    if (GetParam().firstChunkTaken) {
        clickCell(4, 5);
        clickCell(5, 6, Qt::ShiftModifier);
        program.port().tamper = [&, refuseTheMap](const QByteArray&, const QByteArray& reply) {
            if (ecu(Ecu::A).fuelMap() != heldByA)
                refuseTheMap();
            return std::optional<QByteArray>(reply);
        };
    } else {
        clickCell(5, 6);
        refuseTheMap();
    }
    const QString shown = cellText(5, 6);
    prompts.shown.clear();
    stepUp();
    ASSERT_TRUE(settled());
    program.port().tamper = nullptr;
    faults.refusedCommands.clear();
    ASSERT_TRUE(saidTheFailure());
    EXPECT_EQ(cellText(5, 6), shown) << "the page shows the refused step";
    EXPECT_EQ(ecu(Ecu::A).fuelMap()[mapIndexOf(5, 6)], heldByA[mapIndexOf(5, 6)]);

    prompts.shown.clear();
    clickCell(10, 20);
    stepUp();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(saidTheFailure());
    const int stepped = mapIndexOf(10, 20);
    QByteArray expected = heldByA;
    expected[stepped] = char(quint8(heldByA[stepped]) + 1);
    EXPECT_EQ(changedCells(expected, ecu(Ecu::A).fuelMap()), "") << "the refused step went in with the next one";
    EXPECT_EQ(changedCells(ecu(Ecu::A).fuelMap(), shownMap(*matrix().GrdInj)), "");
    EXPECT_EQ(changedCells(ecu(Ecu::A).fuelMap(), state().map.FuelMap), "");
}

INSTANTIATE_TEST_SUITE_P(Refusals, ARefusedMapStep,
                         ::testing::Values(RefusedStep {"WholeStep", false}, RefusedStep {"AfterItsFirstChunk", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A step that changes cells in more than one chunk of the map, on the full
// map (a selection over chunks 0 and 1) or on the simplified map.
struct SteppedOverChunks {
    const char* name;
    std::function<LvButton*(MapPagesOnTwoEcus&)> select;
};

void PrintTo(const SteppedOverChunks& step, std::ostream* out) { *out << step.name; }

class AStepWhoseFirstChunkIsCut : public MapPagesOnTwoEcus, public ::testing::WithParamInterface<SteppedOverChunks> {
public:
    using MapPagesOnTwoEcus::clickCell;
    using MapPagesOnTwoEcus::matrix;
    using MapPagesOnTwoEcus::openTheFullMap;
    using MapPagesOnTwoEcus::program;
    using MapPagesOnTwoEcus::settled;
    using MapPagesOnTwoEcus::simplified;
};

// The ECU takes the step's first chunk and its answer is cut: the write's
// box, and the map shown is what the ECU holds, the first chunk stepped and
// no other. The next step, in chunk 4, leaves the ECU with that step alone
// added: the chunks of the cut step that never went out stay as they were.
TEST_P(AStepWhoseFirstChunkIsCut, SendsNoOtherChunkOfItWithTheNextStep)
{
    LvButton* up = GetParam().select(*this);
    ASSERT_NE(up, nullptr);
    const QByteArray heldByA = ecu(Ecu::A).fuelMap();
    QByteArray stepped;
    program.port().tamper = [&](const QByteArray& request, const QByteArray& reply) -> std::optional<QByteArray> {
        if (!stepped.isEmpty() || request.size() <= 3 || quint8(request[3]) != CMD_WRITE_MAP)
            return reply;
        stepped = state().map.FuelMap;
        return reply.left(2);
    };
    prompts.shown.clear();
    QTest::mouseClick(up, Qt::LeftButton);
    ASSERT_TRUE(settled());
    program.port().tamper = nullptr;
    ASSERT_FALSE(stepped.isEmpty()) << "the step wrote nothing";
    QSet<int> chunksStepped;
    for (int i = 0; i < FuelMapLength; ++i)
        if (stepped[i] != heldByA[i])
            chunksStepped.insert(chunkOf(i));
    ASSERT_GE(chunksStepped.size(), 2) << "the step changes one chunk only";
    ASSERT_TRUE(saidTheFailure());
    const QByteArray afterTheCut = ecu(Ecu::A).fuelMap();
    ASSERT_NE(afterTheCut, heldByA) << "the ECU did not take the first chunk";
    EXPECT_EQ(changedCells(afterTheCut, shownMap(*matrix().GrdInj)), "") << "the map shows cells the ECU never got";

    ASSERT_NO_FATAL_FAILURE(openTheFullMap());
    prompts.shown.clear();
    clickCell(10, 20);
    stepUp();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(saidTheFailure());
    QByteArray expected = afterTheCut;
    expected[mapIndexOf(10, 20)] = char(quint8(afterTheCut[mapIndexOf(10, 20)]) + 1);
    EXPECT_EQ(changedCells(expected, ecu(Ecu::A).fuelMap()), "") << "the cut step went in with the next one";
    EXPECT_EQ(changedCells(ecu(Ecu::A).fuelMap(), shownMap(*matrix().GrdInj)), "");
}

INSTANTIATE_TEST_SUITE_P(
    Steps, AStepWhoseFirstChunkIsCut,
    ::testing::Values(SteppedOverChunks {"FullMapSelection",
                                         [](MapPagesOnTwoEcus& t) -> LvButton* {
                                             auto& self = static_cast<AStepWhoseFirstChunkIsCut&>(t);
                                             self.openTheFullMap();
                                             self.clickCell(4, 5);
                                             self.clickCell(5, 6, Qt::ShiftModifier);
                                             return self.matrix().CmdUp;
                                         }},
                      SteppedOverChunks {"SimplifiedMap",
                                         [](MapPagesOnTwoEcus& t) -> LvButton* {
                                             auto& self = static_cast<AStepWhoseFirstChunkIsCut&>(t);
                                             self.program.window->SelezioneScheda(Pages::SimplifiedMap);
                                             if (!self.settled() || !self.simplified().GrdSmall->isVisible())
                                                 return nullptr;
                                             self.clickCell(self.simplified().GrdSmall, 4, 3);
                                             return self.simplified().CmdUp;
                                         }}),
    [](const auto& info) { return std::string(info.param.name); });

// The grids that paste the clipboard into the map.
struct PastingGrid {
    const char* name;
    qint32 page;
    std::function<QTableWidget*(MapPagesOnTwoEcus&)> grid;
};

void PrintTo(const PastingGrid& grid, std::ostream* out) { *out << grid.name; }

class APasteDuringTheSearch : public MapPagesOnTwoEcus, public ::testing::WithParamInterface<PastingGrid> {
public:
    using MapPagesOnTwoEcus::matrix;
    using MapPagesOnTwoEcus::simplified;
};

// Ctrl+V on a map grid while the program searches again for the ECU it lost:
// the grid takes nothing, no write fails for it, and the ECU found keeps its
// map.
TEST_P(APasteDuringTheSearch, TakesNothing)
{
    program.window->SelezioneScheda(GetParam().page);
    ASSERT_TRUE(settled());
    QTableWidget* grid = GetParam().grid(*this);
    ASSERT_TRUE(grid->isVisible() && grid->isEnabled());
    const QByteArray heldByB = ecu(Ecu::B).fuelMap();
    clickCell(grid, 2, 2);
    const QString shown = grid->model()->index(2, 2).data().toString();
    QApplication::clipboard()->setText(QString::number(shown.toInt() == 77 ? 78 : 77));
    QString shownInTheSearch;
    prompts.shown.clear();
    duringTheSearch([&] {
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
        shownInTheSearch = grid->model()->index(2, 2).data().toString();
    });
    ASSERT_TRUE(reconnectedTo(Ecu::B));
    ASSERT_TRUE(settled());
    EXPECT_EQ(shownInTheSearch, shown) << "the grid took the paste during the search";
    EXPECT_FALSE(saidTheFailure());
    EXPECT_EQ(ecu(Ecu::B).fuelMap(), heldByB);
}

INSTANTIATE_TEST_SUITE_P(
    Grids, APasteDuringTheSearch,
    ::testing::Values(PastingGrid {"FullMap", Pages::FullMap,
                                   [](MapPagesOnTwoEcus& t) {
                                       return static_cast<APasteDuringTheSearch&>(t).matrix().GrdInj;
                                   }},
                      PastingGrid {"SimplifiedMap", Pages::SimplifiedMap,
                                   [](MapPagesOnTwoEcus& t) {
                                       return static_cast<APasteDuringTheSearch&>(t).simplified().GrdSmall;
                                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// A cell copied with Ctrl+C and pasted with Ctrl+V into the cell to its
// right: that cell alone changes, in the grid and in ECU A, to the value
// copied.
// A step on the simplified map, then Undo on either map page: the ECU's map
// is back as it was, and its descriptor, which no step changed, keeps every
// byte it held.
TEST_F(MapPagesOnTwoEcus, AnUndoAfterASimplifiedStepPutsTheMapBackAndLeavesTheDescriptor)
{
    for (const bool onTheFullMap : {false, true}) {
        SCOPED_TRACE(onTheFullMap ? "Undo on the full map" : "Undo on the simplified map");
        program.window->SelezioneScheda(Pages::SimplifiedMap);
        ASSERT_TRUE(settled());
        ASSERT_TRUE(simplified().GrdSmall->isVisible());
        const QByteArray mapBefore = ecu(Ecu::A).fuelMap();
        const QByteArray descriptorBefore = ecu(Ecu::A).mapDescriptor();
        QTest::mouseClick(simplified().CmdUp, Qt::LeftButton);
        ASSERT_TRUE(settled());
        ASSERT_NE(ecu(Ecu::A).fuelMap(), mapBefore) << "the step wrote nothing";
        if (onTheFullMap)
            ASSERT_NO_FATAL_FAILURE(openTheFullMap());
        LvButton* undo = onTheFullMap ? matrix().CmdUndo : simplified().CmdUndo;
        ASSERT_TRUE(undo->isVisible() && undo->isEnabled());
        QTest::mouseClick(undo, Qt::LeftButton);
        ASSERT_TRUE(settled());
        EXPECT_EQ(changedCells(mapBefore, ecu(Ecu::A).fuelMap()), "");
        EXPECT_EQ(ecu(Ecu::A).mapDescriptor().toHex().toStdString(), descriptorBefore.toHex().toStdString());
    }
}

TEST_F(MapPagesOnTwoEcus, ACellCopiedAndPastedToItsRightChangesThatCellAlone)
{
    ASSERT_NO_FATAL_FAILURE(openTheFullMap());
    const int row = 5;
    const int column = 3;
    // The cell copied stepped first, so it differs from the one it goes to.
    clickCell(row, column);
    stepUp();
    ASSERT_TRUE(settled());
    ASSERT_NE(cellText(row, column), cellText(row, column + 1));
    const QByteArray heldByA = ecu(Ecu::A).fuelMap();
    const QByteArray heldByB = ecu(Ecu::B).fuelMap();
    QByteArray expected = heldByA;
    expected[mapIndexOf(row, column + 1)] = heldByA[mapIndexOf(row, column)];
    QTableWidget* grid = matrix().GrdInj;
    clickCell(row, column);
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    clickCell(row, column + 1);
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(settled());
    EXPECT_EQ(changedCells(expected, ecu(Ecu::A).fuelMap()), "");
    EXPECT_EQ(changedCells(ecu(Ecu::A).fuelMap(), shownMap(*grid)), "");
    EXPECT_EQ(ecu(Ecu::B).fuelMap(), heldByB);
    EXPECT_FALSE(saidTheFailure());
}

// A value confirmed on a grid as the ECU falls silent, once the program has
// found it silent: when the write's box comes up, the grid shows the value
// the ECU holds.
struct ConfirmingGrid {
    const char* name;
    std::function<QTableWidget*(MapPagesOnTwoEcus&)> open;
};

void PrintTo(const ConfirmingGrid& grid, std::ostream* out) { *out << grid.name; }

class AValueConfirmedAsTheEcuFallsSilent : public MapPagesOnTwoEcus,
                                           public ::testing::WithParamInterface<ConfirmingGrid> {
public:
    using MapPagesOnTwoEcus::matrix;
    using MapPagesOnTwoEcus::openTheFullMap;
    using MapPagesOnTwoEcus::settled;
    using MapPagesOnTwoEcus::state;

    // The lambda page with its emulation table open: an ordinary probe,
    // emulated on input 1.
    QTableWidget* openTheLambdaTable()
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
        return lambda->GrdEmul->isVisible() && lambda->GrdEmul->isEnabled() ? lambda->GrdEmul : nullptr;
    }
};

TEST_P(AValueConfirmedAsTheEcuFallsSilent, ShowsTheEcusValueUnderTheWritesBox)
{
    QTableWidget* grid = GetParam().open(*this);
    ASSERT_NE(grid, nullptr);
    grid->setFocus();
    grid->setCurrentCell(1, 1);
    const QString shown = grid->model()->index(1, 1).data().toString();
    bool foundSilent = false;
    ValueDialogAnswer plusSeven(QStringLiteral("7"), [&] {
        program.silentFor(1'000'000);
        foundSilent = program.tickUntil([&] { return state().session.ConnectRequested == 1; });
    });
    QStringList shownAtTheBox;
    prompts.whileShown = [&] {
        if (prompts.shown.last().text == droppedBox())
            shownAtTheBox.append(grid->model()->index(1, 1).data().toString());
    };
    prompts.shown.clear();
    QTest::keyClick(grid, Qt::Key_Return);
    ASSERT_EQ(plusSeven.shown, 1);
    ASSERT_TRUE(foundSilent);
    program.port().tamper = nullptr;
    ASSERT_TRUE(program.tickUntil([&] { return online(); }));
    ASSERT_TRUE(settled());
    prompts.whileShown = nullptr;
    EXPECT_EQ(shownAtTheBox, QStringList {shown}) << "the box came up over the unwritten value";
    EXPECT_EQ(grid->model()->index(1, 1).data().toString(), shown);
}

INSTANTIATE_TEST_SUITE_P(
    Grids, AValueConfirmedAsTheEcuFallsSilent,
    ::testing::Values(ConfirmingGrid {"FullMap",
                                      [](MapPagesOnTwoEcus& t) -> QTableWidget* {
                                          auto& self = static_cast<AValueConfirmedAsTheEcuFallsSilent&>(t);
                                          self.openTheFullMap();
                                          return self.matrix().GrdInj;
                                      }},
                      ConfirmingGrid {"LambdaEmulation",
                                      [](MapPagesOnTwoEcus& t) {
                                          return static_cast<AValueConfirmedAsTheEcuFallsSilent&>(t)
                                              .openTheLambdaTable();
                                      }}),
    [](const auto& info) { return std::string(info.param.name); });

// Up and Enter in the download's last second take no edit: the banner
// belongs to the connection. Afterwards the selection is the installer's,
// and Up steps B's cell there alone.
TEST_F(MapPagesOnTwoEcus, TheDownloadsLastSecondTakesNoEditAndKeepsTheSelection)
{
    ASSERT_NO_FATAL_FAILURE(openTheFullMap());
    const QByteArray heldByA = ecu(Ecu::A).fuelMap();
    const QByteArray heldByB = ecu(Ecu::B).fuelMap();
    clickCell(5, 6);
    ValueDialogAnswer plusOne(QStringLiteral("1"));
    bool pressed = false;
    QString shownInTheBanner;
    duringTheBannerOf(Ecu::B, [&] {
        pressed = true;
        enterOn(matrix().GrdInj);
        stepUp();
        shownInTheBanner = cellText(5, 6);
    });
    ASSERT_TRUE(reconnectedTo(Ecu::B));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(pressed);
    EXPECT_EQ(plusOne.shown, 0) << "the value dialog opened in the banner";
    EXPECT_EQ(shownInTheBanner, QString::number(quint8(heldByB[mapIndexOf(5, 6)])));
    EXPECT_EQ(changedCells(heldByB, ecu(Ecu::B).fuelMap()), "");
    EXPECT_EQ(matrix().GrdInj->currentRow(), 5);
    EXPECT_EQ(matrix().GrdInj->currentColumn(), 6);

    stepUp();
    ASSERT_TRUE(settled());
    QByteArray expected = heldByB;
    expected[mapIndexOf(5, 6)] = char(quint8(heldByB[mapIndexOf(5, 6)]) + 1);
    EXPECT_EQ(changedCells(expected, ecu(Ecu::B).fuelMap()), "");
    EXPECT_EQ(ecu(Ecu::A).fuelMap(), heldByA);
}

} // namespace
