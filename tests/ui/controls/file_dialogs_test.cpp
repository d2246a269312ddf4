/*
 * Drives the real open and save dialogs to check the file name they give back, the replace
 * question, and their place and column widths. The calls that ask for a file do not return until
 * the dialog closes, so a script of handlers is set up first; each handler acts on the dialog its
 * predicate recognises. Results leave the handlers through captured locals, which the test reads
 * after the call returns. Scratch folders supply the files that the dialogs list or would replace.
 */
#include "ui/controls/file_dialogs.h"

#include "support/dialog_script.h"
#include "support/scratch_folder.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// One save: the files before it, what is typed, and the name and question expected from it.
struct Typed {
    const char* name;
    QString filter;
    ReplaceQuestion question;
    QString earlier; // a file there before, "" for none
    QString typed;
    QString written;
    bool asked;
};

// The name the dialog gives back for a name typed and Enter, and the replace
// question it asked on the way ("" for none), answered Yes.
struct Answer {
    QString chosen;
    QString question;
};

Answer typeIntoSaveDialog(QWidget* window, const QString& folder, const Typed& t)
{
    Answer answer;
    // The script must exist before the dialog opens, as the call below blocks until it closes. The
    // second handler has work only when a replace question appears.
    DialogScript script({
        {isFileDialog, [&](QWidget* dialog) { typeName(dialog, t.typed); }},
        {isMessageBox,
         [&](QWidget* top) {
             auto* box = static_cast<QMessageBox*>(top);
             answer.question = box->text();
             // Yes lets the save dialog finish with the typed name; No would keep it open.
             QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
         }},
    });
    answer.chosen = AskFileToSave(window, folder, t.filter, t.question);
    return answer;
}

} // namespace

// The suffix of the first filter goes on a name typed without one, before
// the dialog asks about replacing a file: the question names the file that
// is written, and the page's own filter lists it afterwards.
TEST(FileDialogs, ANameTypedWithoutASuffixTakesTheFirstFiltersBeforeTheReplaceQuestion)
{
    const QString configs = QStringLiteral("Config Files  (*.cmx);;All Files  (*.*)");
    const QString mods = QStringLiteral("Mod Files (*.txt)");
    // A search save never asks, even over an existing file. In the export over x.txt the typed "x"
    // matches no file by itself, so the question appears only if the suffix is added first. In the
    // last case "x.log" keeps its suffix, and the earlier "x" is another file, so nothing is
    // asked.
    const Typed cases[] {
        {"a search save, no question", configs, ReplaceQuestion::NotAsked, QString(), "mycfg", "mycfg.cmx", false},
        {"a search save over an earlier file", configs, ReplaceQuestion::NotAsked, "mycfg.cmx", "mycfg", "mycfg.cmx",
         false},
        {"an export", mods, ReplaceQuestion::Asked, QString(), "x", "x.txt", false},
        {"an export over an earlier one", mods, ReplaceQuestion::Asked, "x.txt", "x", "x.txt", true},
        {"a name with its own suffix", mods, ReplaceQuestion::Asked, "x", "x.log", "x.log", false},
    };
    QWidget window;
    window.resize(500, 400);
    window.show();
    for (const Typed& t : cases) {
        SCOPED_TRACE(t.name);
        // A new folder for each case keeps one case's earlier file from raising a question in the
        // next.
        ScratchFolder folder;
        if (!t.earlier.isEmpty())
            folder.writeBytes(t.earlier, "earlier\r\n");
        const Answer answer = typeIntoSaveDialog(&window, folder.path(), t);
        EXPECT_EQ(QFileInfo(answer.chosen).fileName(), t.written);
        if (t.asked)
            EXPECT_TRUE(answer.question.contains(t.written)) << answer.question.toStdString();
        else
            EXPECT_TRUE(answer.question.isEmpty()) << answer.question.toStdString();
    }
}

