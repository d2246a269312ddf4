// The compensation window on the screen it opens on: in every view the whole
// window lies in the screen's free room and in the main window that draws it,
// its tables inside it and its texts whole. It is opened by the simplified map
// page's buttons and closed by its own close box, as the installer goes from
// view to view. The program runs this on the offscreen platform's 800 x 600
// screen (the design size) and on a 1600 x 1000 desktop.
#include "editions/edition.h"
#include "forms/shell_data.h"
#include "shell/shell_forms.h"
#include "program/program_state.h"
#include "support/stand_in_window.h"
#include "support/test_pictures.h"
#include "support/text_fit_checks.h"
#include "ui/compensation/frm_compensa.h"
#include "ui/controls/lv_button.h"
#include "ui/map/frm_vepcarburazione.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using T = CompTable;

QRect globalRect(const QWidget& widget) { return {widget.mapToGlobal(QPoint(0, 0)), widget.size()}; }

std::string text(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

class CompensationOnTheScreen : public StandInWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startProgram(makeFirstEdition(), "[engine]\r\nkey = 1\r\nengine = 1\r\nrpm = 800\r\n"));
        ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == 2; }, 60000));
        page = qobject_cast<FrmCompensa*>(window->form(ShellForm::FrmCompensa));
        opener = qobject_cast<FRM_VEPCarburazione*>(window->form(ShellForm::FRM_VEPCarburazione));
        ASSERT_NE(page, nullptr);
        ASSERT_NE(opener, nullptr);
    }

    // The frames the view shows, each wholly inside the window.
    void expectFramesInside()
    {
        QList<QWidget*> frames {page->FrmSenseDeffo};
        for (T t : AllCompTables)
            frames << page->frame(t);
        for (qsizetype i = 0; i < frames.size(); ++i) {
            if (!frames[i]->isVisible())
                continue;
            EXPECT_TRUE(globalRect(*page).contains(globalRect(*frames[i])))
                << "frame " << i << " at " << text(globalRect(*frames[i])) << " in " << text(globalRect(*page));
        }
    }

    FrmCompensa* page = nullptr;
    FRM_VEPCarburazione* opener = nullptr;
};

} // namespace

TEST_F(CompensationOnTheScreen, EveryViewLiesInTheScreensRoomWithItsTextsWhole)
{
    const QRect screenRoom = window->screen()->availableGeometry();
    const QRect drawnIn = globalRect(*page->parentWidget());
    struct Step {
        const char* name;
        qint32 level;
        LvButton* FRM_VEPCarburazione::*button;
        qint32 view;
    };
    // Each view opens where the one before stood, the small ones first.
    const Step steps[] = {
        {"acceleration", AccessLevelFull, &FRM_VEPCarburazione::CmdAccelera, 2},
        {"all_tables", AccessLevelFull, &FRM_VEPCarburazione::CmdTableComp, 0},
        {"bad_bit_filter", AccessLevelFull, &FRM_VEPCarburazione::CmdExtraInj, 3},
        {"temperature_and_pressure", AccessLevelStandard, &FRM_VEPCarburazione::CmdTableComp, 1},
        {"all_tables_after_the_small_one", AccessLevelFull, &FRM_VEPCarburazione::CmdTableComp, 0},
    };
    window->SelezioneScheda(19);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        state->shell.AccessLevel = step.level;
        ASSERT_TRUE(StandIn::waitForFreeMailbox(*state, 20000));
        QTest::mouseClick(opener->*step.button, Qt::LeftButton);
        ASSERT_EQ(state->shell.CurrentPage, 8);
        ASSERT_EQ(page->Visualizza(), step.view);
        QApplication::processEvents();
        const QRect shown = globalRect(*page);
        EXPECT_TRUE(screenRoom.contains(shown)) << text(shown) << " on " << text(screenRoom);
        EXPECT_TRUE(drawnIn.contains(shown)) << text(shown) << " in " << text(drawnIn);
        expectFramesInside();
        const QStringList found = misfitTexts(*page) + overlappingTexts(*page);
        EXPECT_TRUE(found.isEmpty()) << found.join(QStringLiteral("\n  ")).toStdString();
        const QSize screen = window->screen()->size();
        EXPECT_TRUE(savePicture(*window, "compensation",
                                QStringLiteral("compensation_%1x%2_%3")
                                    .arg(screen.width()).arg(screen.height()).arg(QString::fromLatin1(step.name))));
        QTest::mouseClick(page->closeButton, Qt::LeftButton);
        ASSERT_EQ(state->shell.CurrentPage, 19);
    }
}
