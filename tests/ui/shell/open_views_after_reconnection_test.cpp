// The real main window on two simulated ECUs of one firmware, A and B, each
// with its own serial and values. A view left open while the program loses A
// and finds B shows, once B is read, just what a fresh entry into it shows:
// nothing of A stays on a page, a pop-up or the page beneath it.

#include "support/shown_values.h"
#include "support/sim_ecu_window.h"

#include "access/access_levels.h"
#include "forms/page_ids.h"
#include "shell/page_table.h"
#include "ui/changeover/frm_vepcommutazione.h"
#include "ui/changeover/frm_vepsensori.h"
#include "ui/diagnosis/frm_vepdiagnosi.h"
#include "ui/strategy/frm_vepgestione.h"
#include "ui/controls/lv_button.h"
#include "ui/map/frm_matrix.h"
#include "sim_blocks.h"
#include "ui/settings/frm_lotto.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

using Ecu = SimEcuWindow::Ecu;

struct OpenView {
    std::string name;
    std::function<void(SimEcuWindow&)> open;
    // One edit on the open view, as the installer makes it; none where the
    // view takes none.
    std::function<void(SimEcuWindow&)> edit;
    Edition (*edition)() = makeFirstEdition;
};

void PrintTo(const OpenView& view, std::ostream* out) { *out << view.name; }

void enterPage(SimEcuWindow& program, qint32 page) { program.window->SelezioneScheda(page); }

// The pop-up holds the page beneath it: one Esc closes it, then a cell of
// the full map is stepped with the page's own Up button.
void closeThePopUpAndStepAMapCell(SimEcuWindow& p)
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_Escape);
    auto& map = *dynamic_cast<FrmMatrix*>(p.state().forms.FrmMatrix);
    ASSERT_TRUE(map.GrdInj->isVisible() && map.GrdInj->isEnabled()) << "Esc left the map page held";
    const QRect cell = map.GrdInj->visualRect(map.GrdInj->model()->index(4, 5));
    QTest::mouseClick(map.GrdInj->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseClick(map.CmdUp, Qt::LeftButton);
}

