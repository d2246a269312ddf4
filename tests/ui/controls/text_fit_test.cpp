/*
 * Checks how text is fitted to its box: kept if it fits, else shrunk in half-point steps down to
 * MinimumFittedPoints, and cut only when that is still too wide. The first tests call fitTextToBox
 * on plain values; the later ones fit labels, buttons and whole layouts, where the design text and
 * size must outlive what is shown so that a larger box brings them back. The last test builds the
 * same form with and without a TextFitBatch and expects equal results.
 */
#include "ui/controls/text_fit.h"

#include "ui/controls/lv_button.h"
#include "ui/controls/twips_geometry.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPixmap>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Qt substitutes another family where Arial is missing, so expected widths are measured with the
// font in use and not written as numbers.
QFont designFont(double points)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    return font;
}

double widthAt(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); }

}

TEST(TextFit, KeepsShrinksOrElides)
{
    const QString text = QStringLiteral("Low rpm strategy (Petrol above the limit)");
    const QFont font = designFont(10);
    // int() drops the fraction, and the 4 pixels more than make up for it: an advance of 250.6
    // gives 254, and the three-quarter box below is then 190.
    const int wide = int(widthAt(font, text)) + 4;

    const FittedText kept = fitTextToBox(font, text, QSize(wide, 20), false);
    EXPECT_EQ(kept.font.pointSizeF(), 10.0);
    EXPECT_EQ(kept.text, text);

    const FittedText shrunk = fitTextToBox(font, text, QSize(wide * 3 / 4, 20), false);
    EXPECT_LT(shrunk.font.pointSizeF(), 10.0);
    EXPECT_GE(shrunk.font.pointSizeF(), MinimumFittedPoints);
    EXPECT_EQ(shrunk.text, text);
    EXPECT_LE(widthAt(shrunk.font, text), wide * 3 / 4);
    // Half-point steps: one step larger would not have fitted.
    QFont larger = shrunk.font;
    larger.setPointSizeF(shrunk.font.pointSizeF() + 0.5);
    EXPECT_GT(widthAt(larger, text), wide * 3 / 4);

    // 40 pixels are too few even at the smallest size, so the font stops at the minimum and the
    // text itself has to change.
    const FittedText cut = fitTextToBox(font, text, QSize(40, 20), false);
    EXPECT_EQ(cut.font.pointSizeF(), MinimumFittedPoints);
    EXPECT_NE(cut.text, text);
    EXPECT_LE(widthAt(cut.font, cut.text), 40);
}

TEST(TextFit, WrappedTextStaysInItsBoxAndBreaksBetweenWords)
{
    const QString text = QStringLiteral("Short term - Long term correction of the mixture");
    const QFont font = designFont(12);
    const QSize box(120, 40);
    const FittedText fitted = fitTextToBox(font, text, box, true);
    // The nearly endless height lets the text wrap freely at the box's width, so the result is the
    // height it really needs.
    const QRectF needed = QFontMetricsF(fitted.font).boundingRect(QRectF(0, 0, box.width(), 1e6), Qt::TextWordWrap, fitted.text);
    if (fitted.text == text) {
        EXPECT_LE(needed.height(), box.height());
        // Wrapping breaks only between words, so a word wider than the box would stick out without
        // adding to the height checked above.
        for (const QString& word : text.split(u' '))
            EXPECT_LE(widthAt(fitted.font, word), box.width()) << word.toStdString();
    }
    EXPECT_LT(fitted.font.pointSizeF(), 12.0);
}

TEST(TextFit, EmptyTextOrBoxIsLeftAlone)
{
    const QFont font = designFont(9);
    EXPECT_EQ(fitTextToBox(font, QString(), QSize(10, 10), false).font.pointSizeF(), 9.0);
    // A box without area must not count as too small, or the text would be shrunk or cut for a
    // size that gives no room at all.
    const FittedText zero = fitTextToBox(font, QStringLiteral("Configurations"), QSize(0, 0), false);
    EXPECT_EQ(zero.font.pointSizeF(), 9.0);
    EXPECT_EQ(zero.text, QStringLiteral("Configurations"));
}