// Only the first filter counts: "*.*" gives no suffix although a "*.txt" filter follows. Of
// several patterns in it the first wins, so "*.tun *.cmx" gives "tun".
TEST(FileDialogs, TheFirstFiltersSuffixIsItsFirstPatternNamingOne)
{
    EXPECT_EQ(firstFilterSuffix(QStringLiteral("Config Files  (*.cmx);;All Files  (*.*)")), "cmx");
    EXPECT_EQ(firstFilterSuffix(QStringLiteral("Map Files (*.tun *.cmx)")), "tun");
    EXPECT_EQ(firstFilterSuffix(QStringLiteral("All Files  (*.*);;Text Files  (*.txt)")), "");
    EXPECT_EQ(firstFilterSuffix(QStringLiteral("Anything (*)")), "");
}

namespace {

// Where a cell's text is cut: "row r, column c: text" for each.
QStringList cutCells(QTreeView& view)
{
    QStringList cut;
    const QAbstractItemModel* model = view.model();
    // The model holds more of the file system than the view shows; rows are counted under the
    // folder on display.
    const QModelIndex root = view.rootIndex();
    QHeaderView* header = view.header();
    const QFontMetrics metrics(view.font());
    // The style's focus margin and one more pixel, on both sides of the text.
    const int margins = 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
    for (int row = 0; row < model->rowCount(root); ++row) {
        for (int column = 0; column < header->count(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            const QModelIndex cell = model->index(row, column, root);
            const QString text = cell.data().toString();
            int needed = metrics.horizontalAdvance(text) + margins;
            // The name column also draws the file's icon, with margins of its own.
            if (column == 0)
                needed += view.iconSize().width() + margins;
            const int left = header->sectionViewportPosition(column);
            const int right = left + header->sectionSize(column);
            // A column wide enough for its text still counts as cut when it begins left of the
            // view or ends beyond its right edge.
            if (header->sectionSize(column) < needed || left < 0 || right > view.viewport()->width())
                cut.append(QStringLiteral("row %1, column %2: %3").arg(row).arg(column).arg(text));
        }
    }
    return cut;
}

} // namespace

// Every file dialog, open or save, comes up over the window it belongs to,
// wide enough that its name, size, type and date columns show them whole.
TEST(FileDialogs, OpenOverTheirWindowWithTheirColumnsWhole)
{
    ScratchFolder folder;
    // The long name and the sizes in the thousands of bytes make the columns need real room. With
    // the folder below, three entries are listed.
    folder.writeBytes(QStringLiteral("a trace of the 25th of December.vfl"), QByteArray(27000, 'x'));
    folder.writeBytes(QStringLiteral("ACME_Road_4_77.cmx"), QByteArray(1500, 'x'));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("older traces")));
    QWidget window;
    window.setGeometry(150, 100, 500, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const struct {
        const char* name;
        std::function<void()> open;
    } dialogs[] {
        {"open", [&] { AskFileToOpen(&window, folder.path(), QStringLiteral("All Files  (*.*)")); }},
        {"save", [&] { AskFileToSave(&window, folder.path(), QStringLiteral("All Files  (*.*)")); }},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.name);
        QRect placed;
        // Starts as a failure, so a dialog that never appears cannot pass for one with nothing
        // cut.
        QStringList cut {QStringLiteral("no dialog")};
        DialogScript script({
            {isFileDialog,
             [&](QWidget* dialog) {
                 auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
                 ASSERT_NE(view, nullptr);
                 // The folder is read in the background, so the rows arrive after the dialog
                 // shows; measuring an empty list would find nothing cut.
                 const bool listed = QTest::qWaitFor(
                     [&] { return view->model()->rowCount(view->rootIndex()) == 3; }, 10000);
                 // Lets pending layout and resize events run before the geometry and columns are
                 // measured.
                 QApplication::processEvents();
                 placed = dialog->frameGeometry();
                 cut = listed ? cutCells(*view) : QStringList {QStringLiteral("not listed")};
                 // Closing the dialog is what lets the blocking call in d.open() return.
                 static_cast<QFileDialog*>(dialog)->reject();
             }},
        });
        d.open();
        ASSERT_TRUE(script.done());
        // The horizontal and vertical offsets of the two centres, added together, may reach 4
        // pixels, which leaves room for rounding.
        EXPECT_LE((placed.center() - window.frameGeometry().center()).manhattanLength(), 4)
            << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
    }
}
