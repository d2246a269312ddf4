#include "ui/controls/file_dialogs.h"

#include <QDateTime>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QRegularExpression>
#include <QScreen>
#include <QTreeView>

#include <algorithm>

namespace {

// Room for a name of this many average characters in the name column.
constexpr int NameColumnCharacters = 36;
// The sizes, types and dates the columns show at their widest.
const QString WidestSize = QStringLiteral("1023.9 KiB");
const QString WidestType = QStringLiteral("Unknown File Type");

int widestDateWidth(const QFontMetrics& metrics)
{
    const QDateTime late(QDate(2028, 12, 28), QTime(23, 58));
    return metrics.horizontalAdvance(QLocale().toString(late, QLocale::ShortFormat));
}

// The detail view's columns take the width of their texts; the name column
// takes the rest.
void fitColumns(QFileDialog& dialog)
{
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view)
        return;
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

int widthForColumns(const QFileDialog& dialog)
{
    const QFontMetrics metrics(dialog.font());
    const int columns = metrics.averageCharWidth() * NameColumnCharacters + metrics.horizontalAdvance(WidestSize)
        + metrics.horizontalAdvance(WidestType) + widestDateWidth(metrics);
    // Each cell's margins, the side bar of places and the dialog's rims.
    const int around = 8 * metrics.averageCharWidth() + 24 * metrics.averageCharWidth();
    return columns + around;
}

void placeOverWindow(QFileDialog& dialog, QWidget* parent)
{
    QWidget* window = parent ? parent->window() : nullptr;
    QScreen* screen = window ? window->screen() : dialog.screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize wanted(std::max(widthForColumns(dialog), dialog.sizeHint().width()),
                       std::max(dialog.sizeHint().height(), available.height() / 2));
    const QSize size = wanted.boundedTo(available.size());
    dialog.resize(size);
    const QRect over = window ? window->frameGeometry() : available;
    QRect placed(QPoint(), size);
    placed.moveCenter(over.center());
    // Whole on the screen, even over a window that is partly off it.
    placed.moveLeft(std::clamp(placed.left(), available.left(), available.right() + 1 - size.width()));
    placed.moveTop(std::clamp(placed.top(), available.top(), available.bottom() + 1 - size.height()));
    dialog.move(placed.topLeft());
}

QString askFile(QFileDialog& dialog, QWidget* parent)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    fitColumns(dialog);
    placeOverWindow(dialog, parent);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString firstFilterSuffix(const QString& filter)
{
    static const QRegularExpression firstPattern(QStringLiteral("^[^;]*?\\(\\s*\\*\\.([^*?;\\s)]+)[\\s)]"));
    const QRegularExpressionMatch m = firstPattern.match(filter);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString AskFileToOpen(QWidget* parent, const QString& folder, const QString& filter)
{
    QFileDialog dialog(parent, QString(), folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return askFile(dialog, parent);
}

QString AskFileToSave(QWidget* parent, const QString& folder, const QString& filter, ReplaceQuestion question,
                      const QString& defaultSuffix)
{
    QFileDialog dialog(parent, QString(), folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, question == ReplaceQuestion::NotAsked);
    // Qt adds it to the name before it asks about replacing a file.
    const QString suffix = defaultSuffix.isEmpty() ? firstFilterSuffix(filter) : defaultSuffix;
    if (!suffix.isEmpty())
        dialog.setDefaultSuffix(suffix);
    return askFile(dialog, parent);
}