// Every page, and the pop-ups and panels shown over one, as the installer
// opens them. The pop-ups come from their openers; the simplified map and
// the correction line are the map page of an ECU in their mode, which A and
// B are not (the connection enters the map page the ECU's mode gives).
std::vector<OpenView> viewsOfOneEdition()
{
    std::vector<OpenView> views;
    views.push_back({"FullMapStep", [](SimEcuWindow& p) { enterPage(p, Pages::FullMap); },
                     [](SimEcuWindow& p) {
                         auto& map = *dynamic_cast<FrmMatrix*>(p.state().forms.FrmMatrix);
                         const QRect cell = map.GrdInj->visualRect(map.GrdInj->model()->index(4, 5));
                         QTest::mouseClick(map.GrdInj->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
                         QTest::mouseClick(map.CmdUp, Qt::LeftButton);
                     }});
    for (const qint32 page : allPageIds()) {
        if (page == Pages::FullMap || page == Pages::StartMenu || page == Pages::Compensation || page == Pages::InjectorPopUp
            || page == Pages::SequencePopUp || page == Pages::SimplifiedMap || page == Pages::CorrectionLine)
            continue;
        views.push_back({"Page" + std::to_string(page), [page](SimEcuWindow& p) { enterPage(p, page); }});
    }
    views.push_back({"CompensationOverTheFullMap",
                     [](SimEcuWindow& p) {
                         enterPage(p, Pages::FullMap);
                         QTest::mouseClick(dynamic_cast<FrmMatrix*>(p.state().forms.FrmMatrix)->CmdTableComp,
                                           Qt::LeftButton);
                     },
                     closeThePopUpAndStepAMapCell});
    views.push_back({"InjectorPopUpOverTheDiagnosis", [](SimEcuWindow& p) {
                         enterPage(p, Pages::Diagnosis);
                         if (auto* page = dynamic_cast<FRM_VEPDiagnosi*>(p.state().forms.FRM_VEPDiagnosi))
                             QTest::mouseClick(page->CmdSwtchRitardo, Qt::LeftButton);
                     }});
    views.push_back({"SequencePopUpOverTheStrategy", [](SimEcuWindow& p) {
                         enterPage(p, Pages::Strategy);
                         if (auto* page = dynamic_cast<FRM_VEPGestione*>(p.state().forms.FRM_VEPGestione))
                             QTest::mouseClick(page->CmdSeqInj, Qt::LeftButton);
                     }});
    views.push_back({"ChangeoverDelays",
                     [](SimEcuWindow& p) {
                         enterPage(p, Pages::Changeover);
                         if (auto* page = dynamic_cast<FRM_VEPCommutazione*>(p.state().forms.FRM_VEPCommutazione))
                             QTest::mouseClick(page->CmdSwtchRitardo, Qt::LeftButton);
                     },
                     [](SimEcuWindow& p) {
                         QTableWidget* grid = dynamic_cast<FRM_VEPCommutazione*>(p.state().forms.FRM_VEPCommutazione)->GrdTemp;
                         const QRect cell = grid->visualRect(grid->model()->index(1, 3));
                         QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
                         QTest::keyClick(grid, Qt::Key_Plus);
                     }});
    views.push_back({"SensorsLevelPanel",
                     [](SimEcuWindow& p) {
                         enterPage(p, Pages::Sensors);
                         auto* page = dynamic_cast<FRM_VEPSensori*>(p.state().forms.FRM_VEPSensori);
                         if (page && !page->CMD_SENSORI[0]->value())
                             QTest::mouseClick(page->CMD_SENSORI[0], Qt::LeftButton);
                     },
                     [](SimEcuWindow& p) {
                         QScrollBar* bar = dynamic_cast<FRM_VEPSensori*>(p.state().forms.FRM_VEPSensori)->HScrLevel[1];
                         bar->setFocus();
                         QTest::keyClick(bar, Qt::Key_Right);
                     }});
    views.push_back({"ProductionDataOverTheSettings",
                     [](SimEcuWindow& p) {
                         enterPage(p, Pages::Settings);
                         if (auto* panel = p.window->findChild<FrmLotto*>())
                             panel->show();
                     },
                     [](SimEcuWindow& p) {
                         QLineEdit* box = p.window->findChild<FrmLotto*>()->Text1[6];
                         QTest::mouseDClick(box, Qt::LeftButton);
                         box->selectAll();
                         QTest::keyClicks(box, QStringLiteral("7"));
                         QTest::keyClick(box, Qt::Key_Return);
                     }});
    return views;
}

std::vector<OpenView> openViews()
{
    std::vector<OpenView> views;
    using MakeEdition = Edition (*)();
    const std::pair<const char*, MakeEdition> editions[] = {{"First", makeFirstEdition}, {"Second", makeSecondEdition}};
    for (const auto& [prefix, edition] : editions) {
        for (OpenView view : viewsOfOneEdition()) {
            view.name = prefix + view.name;
            view.edition = edition;
            views.push_back(std::move(view));
        }
    }
    return views;
}

class OpenViewsAfterAReconnection : public ::testing::TestWithParam<OpenView> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.start(GetParam().edition(), prompts));
        ASSERT_TRUE(program.tickUntilOnline());
        program.state().shell.AccessLevel = AccessLevelFull;
    }

    bool online() { return program.state().session.SessionState == SessionStates::Online; }
    // Online, the mailbox empty and the connection's banner gone.
    static bool settledOn(SimEcuWindow& p)
    {
        const auto idle = [&] {
            return p.state().session.SessionState == SessionStates::Online && p.state().link.PendingRequest == 0;
        };
        if (!p.tickUntil(idle))
            return false;
        for (int i = 0; i < 40; ++i)
            p.tick();
        return p.tickUntil(idle);
    }
    bool settled() { return settledOn(program); }

    void open()
    {
        GetParam().open(program);
        ASSERT_TRUE(settled());
    }

    bool reconnectedTo(Ecu found)
    {
        program.silentFor(20, found);
        return program.tickUntil([&] { return program.behindLink() == found && online(); }) && settled();
    }

    // What the main window's forms and the windows beside it show; the
    // live-values strip follows the engine from moment to moment.
    QStringList shown()
    {
        QApplication::processEvents();
        QStringList lines;
        for (const QObject* child : program.window->clientArea()->children()) {
            const auto* form = qobject_cast<const QWidget*>(child);
            if (form && !form->isWindow() && form->isVisible())
                lines << shownValues(*form);
        }
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top != program.window.get() && top->isVisible())
                lines << shownValues(*top);
        }
        lines.removeIf([](const QString& line) { return line.startsWith(QLatin1String("FRM_VEPDashBoard/")); });
        return lines;
    }

    FakeClock clock;
    RecordingPrompts prompts;
    SimEcuWindow program {clock};
};

// The ECU's settings, tables and map, value by value; not its live values,
// errors or logs, which change by themselves.
QList<double> heldSettings(const SimEcu& ecu)
{
    QList<double> held;
    for (const int block : {simblk::Settings, simblk::GasParam, simblk::Production, simblk::ChangeoverDelay,
                            simblk::CompReducer, simblk::CompGas, simblk::CompPressure, simblk::Emulation,
                            simblk::CompDuty, simblk::ObdSettings2, simblk::ExtSettings, simblk::CompMultiAir,
                            simblk::ObdSettings3}) {
        for (int f = 0; f < ecu.blocks().fieldCount(block); ++f)
            held.append(ecu.blocks().value(block, f));
    }
    for (const char cell : ecu.fuelMap())
        held.append(static_cast<quint8>(cell));
    return held;
}

