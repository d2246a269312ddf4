/*
 * Walks a form's widget tree depth first and turns what it shows into lines of text. Each widget's
 * path extends its parent's, and the lines gather in one list passed down by reference, so a
 * parent's line comes before its children's. The form itself gets no line, only the root of the
 * paths.
 */
#include "support/shown_values.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableWidget>
#include <QWidget>

namespace {

QString valueOf(const QWidget& w)
{
    if (const auto* label = qobject_cast<const QLabel*>(&w))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&w))
        return button->text() + (button->isCheckable() ? (button->isChecked() ? QStringLiteral(" [x]") : QStringLiteral(" [ ]")) : QString());
    if (const auto* edit = qobject_cast<const QLineEdit*>(&w))
        return edit->text();
    // The index counts from 0 and is -1 with nothing selected: the second of three entries "Low"
    // gives "Low #1/3".
    if (const auto* combo = qobject_cast<const QComboBox*>(&w))
        return combo->currentText() + QStringLiteral(" #%1/%2").arg(combo->currentIndex()).arg(combo->count());
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(&w))
        return spin->text();
    if (const auto* slider = qobject_cast<const QAbstractSlider*>(&w))
        return QStringLiteral("%1 in %2..%3").arg(slider->value()).arg(slider->minimum()).arg(slider->maximum());
    if (const auto* bar = qobject_cast<const QProgressBar*>(&w))
        return QStringLiteral("%1 in %2..%3").arg(bar->value()).arg(bar->minimum()).arg(bar->maximum());
    if (const auto* group = qobject_cast<const QGroupBox*>(&w))
        return group->title();
    return {};
}

void tableCells(const QTableWidget& table, const QString& path, QStringList& lines)
{
    for (int r = 0; r < table.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < table.columnCount(); ++c) {
            // A cell without an item still adds an empty string, so later cells keep their column:
            // "a", none, "c" gives "a||c".
            const QTableWidgetItem* item = table.item(r, c);
            row << (item ? item->text() : QString());
        }
        lines << QStringLiteral("%1 row %2: %3").arg(path).arg(r).arg(row.join(u'|'));
    }
}

void record(const QWidget& parent, const QString& path, QStringList& lines)
{
    int place = 0;
    for (const QObject* child : parent.children()) {
        const auto* w = qobject_cast<const QWidget*>(child);
        if (!w || w->isWindow())
            continue;
        // The place is counted before the visibility check, so hiding a sibling does not renumber
        // those after it.
        const QString name = QStringLiteral("%1/%2#%3")
                                 .arg(path, w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                                      : w->objectName())
                                 .arg(place++);
        // Skips the whole subtree; as visibility depends on the ancestors too, a form not yet
        // shown gives no lines.
        if (!w->isVisible())
            continue;
        const QString value = valueOf(*w);
        // A disabled widget is listed even without a value, so its "off" state shows.
        if (!value.isEmpty() || !w->isEnabled())
            lines << QStringLiteral("%1 %2 \"%3\"").arg(name, w->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"), value);
        if (const auto* table = qobject_cast<const QTableWidget*>(w))
            tableCells(*table, name, lines);
        record(*w, name, lines);
    }
}

} // namespace

QStringList shownValues(const QWidget& form)
{
    QStringList lines;
    record(form, form.objectName().isEmpty() ? QString::fromLatin1(form.metaObject()->className()) : form.objectName(),
           lines);
    return lines;
}