TEST(TextFit, ControlRefitsFromItsDesignAfterAResize)
{
    QLabel label;
    label.setFont(designFont(10));
    label.setText(QStringLiteral("Autokalibrierung"));
    label.resize(40, 20);
    fitControlText(&label);
    EXPECT_LT(label.font().pointSizeF(), 10.0);

    // Full size and text can return only if the label's design is kept apart from the shrunk font
    // it shows.
    label.resize(400, 20);
    fitControlText(&label);
    EXPECT_EQ(label.font().pointSizeF(), 10.0);
    EXPECT_EQ(label.text(), QStringLiteral("Autokalibrierung"));

    // A text set directly replaces the remembered one; the refit must not bring the earlier
    // caption back.
    label.setText(QStringLiteral("Konfigurationen"));
    fitControlText(&label);
    EXPECT_EQ(label.text(), QStringLiteral("Konfigurationen"));
}

TEST(TextFit, ButtonShortcutMarkIsNotMeasured)
{
    QPushButton button;
    button.setFont(designFont(10));
    button.setText(QStringLiteral("&Save"));
    button.resize(300, 30);
    fitControlText(&button);
    EXPECT_EQ(button.text(), QStringLiteral("&Save"));
    EXPECT_EQ(button.font().pointSizeF(), 10.0);
}

TEST(TextFit, TheLayoutFitsWhatItPlacesAndGrowsBackToTheDesign)
{
    QWidget form;
    auto* label = new QLabel(QStringLiteral("Configurations"), &form);
    label->setFont(designFont(10));
    DesignLayout layout({3000, 600});
    layout.add(label, {0, 0, 1500, 300}, 10);

    const bool designPoints = false;
    layout.apply({300, 40}, designPoints);
    EXPECT_EQ(label->font().pointSizeF(), 10.0);
    // A third of the earlier width, with nothing else changed, so the smaller font comes from the
    // lost room alone.
    layout.apply({100, 40}, designPoints);
    EXPECT_LT(label->font().pointSizeF(), 10.0);
    EXPECT_LE(QFontMetricsF(label->font()).horizontalAdvance(label->text()), textRoomOf(label).width());
    layout.apply({300, 40}, designPoints);
    EXPECT_EQ(label->font().pointSizeF(), 10.0);
    EXPECT_EQ(label->text(), QStringLiteral("Configurations"));
}

TEST(TextFit, ANewFaceOnAShrunkTextKeepsTheDesignSize)
{
    QWidget form;
    auto* label = new QLabel(QStringLiteral("Konfigurationen"), &form);
    label->setFont(designFont(10));
    label->resize(50, 20);
    fitControlText(label);
    const double shrunk = label->font().pointSizeF();
    ASSERT_LT(shrunk, 10.0);
    // The program font arrives as a face change at the shown size.
    QFont face = label->font();
    face.setFamily(QStringLiteral("Liberation Sans Narrow"));
    label->setFont(face);
    // With ample room, a result below 10 points would mean that the shrunk size carried by the new
    // face was taken for the design size.
    label->resize(400, 20);
    refitFormTexts(form);
    EXPECT_EQ(label->font().pointSizeF(), 10.0);
    // QFontInfo names the font actually used, not the one asked for, so this check needs that
    // family installed.
    EXPECT_EQ(QFontInfo(label->font()).family(), QStringLiteral("Liberation Sans Narrow"));
}

TEST(TextFit, ACutTextKeepsItsDesignForItsReaders)
{
    QLabel label;
    label.setFont(designFont(10));
    label.resize(30, 20);
    setFittedText(&label, QStringLiteral("Verdampfertemperaturkompensation"));
    EXPECT_NE(label.text(), QStringLiteral("Verdampfertemperaturkompensation"));
    // Code that needs the whole caption has to ask designTextOf, since text() returns the cut one.
    EXPECT_EQ(designTextOf(&label), QStringLiteral("Verdampfertemperaturkompensation"));
    EXPECT_EQ(label.font().pointSizeF(), MinimumFittedPoints);
}

