/*
 * Checks that text from outside the program, written as markup naming a picture, shows as its own
 * characters in a label, a tool tip and a message box. The fixture saves a real 900 by 700 picture
 * and builds the markup naming it, so a control that rendered it would ask for at least that much
 * room. The tests therefore look at both the text and the size hint. A separate test follows a
 * notice box that is reused while open and asked for again after it closes.
 */
#include "lang/cls_lingue.h"
#include "ui/controls/design_table.h"
#include "ui/message_box_prompts.h"

#include "support/scratch_folder.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A text from a file that names a big picture as markup would.
class OutsideMarkup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The picture has to exist: markup naming a missing file would take little room, and the
        // size checks would pass even if it were rendered.
        const QString picture = dir.filePath(QStringLiteral("big.png"));
        QImage image(900, 700, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(picture));
        text = QStringLiteral("<img src=\"%1\">").arg(picture);
    }

    // Small enough that no picture was drawn into it.
    static void expectNoPictureIn(const QWidget& shown)
    {
        EXPECT_LT(shown.sizeHint().width(), 900);
        EXPECT_LT(shown.sizeHint().height(), 700);
    }

    ScratchFolder dir;
    QString text;
};

struct CaptionForm : QWidget {
    QLabel* caption = nullptr;
    QLabel* tipped = nullptr;
};

// Finds Qt's own tool tip label, to which QToolTip gives no access, by the object name Qt sets on
// it; null when no tool tip is visible.
QLabel* shownToolTip()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible())
            return qobject_cast<QLabel*>(w);
    return nullptr;
}

QList<QMessageBox*> shownMessageBoxes()
{
    QList<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            boxes.append(box);
    return boxes;
}

// A notice returns at once, so that what asked for it goes on; asked for
// again it is the same box.
TEST(MessageBoxNotice, WaitsForNoAnswerAndStaysOneBoxHoweverOftenItIsAsked)
{
    MessageBoxPrompts prompts;
    prompts.showNotice(QStringLiteral("Update"), QStringLiteral("<b>first</b>"));
    prompts.showNotice(QStringLiteral("Update"), QStringLiteral("<b>second</b>"));
    const QList<QMessageBox*> boxes = shownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->text(), QStringLiteral("<b>second</b>"));
    EXPECT_EQ(boxes[0]->textFormat(), Qt::PlainText);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    boxes[0]->button(QMessageBox::Ok)->click();
    // No event loop runs here, so a deletion posted by the click is delivered by hand before the
    // next notice is asked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shownMessageBoxes().isEmpty());
    prompts.showNotice(QStringLiteral("Update"), QStringLiteral("third"));
    ASSERT_EQ(shownMessageBoxes().size(), 1);
    shownMessageBoxes()[0]->button(QMessageBox::Ok)->click();
}

} // namespace

TEST_F(OutsideMarkup, ADictionaryEntryIsShownAsItsCharactersInALabelAndItsToolTip)
{
    ClsLingue dictionary;
    dictionary.setPathDizionario(dir.writeBytes(QStringLiteral("dmx.diz"), "###\r\n#English\r\n[Frm]\r\n"
                                                                           + text.toLatin1() + "\r\n"));
    dictionary.setPathAttualeLingua(dir.writeBytes(QStringLiteral("dmx.con"), "0\r\n"));
    ASSERT_TRUE(dictionary.LoadDizionario());

    using F = CaptionForm;
    DesignText tip {"[Frm]", 1};
    tip.toolTip = true;
    CaptionForm form;
    DesignLayout layout(TwipsSize {15000, 3000});
    const DesignCaptions captions = buildDesign<F>(
        form, layout,
        {label(slot(&F::caption, "caption"), {120, 120, 14000, 300}).captionFrom({"[Frm]", 1}),
         label(slot(&F::tipped, "tipped"), {120, 600, 3000, 300}).showing(QStringLiteral("x")).captionFrom(tip)});
    captions.load(dictionary);
    form.show();

    // text() gives back the source even when a label renders it as markup, so only the size check
    // below tells the two apart.
    EXPECT_EQ(form.caption->text().toStdString(), text.toStdString());
    expectNoPictureIn(*form.caption);
    QToolTip::showText(form.tipped->mapToGlobal(QPoint(4, 4)), form.tipped->toolTip(), form.tipped);
    const QLabel* shown = shownToolTip();
    ASSERT_NE(shown, nullptr);
    expectNoPictureIn(*shown);
    // Read back as HTML, escaped characters become the original text again, while a live picture
    // tag would leave none of its characters.
    QTextDocument asShown;
    asShown.setHtml(shown->text());
    EXPECT_EQ(asShown.toPlainText().toStdString(), text.toStdString());
    QToolTip::hideText();
}

TEST_F(OutsideMarkup, AMessageNamingAFileShowsTheNameAsItsCharacters)
{
    QSize boxSize;
    QString boxText;
    // Armed before showMessage, which is expected to wait for an answer: the timer fires in the
    // box's own event loop and clicks Ok. Size and text are copied out before the click, so
    // nothing reads the box once it is closed.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        boxSize = box->sizeHint();
        for (const QLabel* l : box->findChildren<QLabel*>())
            if (l->text().contains(text))
                boxText = l->text();
        box->button(QMessageBox::Ok)->click();
    });
    MessageBoxPrompts prompts;
    prompts.showMessage(QStringLiteral("Manual"), text, UserPrompts::Icon::Information, UserPrompts::Buttons::Ok);
    EXPECT_EQ(boxText.toStdString(), text.toStdString());
    EXPECT_LT(boxSize.width(), 900);
    EXPECT_LT(boxSize.height(), 700);
}