int changedValues(const QList<double>& before, const QList<double>& after)
{
    int changed = std::abs(int(before.size() - after.size()));
    for (qsizetype i = 0; i < std::min(before.size(), after.size()); ++i)
        changed += before[i] != after[i] ? 1 : 0;
    return changed;
}

// One text shown whole and the same text cut to its box by the fit rule
// show the same value: when a cell was fitted is not what this compares.
bool sameText(const QString& a, const QString& b)
{
    const auto cutFrom = [](const QString& cut, const QString& whole) {
        return cut.endsWith(QChar(0x2026)) && whole.startsWith(cut.chopped(1));
    };
    return a == b || cutFrom(a, b) || cutFrom(b, a);
}

bool sameLine(const QString& a, const QString& b)
{
    const QStringList left = a.split(u'|');
    const QStringList right = b.split(u'|');
    if (left.size() != right.size())
        return false;
    for (qsizetype i = 0; i < left.size(); ++i)
        if (!sameText(left[i], right[i]))
            return false;
    return true;
}

// The first line the two differ in, or nothing.
QString firstDifference(const QStringList& left, const QStringList& expected)
{
    for (qsizetype i = 0; i < std::max(left.size(), expected.size()); ++i) {
        const QString l = i < left.size() ? left[i] : QStringLiteral("(none)");
        const QString e = i < expected.size() ? expected[i] : QStringLiteral("(none)");
        if (!sameLine(l, e))
            return QStringLiteral("line %1\n  left open: %2\n  entered:   %3").arg(i).arg(l, e);
    }
    return {};
}

} // namespace

// A, then B behind the link: the view left open against the same view
// entered afresh on B.
TEST_P(OpenViewsAfterAReconnection, ShowWhatAFreshEntryShows)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(reconnectedTo(Ecu::B));
    const QStringList leftOpen = shown();
    enterPage(program, Pages::StartMenu);
    ASSERT_TRUE(settled());
    ASSERT_NO_FATAL_FAILURE(open());
    const QStringList entered = shown();
    const QString difference = firstDifference(leftOpen, entered);
    EXPECT_TRUE(difference.isEmpty()) << difference.toStdString();
}

// One edit on the view left open changes in B just the edited value, and
// just as the same edit on the view entered afresh on B does; nothing in A.
TEST_P(OpenViewsAfterAReconnection, TakeAnEditMadeFromTheEcuFoundAlone)
{
    if (!GetParam().edit)
        GTEST_SKIP() << "the view takes no edit";
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(reconnectedTo(Ecu::B));
    const QList<double> heldByA = heldSettings(program.ecu(Ecu::A));
    const QList<double> heldByB = heldSettings(program.ecu(Ecu::B));
    prompts.shown.clear();
    GetParam().edit(program);
    ASSERT_TRUE(settled());
    const QList<double> editedInB = heldSettings(program.ecu(Ecu::B));
    EXPECT_EQ(changedValues(heldByB, editedInB), 1);
    EXPECT_EQ(changedValues(heldByA, heldSettings(program.ecu(Ecu::A))), 0);
    EXPECT_TRUE(prompts.shown.isEmpty()) << "no box for an edit the ECU took";
    program.close();

    // The same edit, made on the view entered once B was read.
    FakeClock freshClock;
    RecordingPrompts freshPrompts;
    SimEcuWindow fresh(freshClock);
    ASSERT_TRUE(fresh.start(GetParam().edition(), freshPrompts));
    ASSERT_TRUE(fresh.tickUntilOnline());
    fresh.state().shell.AccessLevel = AccessLevelFull;
    fresh.silentFor(20, Ecu::B);
    ASSERT_TRUE(fresh.tickUntil([&] {
        return fresh.behindLink() == Ecu::B && fresh.state().session.SessionState == SessionStates::Online;
    }));
    ASSERT_TRUE(settledOn(fresh));
    GetParam().open(fresh);
    ASSERT_TRUE(settledOn(fresh));
    GetParam().edit(fresh);
    ASSERT_TRUE(settledOn(fresh));
    ASSERT_EQ(changedValues(heldSettings(fresh.ecu(Ecu::A)), heldByA), 0) << "the control run starts from the same ECUs";
    EXPECT_EQ(changedValues(editedInB, heldSettings(fresh.ecu(Ecu::B))), 0)
        << "values of B that differ from the same edit on a view entered afresh";
}

INSTANTIATE_TEST_SUITE_P(EveryView, OpenViewsAfterAReconnection, ::testing::ValuesIn(openViews()),
                         [](const ::testing::TestParamInfo<OpenView>& info) { return info.param.name; });
