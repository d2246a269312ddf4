/*
 * Shows the installer log in a small dialog of its own and lets a user with enough access erase
 * one record or all of them. The constructor builds the cells, loads the texts and then draws the
 * records. The record type texts must be loaded before the first drawing, which uses them. Each
 * drawing also notes which log slot stands in which row, and the erase buttons go by that note.
 * The main window is enabled again both on closing and on destruction.
 */
#include "ui/diagnosis/frm_archiviodatiinstallatore.h"

#include "lang/cls_lingue.h"
#include "program/program_state.h"
#include "ui/controls/text_fit.h"
#include "ui/startup/form_helpers.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWindow>

namespace {

constexpr TwipsSize DesignSize {7335, 4590};
const QColor Background(199, 213, 250);
constexpr quint32 RowColour = 0xFAD5C7; // &H00BBGGRR of 199, 213, 250
const QString DesignFace = QStringLiteral("Comic Sans MS");

using F = FrmArchivioDatiInstallatore;
using Row = DesignRow<F>;

Row cell(const DesignSlot<F, QLabel>& slot, double left, double top, double width, unsigned flags = 0)
{
    using namespace DesignFlags;
    return label(slot, {left, top, width, 375}, 9.75, Bold | Centre | FixedFont | flags).inFace(DesignFace);
}

Row eraseButton(const DesignSlot<F, LvButton>& slot, double top)
{
    using namespace DesignFlags;
    return button(slot, {6660, top, 375, 375}, LvButton::Mode::Command, 0, 9.75)
        .inFace(DesignFace)
        .flagged(Bold | FixedFont)
        .showing(QStringLiteral("X"));
}

} // namespace

FrmArchivioDatiInstallatore::FrmArchivioDatiInstallatore(ProgramState& state, QWidget* mainWindow)
    : DesignForm(DesignSize), state_(state), mainWindow_(mainWindow)
{
    // CustomizeWindowHint switches off the default title bar buttons, so only the hints listed
    // here apply: a title and a close button, at a fixed size.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::CustomizeWindowHint);
    setObjectName(QStringLiteral("FrmArchivioDatiInstallatore"));
    // The dialog has no parent to delete it, so it deletes itself once closed. Callers must not
    // keep a plain pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setBackground(Background);
    setFixedSize(size());
    if (mainWindow) {
        setWindowIcon(mainWindow->windowIcon());
        // Called for its side effect: it creates the native window, and until then windowHandle()
        // returns null and the next step would fail.
        winId();
        if (mainWindow->windowHandle())
            windowHandle()->setTransientParent(mainWindow->windowHandle());
    }
    buildDesign(*this, designLayout(), designTable());
    finishCells();

    // Load.
    SetTopmost(*this, -1);
    LoadViewerTexts();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Registered before the first drawing but after the cells exist, since AggiornaInfo writes to
    // them without a test.
    slot_.hold(state_.forms.FrmArchivioDatiInstallatore, this);
    AggiornaInfo();
}

FrmArchivioDatiInstallatore::~FrmArchivioDatiInstallatore()
{
    // Whatever closed the viewer, the main window is usable again.
    if (mainWindow_)
        mainWindow_->setEnabled(true);
}

// The titles, then each record's row with its erase button.
QList<Row> FrmArchivioDatiInstallatore::designTable()
{
    using namespace DesignFlags;
    constexpr double TitleLefts[5] {300, 900, 2640, 3960, 5280};
    constexpr double TitleWidths[5] {555, 1695, 1275, 1275, 1335};
    QList<Row> rows;
    rows << shape(unnamed<F, DashboardShape>(), {120, 120, 7095, 4335}, DashboardShape::Kind::RoundedRectangle,
                  Background, Qt::black, 2);
    for (int i = 0; i < 5; ++i)
        rows << cell(slot(&F::titles, i, "titles"), TitleLefts[i], 420, TitleWidths[i]);
    rows << eraseButton(slot(&F::cmd_erase_all, "cmd_erase_all"), 420).onClick(&F::cmd_erase_all_Click);
    for (int i = 0; i < InstallerLogSlots; ++i) {
        // Rows are 420 apart and 375 high, which leaves a gap of 45. The eighth starts at 840 +
        // 2940 = 3780 and ends at 4155, inside the frame that ends at 4455.
        const double top = 840 + 420 * i;
        rows << cell(slot(&F::lab_id, i, "lab_id"), 300, top, 555, Boxed)
             << cell(slot(&F::lab_pccode, i, "lab_pccode"), 900, top, 1695, Boxed)
             << cell(slot(&F::lab_data, i, "lab_data"), 2640, top, 1395, Boxed)
             << cell(slot(&F::lab_time, i, "lab_time"), 4080, top, 1155, Boxed)
             << cell(slot(&F::lab_tipo, i, "lab_tipo"), 5280, top, 1335, Boxed)
             << eraseButton(slot(&F::cmd_erase, i, "cmd_erase"), top).onClick([i](F& f) { f.cmd_erase_Click(i); });
    }
    return rows;
}

