#include "ui/obd/frm_initobd.h"

#include "startup/program_state.h"
#include "support/test_program.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class FrmInitObdTest : public ::testing::Test, protected TestProgram {
protected:
    FrmInitObdTest()
    {
        const QString diz = dir.filePath(QStringLiteral("dmx.diz"));
        const QString con = dir.filePath(QStringLiteral("dmx.con"));
        QFile d(diz);
        EXPECT_TRUE(d.open(QIODevice::WriteOnly));
        d.write("###\r\n#English&1&EN\r\nTORVIN OBD\r\nE1\r\n");
        d.close();
        QFile c(con);
        EXPECT_TRUE(c.open(QIODevice::WriteOnly));
        c.write("0\r\n");
        c.close();
        ClsLingue& lingue = state.language.LanguageDictionary;
        lingue.setPathDizionario(diz);
        lingue.setPathAttualeLingua(con);
        lingue.LoadDizionario();
    }

    QTemporaryDir dir;
    QWidget mainWindow;
};

TEST_F(FrmInitObdTest, TakesItsCaptionFromEntryZeroAndTheVersionAndKeepsItsDesignSize)
{
    FrmInitObd form(state, &mainWindow);
    form.Load();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("TORVIN OBD") + edition.versionText);
    EXPECT_EQ(form.size(), QSize(425, 128));
    EXPECT_EQ(form.ShpBack()->geometry(), QRect(8, 57, 409, 61));
    EXPECT_EQ(form.ShpStato()->geometry(), QRect(11, 60, 403, 55));
    EXPECT_TRUE(form.LblTitolo()->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(form.Present());
}

TEST_F(FrmInitObdTest, TheButtonOnlyRaisesTheCancelFlag)
{
    FrmInitObd form(state, &mainWindow);
    form.Load();
    form.SetLblTitolo(QStringLiteral("E27"));
    form.Show();
    QTest::mouseClick(form.CmdAnnulla(), Qt::LeftButton);
    EXPECT_EQ(state.obd.ObdSearchCancel, -1);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.LblTitolo()->text(), QStringLiteral("E27"));
}

TEST_F(FrmInitObdTest, ItsOwnCloseBoxIsRefusedAndOnlyAnUnloadHidesIt)
{
    FrmInitObd form(state, &mainWindow);
    form.Load();
    form.Show();
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    form.Unload();
    EXPECT_FALSE(form.isVisible());
}

TEST_F(FrmInitObdTest, ShowsTheColoursTheTextsAndTheBlinkItIsGiven)
{
    FrmInitObd form(state, &mainWindow);
    form.Load();
    form.Show();
    form.SetShapeColours({255, 0, 0}, {255, 128, 128});
    form.SetCmdAnnullaCaption(QStringLiteral("Close"));
    EXPECT_EQ(form.ShpBack()->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(form.ShpStato()->palette().color(QPalette::Window), QColor(255, 128, 128));
    EXPECT_EQ(form.CmdAnnulla()->text(), QStringLiteral("Close"));
    form.SetShpStatoVisible(false);
    EXPECT_FALSE(form.ShpStato()->isVisible());
    form.SetShpStatoVisible(true);
    EXPECT_TRUE(form.ShpStato()->isVisible());
}

} // namespace
