/*
 * Turns a widget tree into text by walking it once from the top. formRecord writes the form's own
 * line, then recordChildren goes down level by level: childControls picks a parent's children,
 * siblingNames names them, and line joins path, class, place, font, state and caption. The widgets
 * are only read, and the list of lines passed down the recursion is the one thing that grows.
 */
#include "support/form_record.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace {

// Longer texts keep their start and a checksum of the whole, so lines stay short.
constexpr qsizetype ShownTextLength = 48;

QString quoted(const QString& text)
{
    QString escaped = text;
    // Backslashes go first, or those added for quotes and line breaks would be doubled. An
    // unescaped line break would split one widget's record over two lines.
    escaped.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\"")).replace(u'\n', QLatin1String("\\n"))
        .replace(u'\r', QLatin1String("\\r")).replace(u'\t', QLatin1String("\\t"));
    // The limit counts escaped characters: 47 letters and a line break make 49, so that text is
    // shortened.
    if (escaped.size() <= ShownTextLength)
        return u'"' + escaped + u'"';
    // Taken over the unescaped whole, so a change beyond the cut still alters the line.
    const quint16 sum = qChecksum(text.toUtf8());
    return u'"' + escaped.left(ShownTextLength) + QStringLiteral("...\"~%1").arg(sum, 4, 16, QLatin1Char('0'));
}

// What a control shows as its caption or content, with its item count for a list.
QString shownText(const QWidget& w)
{
    if (const auto* label = qobject_cast<const QLabel*>(&w))
        return quoted(label->text());
    if (const auto* button = qobject_cast<const QAbstractButton*>(&w))
        return quoted(button->text());
    if (const auto* edit = qobject_cast<const QLineEdit*>(&w))
        return quoted(edit->text());
    if (const auto* combo = qobject_cast<const QComboBox*>(&w))
        return quoted(combo->currentText()) + QStringLiteral(" items=%1").arg(combo->count());
    if (const auto* group = qobject_cast<const QGroupBox*>(&w))
        return quoted(group->title());
    // Empty means a control without a caption; a label with no text gives a pair of quotes
    // instead, and line still writes it.
    return {};
}

QString fontOf(const QWidget& w)
{
    const QFont font = w.font();
    // The size reads -1 for a font set in pixels.
    return QStringLiteral("\"%1\",%2,%3").arg(font.family()).arg(font.pointSizeF()).arg(int(font.weight()));
}

QString rectText(const QRect& r)
{
    return QStringLiteral("%1,%2,%3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString line(const QString& path, const QWidget& w, const QRect& place, bool shown)
{
    QString text = QStringLiteral("%1 %2 %3 %4 %5 %6").arg(path, QString::fromLatin1(w.metaObject()->className()),
                                                           rectText(place), fontOf(w),
                                                           shown ? QStringLiteral("shown") : QStringLiteral("hidden"),
                                                           w.isEnabled() ? QStringLiteral("on") : QStringLiteral("off"));
    if (const QString caption = shownText(w); !caption.isEmpty())
        text += u' ' + caption;
    if (!w.toolTip().isEmpty())
        text += QStringLiteral(" tip=") + quoted(w.toolTip());
    return text;
}

QList<const QWidget*> childControls(const QWidget& parent)
{
    QList<const QWidget*> controls;
    // Qt reorders this list when a widget is raised or lowered, which moves its line and can
    // change its number.
    for (const QObject* child : parent.children()) {
        const auto* w = qobject_cast<const QWidget*>(child);
        if (w && !w->isWindow())
            controls << w;
    }
    return controls;
}

// Each child's name in its parent: its object name, or its class and its place
// among the unnamed siblings of that class; a name siblings share gets its place too.
QStringList siblingNames(const QList<const QWidget*>& siblings)
{
    // Counted before naming, so the first of two widgets called "a" is already a#0 and the second
    // a#1.
    QHash<QString, int> uses;
    for (const QWidget* w : siblings) {
        if (!w->objectName().isEmpty())
            ++uses[w->objectName()];
    }
    QHash<QString, int> seen;
    QStringList names;
    for (const QWidget* w : siblings) {
        const bool named = !w->objectName().isEmpty();
        const QString base = named ? w->objectName() : QString::fromLatin1(w->metaObject()->className());
        // The prefix keeps an object named QLabel from using up a number of the unnamed QLabels.
        const QString key = (named ? QStringLiteral("n:") : QStringLiteral("c:")) + base;
        const int place = seen[key]++;
        names << ((named && uses[base] == 1) ? base : QStringLiteral("%1#%2").arg(base).arg(place));
    }
    return names;
}

void recordChildren(const QWidget& form, const QWidget& parent, const QString& path, QStringList& lines)
{
    const QList<const QWidget*> children = childControls(parent);
    const QStringList names = siblingNames(children);
    for (qsizetype i = 0; i < children.size(); ++i) {
        const QWidget& w = *children[i];
        const QString childPath = path.isEmpty() ? names[i] : path + u'/' + names[i];
        // Places are relative to the form: a label at 10,5 in a frame at 20,30 reads 30,35.
        // Visibility is relative too, so a hidden form's controls can still read as shown.
        lines << line(childPath, w, QRect(w.mapTo(&form, QPoint(0, 0)), w.size()), w.isVisibleTo(&form));
        recordChildren(form, w, childPath, lines);
    }
}

} // namespace

QString formNameOf(const QWidget& form)
{
    return form.objectName().isEmpty() ? QString::fromLatin1(form.metaObject()->className()) : form.objectName();
}

QStringList formRecord(const QWidget& form)
{
    QStringList lines {line(formNameOf(form), form, form.geometry(), form.isVisible())};
    recordChildren(form, form, {}, lines);
    return lines;
}
