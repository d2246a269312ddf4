/*
 * Checks a small dialog that shows a title over a coloured lamp, set in a coloured frame, with one
 * button below the program's caption. The fixture first loads a dictionary from temporary files,
 * because Load() takes the window's caption from it. The button only sets a flag in the shared
 * state, and hiding the form is left to Unload(). Colours and texts are checked on the drawn
 * pixels, so those tests need Show() and a fresh grab after each change.
 */
#include "ui/obd/frm_initobd.h"

#include "program/program_state.h"
#include "support/test_program.h"

#include <QFile>
#include <QFrame>
#include <QImage>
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
        // After the two heading lines come the entries, counted from zero: the caption test
        // expects entry 0, "TORVIN OBD".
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
    // Handed to each form; as a fixture member it outlives them, since the forms are locals of the
    // test bodies.
    QWidget mainWindow;
};

TEST_F(FrmInitObdTest, TakesItsCaptionFromEntryZeroAndTheVersionAndKeepsItsDesignSize)
{
    FrmInitObd form(state, &mainWindow);
    form.Load();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("TORVIN OBD") + edition.versionText);
    EXPECT_EQ(form.size(), QSize(425, 128));
    // The lamp lies 3 pixels inside the frame on each side, which leaves the border that the
    // colour test samples.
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
    // The flag is raised as -1, not 1. The form stays open with its title, so reacting to the flag
    // is left to whoever reads it.
    EXPECT_EQ(state.obd.ObdSearchCancel, -1);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.LblTitolo()->text(), QStringLiteral("E27"));
}

TEST_F(FrmInitObdTest, ItsOwnCloseBoxIsRefusedAndOnlyAnUnloadHidesIt)
{
    FrmInitObd form(state, &mainWindow);
    form.Load();
    form.Show();
    // QWidget::close() returns false when the close event is ignored.
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    form.Unload();
    EXPECT_FALSE(form.isVisible());
}

// Read from the drawn dialog: the frame's and the lamp's fills, the text
// over the lamp (which shows through around it), the button's caption, and
// the frame's colour where the hidden lamp was.
TEST_F(FrmInitObdTest, ShowsTheColoursTheTextsAndTheBlinkItIsGiven)
{
    FrmInitObd form(state, &mainWindow);
    form.Load();
    form.Show();
    const QString back = QStringLiteral("#ff0000");
    const QString stato = QStringLiteral("#ff8080");
    form.SetShapeColours({255, 0, 0}, {255, 128, 128});
    const QRect lamp = form.ShpStato()->geometry();
    const QPoint lampOnly(lamp.left() + 3, lamp.center().y()); // left of the text's box
    const QPoint frameOnly(form.ShpBack()->geometry().left() + 1, lamp.center().y());
    ASSERT_FALSE(form.LblTitolo()->geometry().contains(lampOnly));
    // Grabs the form anew on each call, so it gives the colour at that moment and not one from
    // before a change.
    const auto colourAt = [&form](QPoint p) { return QColor(form.grab().toImage().pixel(p)).name(); };
    EXPECT_EQ(colourAt(lampOnly), stato);
    EXPECT_EQ(colourAt(frameOnly), back);

    const QRect text = form.LblTitolo()->geometry();
    // Must be taken before the title is set: it proves that the lamp alone fills the text's box.
    const QImage blank = form.grab().toImage().copy(text);
    form.SetLblTitolo(QStringLiteral("E27"));
    const QImage titled = form.grab().toImage().copy(text);
    // Blended edge pixels of the letters count as other, so only the balance is checked, not an
    // exact number.
    int lampPixels = 0;
    int otherPixels = 0;
    for (int y = 0; y < titled.height(); ++y)
        for (int x = 0; x < titled.width(); ++x) {
            EXPECT_EQ(QColor(blank.pixel(x, y)).name(), stato) << "no text yet: the lamp at " << x << "," << y;
            (QColor(titled.pixel(x, y)).name() == stato ? lampPixels : otherPixels) += 1;
            // Stops at the first wrong pixel instead of reporting every one in the box.
            if (HasFailure())
                return;
        }
    EXPECT_GT(otherPixels, 0) << "the text is drawn over the lamp";
    EXPECT_GT(lampPixels, otherPixels) << "the lamp shows around the text";

    const QRect button = form.CmdAnnulla()->geometry();
    const QImage uncaptioned = form.grab().toImage().copy(button);
    form.SetCmdAnnullaCaption(QStringLiteral("Close"));
    EXPECT_EQ(form.CmdAnnulla()->text(), QStringLiteral("Close"));
    EXPECT_NE(form.grab().toImage().copy(button), uncaptioned) << "the caption is drawn";

    form.SetShpStatoVisible(false);
    EXPECT_EQ(colourAt(lampOnly), back) << "the frame shows where the lamp was";
    form.SetShpStatoVisible(true);
    EXPECT_EQ(colourAt(lampOnly), stato);
}

} // namespace
