#include "support/text_fit_checks.h"

#include "ui/controls/lv_button.h"
#include "ui/controls/text_fit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>

namespace {

// The child form of the main window (or the window) a control belongs to.
const QWidget* formOf(const QWidget* control)
{
    const QWidget* form = control;
    while (form->parentWidget() && !form->isWindow() && form->parentWidget()->objectName() != QLatin1String("MDIClient"))
        form = form->parentWidget();
    return form;
}

QString describe(const QWidget* control)
{
    return QStringLiteral("%1 \"%2\" in %3/%4").arg(control->metaObject()->className(), designTextOf(control),
                                                      formOf(control)->objectName(),
                                                      control->parentWidget() ? control->parentWidget()->objectName()
                                                                              : QString());
}

// What is wrong with a text in its box at its font: "" when it shows whole.
QString misfit(const QFont& font, const QString& shown, const QString& design, const QSize& room, bool wrapped)
{
    if (shown.isEmpty())
        return {};
    if (shown != design)
        return QStringLiteral("cut to \"%1\" at %2 pt in %3 x %4 px").arg(shown).arg(font.pointSizeF()).arg(room.width()).arg(room.height());
    const QFontMetricsF metrics(font);
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QStringList pieces = wrapped ? shown.split(spaces, Qt::SkipEmptyParts) : shown.split(u'\n');
    for (const QString& piece : pieces) {
        // Half a pixel is the text's anti-aliased edge, not a cut.
        if (metrics.horizontalAdvance(piece) > room.width() + 0.5)
            return QStringLiteral("\"%1\" is %2 px wide in %3 px").arg(piece).arg(metrics.horizontalAdvance(piece)).arg(room.width());
    }
    if (wrapped) {
        const double height = metrics.boundingRect(QRectF(0, 0, room.width(), 1e6), Qt::TextWordWrap, shown).height();
        if (height > room.height())
            return QStringLiteral("%1 px high in %2 px").arg(height).arg(room.height());
    }
    return {};
}

QString buttonText(const QString& text)
{
    return QString(text).replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1"));
}

// Where a label draws its text, in its window's frame.
QRect drawnTextRect(const QLabel* label)
{
    QRect room = label->contentsRect();
    room.setSize(textRoomOf(label));
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    const QRect text = QFontMetrics(label->font()).boundingRect(room, flags, label->text());
    return {label->mapTo(label->window(), text.topLeft()), text.size()};
}

// A container shows nothing of its children beyond its edges: a label's text
// or an option's circle there is cut.
QString cutByContainer(const QWidget* control)
{
    const QWidget* container = control->parentWidget();
    const QRect inside(QPoint(0, 0), container->size());
    if (const auto* label = qobject_cast<const QLabel*>(control); label && !label->text().isEmpty()) {
        const QRect text = drawnTextRect(label);
        const QRect inContainer(container->mapFrom(label->window(), text.topLeft()), text.size());
        // Wholly outside, the container hides it (a column a narrow window leaves out).
        if (!inside.adjusted(-1, -1, 1, 1).contains(inContainer) && inside.intersects(inContainer))
            return QStringLiteral("text runs out of its container at %1,%2 %3x%4 in %5x%6")
                .arg(inContainer.x()).arg(inContainer.y()).arg(inContainer.width()).arg(inContainer.height())
                .arg(inside.width()).arg(inside.height());
    }
    if ((qobject_cast<const QRadioButton*>(control) || qobject_cast<const QCheckBox*>(control)) && control->x() < 0)
        return QStringLiteral("starts left of its container");
    // A button partly past its frame shows a cut face: one a person may miss.
    if (qobject_cast<const QAbstractButton*>(control) && !inside.contains(control->geometry())
        && inside.intersects(control->geometry()))
        return QStringLiteral("button runs out of its container (%1,%2 %3x%4 in %5x%6)")
            .arg(control->x()).arg(control->y()).arg(control->width()).arg(control->height())
            .arg(inside.width()).arg(inside.height());
    return {};
}

} // namespace

QStringList misfitTexts(QWidget& root)
{
    QStringList found;
    QList<QWidget*> controls = root.findChildren<QWidget*>();
    controls.prepend(&root);
    for (QWidget* w : controls) {
        if (!w->isVisible())
            continue;
        QString problem;
        if (const auto* button = qobject_cast<const LvButton*>(w)) {
            const FittedText caption = button->shownCaption();
            problem = misfit(caption.font, caption.text, button->text(), button->captionArea().size(), true);
        } else if (const auto* label = qobject_cast<const QLabel*>(w)) {
            if (label->textFormat() != Qt::RichText)
                problem = misfit(label->font(), label->text(), designTextOf(label), textRoomOf(label), label->wordWrap());
        } else if (const auto* other = qobject_cast<const QAbstractButton*>(w)) {
            problem = misfit(other->font(), buttonText(other->text()), buttonText(designTextOf(other)), textRoomOf(other),
                             false);
        }
        if (problem.isEmpty() && w != &root)
            problem = cutByContainer(w);
        if (!problem.isEmpty())
            found << describe(w) + QStringLiteral(": ") + problem;
    }
    return found;
}

QStringList overlappingTexts(QWidget& root)
{
    QList<const QLabel*> labels;
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty() && label->textFormat() != Qt::RichText)
            labels << label;
    }
    QStringList found;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        // A pixel of anti-aliasing at the edges is not an overlap.
        const QRect a = drawnTextRect(labels[i]).adjusted(1, 1, -1, -1);
        for (qsizetype j = i + 1; j < labels.size(); ++j) {
            // Forms lie over each other by design (a pop-up over its page).
            if (formOf(labels[i]) != formOf(labels[j]))
                continue;
            if (a.intersects(drawnTextRect(labels[j]).adjusted(1, 1, -1, -1)))
                found << describe(labels[i]) + QStringLiteral(" runs into ") + describe(labels[j]);
        }
        // A list box draws its text and its arrow over its whole box.
        for (const QComboBox* list : root.findChildren<QComboBox*>()) {
            if (!list->isVisible() || formOf(list) != formOf(labels[i]))
                continue;
            if (a.intersects(QRect(list->mapTo(list->window(), QPoint(0, 0)), list->size())))
                found << describe(labels[i]) + QStringLiteral(" runs into ") + describe(list);
        }
    }
    return found;
}