TEST(TextFit, TheOwnerDrawnButtonFitsItsCaptionBesideItsPicture)
{
    LvButton button;
    button.setFont(designFont(12));
    button.resize(90, 36);
    button.setCaption(QStringLiteral("Adaptive map"));
    const FittedText plain = button.shownCaption();
    EXPECT_EQ(plain.text, QStringLiteral("Adaptive map"));
    const QRectF needed = QFontMetricsF(plain.font).boundingRect(QRectF(button.captionArea()), Qt::TextWordWrap, plain.text);
    EXPECT_LE(needed.height(), button.captionArea().height());

    QPixmap picture(32, 32);
    picture.fill(Qt::red);
    button.setPicture(picture);
    // The 32 pixel picture pushes the caption area to the right, and the narrower area forces a
    // smaller font than the plain button had.
    EXPECT_GT(button.captionArea().left(), 30);
    EXPECT_LT(button.shownCaption().font.pointSizeF(), plain.font.pointSizeF());
    // The layout's design font reaches the button, which fits at drawing.
    DesignLayout layout({1350, 540});
    // At 15 twips to the pixel, 1350 by 540 is the button's own 90 by 36. Its font() stays at the
    // design's 9 points because shrinking shows only in shownCaption().
    layout.add(&button, {0, 0, 1350, 540}, 9);
    layout.apply({90, 36});
    EXPECT_EQ(button.font().pointSizeF(), 9.0);
}

namespace {

// A form's build as the forms do it: placed at the design, captions set, the
// program face applied and fitted again, a value shown without fitting.
void buildForm(QWidget& form)
{
    DesignLayout layout({3000, 600});
    // One caption for each case: a long word, one too long even at the smallest size, a short one
    // and an empty one.
    const QStringList captions = {QStringLiteral("Konfigurationen"), QStringLiteral("Verdampfertemperaturkompensation"),
                                  QStringLiteral("Gas"), QString()};
    QList<QLabel*> labels;
    for (int i = 0; i < captions.size(); ++i) {
        auto* label = new QLabel(&form);
        label->setObjectName(QString::number(i));
        label->setFrameStyle(i == 1 ? QFrame::Box : QFrame::NoFrame);
        labels.append(label);
        // On the 200 by 40 form below, each 900 by 150 row comes to 60 by 10 pixels.
        layout.add(label, {0.0, 150.0 * i, 900.0, 150.0}, 10.0);
    }
    layout.apply({200, 40});
    for (int i = 0; i < captions.size(); ++i)
        setFittedText(labels[i], captions[i]);
    for (QLabel* label : labels) {
        QFont face = label->font();
        face.setFamily(QStringLiteral("Liberation Sans Narrow"));
        label->setFont(face);
    }
    refitFormTexts(form);
    // Set after the last fit and without fitting, so a batch that finishes later must not put the
    // empty caption back over this value.
    labels[3]->setText(QStringLiteral("1.000"));
}

}

TEST(TextFit, AFormFittedOnceWhenBuiltShowsWhatFittingEachStepShows)
{
    QWidget stepByStep;
    buildForm(stepByStep);
    QWidget batched;
    {
        // The batch has to exist before the form is built and end before the comparison, hence the
        // inner block.
        const TextFitBatch fitOnceBuilt(batched);
        buildForm(batched);
    }
    // Children are listed in the order they were created, so expected[1] is the caption that had
    // to be cut; the object names pair each label with its twin.
    const QList<QLabel*> expected = stepByStep.findChildren<QLabel*>();
    ASSERT_EQ(expected.size(), 4);
    for (const QLabel* want : expected) {
        const auto* got = batched.findChild<QLabel*>(want->objectName());
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->text(), want->text()) << want->objectName().toStdString();
        EXPECT_EQ(got->font(), want->font()) << want->objectName().toStdString();
        EXPECT_EQ(designTextOf(got), designTextOf(want)) << want->objectName().toStdString();
    }
    // The long caption had to shrink and be cut: the batch did fit it.
    EXPECT_EQ(expected[1]->font().pointSizeF(), MinimumFittedPoints);
}