// The cells show what the ECU's log holds, never markup; the records' cells
// are filled boxes.
void FrmArchivioDatiInstallatore::finishCells()
{
    for (QLabel* title : titles)
        title->setTextFormat(Qt::PlainText);
    for (const auto* column : {&lab_id, &lab_pccode, &lab_data, &lab_time, &lab_tipo}) {
        for (QLabel* cell : *column) {
            cell->setTextFormat(Qt::PlainText);
            // A label does not paint its Window colour unless this is set, so the palette change
            // below would otherwise have no effect on the background.
            cell->setAutoFillBackground(true);
            QPalette pal = cell->palette();
            pal.setColor(QPalette::Window, Background);
            pal.setColor(QPalette::WindowText, Qt::black);
            cell->setPalette(pal);
        }
    }
    for (LvButton* erase : cmd_erase)
        erase->setBackColor(RowColour);
}

void FrmArchivioDatiInstallatore::LoadViewerTexts()
{
    const ClsLingue& d = state_.language.LanguageDictionary;
    // The texts follow the marker entry: 1 to 4 are the record types, 5 to 9 the column titles and
    // 10 the window title. If the marker is missing its index is negative, and each text becomes
    // empty instead of being read from a wrong entry.
    const int marker = d.findEntry(QStringLiteral("[FrmDatiInst]"));
    const auto text = [&](int offset) { return marker < 0 ? QString() : d.currentText(marker + offset); };
    typeTexts_ = {text(1), text(2), text(3), text(4)};
    for (int i = 0; i < 5; ++i)
        setFittedText(titles[i], text(5 + i));
    setWindowTitle(text(10));
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

void FrmArchivioDatiInstallatore::AggiornaInfo()
{
    const bool erase = installerLogEraseVisible(state_.shell.AccessLevel);
    cmd_erase_all->setVisible(erase);
    for (LvButton* b : cmd_erase)
        b->setVisible(erase);
    const auto rows = installerLogRows(state_.installerLog, typeTexts_);
    for (int j = 0; j < InstallerLogSlots; ++j) {
        // Rows are shown in a different order from the log's slots, so the slot of each row is
        // kept for the erase buttons.
        rowSlots_[j] = rows[j].slot;
        setFittedText(lab_id[j], rows[j].id);
        setFittedText(lab_pccode[j], rows[j].pcCode);
        setFittedText(lab_data[j], rows[j].date);
        setFittedText(lab_time[j], rows[j].time);
        setFittedText(lab_tipo[j], rows[j].type);
    }
    // Noted after the rows are filled; the erase clicks pass shownFrom() on with their request.
    drawnFrom(state_.link.Connected);
}

void FrmArchivioDatiInstallatore::cmd_erase_Click(int row)
{
    // Goes through rowSlots_, because the row number itself would erase another record whenever
    // the order differs. A row outside the table is ignored.
    if (row >= 0 && row < InstallerLogSlots)
        eraseInstallerLogSlot(state_, rowSlots_[row], shownFrom());
}

// Slot -1 stands for the whole log.
void FrmArchivioDatiInstallatore::cmd_erase_all_Click() { eraseInstallerLogSlot(state_, -1, shownFrom()); }

void FrmArchivioDatiInstallatore::closeEvent(QCloseEvent* event)
{
    // Done here and not left to the destructor, because deletion on close is deferred. If the main
    // window were still disabled while the dialog disappears, Windows could activate some other
    // program instead. The pointer turns null if the main window is gone.
    if (mainWindow_)
        mainWindow_->setEnabled(true);
    QWidget::closeEvent(event);
}
