/*
 * Edits the two map axes held in the program state, through a typed grid, key point boxes, stored
 * axes or autoscaling. The constructor builds and fills the controls, then keeps copies of both
 * axes, because box choices and presets write to the state at once. The ways to confirm end in
 * accept_(), which hands the grid to AcceptAxes() and closes only if that posted. cancel() and
 * closeEvent() put the copies back unless done_ is set. fillingCombos_ keeps changes made by the
 * code itself from being taken for the user's choices.
 */
#include "ui/map/frm_changeaxis.h"

#include "config/config_sections.h"
#include "link/fuel_map.h"
#include "link/map_data.h"
#include "base/file_helpers.h"
#include "program/program_state.h"
#include "ui/controls/lazy_drop_down_combo.h"
#include "ui/controls/text_fit.h"
#include "ui/controls/twips_geometry.h"
#include "ui/startup/form_helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

namespace {

constexpr RgbColor Green {0, 255, 0};
constexpr RgbColor ButtonFace {240, 240, 240};
constexpr int SpareRow = 24;
constexpr int GridColumnWidth = 100;
constexpr int GridRowHeight = 20;
constexpr int MinimumKeyWidth = 110;
constexpr int MinimumCheckHeight = 24;
// Design places, twips.
constexpr double Margin = 225;
constexpr double KeyHeight = 540;
constexpr double TallKeyHeight = 810;
constexpr double GridWidth = 3300;  // two columns and the room of a scroll bar
constexpr double GridHeight = 7560; // 25 rows
constexpr double BoxWidth = 1500;
constexpr double BoxStep = 1650; // from the speed boxes to the time boxes
constexpr double ComboStep = 450;

// Bytes past the end read as 0, so a short or empty axis needs no check by the caller. The index
// itself must not be negative. The cast keeps values above 127 from turning negative.
quint8 byteAt(const QByteArray& bytes, int i) { return i < bytes.size() ? static_cast<quint8>(bytes[i]) : 0; }

QString programTitle(const ProgramState& state) { return state.edition.windowTitle + state.edition.versionText; }

double twipsOf(int pixels) { return pixelSizeToTwips({pixels, 0}).width; }

// Where the grid and the boxes start, right of the key column.
double gridLeft(double keyWidth) { return Margin + keyWidth + Margin; }

// Without the grid the boxes move into its place. With a key column of 1650 twips the grid starts
// at 225 + 1650 + 225 = 2100, and the boxes start at 2100 + 3300 + 450 = 5850, or at 2100 if there
// is no grid.
double combosLeft(double keyWidth, const AxisDialogVisibility& shown)
{
    return shown.grid ? gridLeft(keyWidth) + GridWidth + 2 * Margin : gridLeft(keyWidth);
}

} // namespace

FrmChangeAxis::FrmChangeAxis(ProgramState& state, QWidget* parent)
    : QDialog(parent), state_(state),
      shown_(axisDialogVisibility(state.shell.AccessLevel, byteAt(state.map.MapDescriptor, MapDescriptorFlagsByte)))
{
    setModal(true);
    if (parent)
        setWindowIcon(parent->window()->windowIcon());
    {
        // Each text is fitted once, in the key column its final width.
        const TextFitBatch fitOnce(*this);
        // The order matters: the controls are built at the minimum column width, finishControls()
        // makes the grid_ that CaricaLingua() writes its headers to, and CaricaLingua() ends by
        // measuring the loaded texts and placing everything again.
        captions_ = buildDesign(*this, layout_, designTable({MinimumKeyWidth, MinimumCheckHeight}, shown_));
        finishControls();
        RiempiLeCombo();
        CaricaLingua();
    }
    InizializzaDati(*grid_, state_.map.RpmAxis, state_.map.InjTimeAxis);
    drawnFrom(state_.link.Connected);
    // Index 23 is the last of the 24 speed points, shown in grid row 24.
    ChkTopRpm8064->setChecked(byteAt(state_.map.RpmAxis, 23) == TopRpmPoint);
    CaricaComboAssi();
    presets_[0] = ReadInjTimePreset(state_.startup.config.ConfigLines, QStringLiteral("[TInjStandard]"));
    presets_[1] = ReadInjTimePreset(state_.startup.config.ConfigLines, QStringLiteral("[TInjRestricted]"));
    // A preset that could not be read leaves its button disabled; CmdReducto_Click() checks for it
    // once more.
    CmdReducto[0]->setEnabled(presets_[0].has_value());
    CmdReducto[1]->setEnabled(presets_[1].has_value());
    CmdDefault->setEnabled(FileExists(defaultAxesConfigPath(state_)));
    // Copies for cancel() and closeEvent() to put back; accept_() also passes them to
    // AcceptAxes(). They have to be taken before the user can change anything, as chooseKey()
    // overwrites the axes in the state.
    oldRpmAxis_ = state_.map.RpmAxis;
    oldInjTimeAxis_ = state_.map.InjTimeAxis;
}

// Out of line, where the grid adapter is a complete type.
FrmChangeAxis::~FrmChangeAxis() = default;

namespace {

using F = FrmChangeAxis;
using Row = DesignRow<F>;

// Counts like text(): number 3 is the entry 4 places after the section's heading.
constexpr DesignText axesText(int k) { return {"[Frm_Assi]", k + 1}; }

Row key(const DesignSlot<F, QPushButton>& slot, double top, double height, double width, int text,
        std::function<void(F&)> click)
{
    return control<QPushButton>(slot, {Margin, top, width, height})
        .captionFrom(axesText(text))
        .onClick(std::move(click));
}

// A hidden control is still built, so code such as accept_() can read the top point box without
// asking whether it is shown.
unsigned hiddenUnless(bool shown) { return shown ? 0 : DesignFlags::Hidden; }

} // namespace

QList<Row> FrmChangeAxis::designTable(const KeyColumn& column, const AxisDialogVisibility& shown)
{
    const double width = twipsOf(column.width);
    const double checkHeight = twipsOf(column.checkHeight);
    // The extra margin sets the preset keys apart: 225 + 3 * 765 + 225 = 2745. The check box then
    // starts at 2745 + 2 * 1035 = 4815, and with a box 360 twips high the autoscale keys start at
    // 5400. dialogSize() adds up the same heights, so a change here needs one there.
    const double reductoTop = Margin + 3 * (KeyHeight + Margin) + Margin;
    const double checkTop = reductoTop + 2 * (TallKeyHeight + Margin);
    const double autoscaleTop = checkTop + checkHeight + Margin;
    const double boxesLeft = combosLeft(width, shown);
    QList<Row> rows {
        control<QTableWidget>(slot(&F::MSFGAssi, "MSFGAssi"), {gridLeft(width), Margin, GridWidth + 60, GridHeight})
            .flagged(hiddenUnless(shown.grid)),
        key(slot(&F::CmdOk, "CmdOk"), Margin, KeyHeight, width, 3, [](F& form) { form.accept_(); }),
        key(slot(&F::CmdDefault, "CmdDefault"), Margin + KeyHeight + Margin, KeyHeight, width, 4,
            [](F& form) { form.CmdDefault_Click(); }),
        key(slot(&F::CmdAnnulla, "CmdAnnulla"), Margin + 2 * (KeyHeight + Margin), KeyHeight, width, 5,
            [](F& form) { form.cancel(); }),
        key(slot(&F::CmdReducto, 0, "CmdReducto"), reductoTop, TallKeyHeight, width, 14,
            [](F& form) { form.CmdReducto_Click(0); }),
        key(slot(&F::CmdReducto, 1, "CmdReducto"), reductoTop + TallKeyHeight + Margin, TallKeyHeight, width, 15,
            [](F& form) { form.CmdReducto_Click(1); }),
        key(slot(&F::CmdAutoscaleY, "CmdAutoscaleY"), autoscaleTop, TallKeyHeight, width, 7,
            [](F& form) { form.autoscale(AxisInjTimeColumn); })
            .flagged(hiddenUnless(shown.grid)),
        key(slot(&F::CmdAutoscaleX, "CmdAutoscaleX"), autoscaleTop + TallKeyHeight + 60, TallKeyHeight, width, 8,
            [](F& form) { form.autoscale(AxisRpmColumn); })
            .flagged(hiddenUnless(shown.grid)),
        check(slot(&F::ChkTopRpm8064, "ChkTopRpm8064"), {Margin, checkTop, width, checkHeight})
            .captionFrom(axesText(6))
            .flagged(hiddenUnless(shown.topPointBox)),
        label(slot(&F::lblrpm, "lblrpm"), {boxesLeft, Margin, BoxWidth, 300}, 0.0)
            .captionFrom(axesText(1))
            .flagged(hiddenUnless(shown.combos)),
        label(slot(&F::lbltnj, "lbltnj"), {boxesLeft + BoxStep, Margin, BoxWidth, 300}, 0.0)
            .captionFrom(axesText(0))
            .flagged(hiddenUnless(shown.combos)),
    };
    for (int k = 0; k < AxisKeyCount; ++k) {
        // The first row leaves 360 twips for the labels above it: row 0 is at 585 and row 11 at
        // 585 + 11 * 450 = 5535.
        const double top = Margin + 360 + k * ComboStep;
        // The handlers take k by value, since they run long after the loop has ended.
        rows << control<LazyDropDownCombo>(slot(&F::CmbRPM, k, "CmbRPM"),
                                           {boxesLeft, top, BoxWidth, SettingsComboHeight})
                    .flagged(hiddenUnless(shown.combos))
                    .onPick([k](F& form, int index) { form.chooseKey(true, k, index); })
             << control<LazyDropDownCombo>(slot(&F::CmbTINJ, k, "CmbTINJ"),
                                           {boxesLeft + BoxStep, top, BoxWidth, SettingsComboHeight})
                    .flagged(hiddenUnless(shown.combos))
                    .onPick([k](F& form, int index) { form.chooseKey(false, k, index); });
    }
    return rows;
}

// To the right of the boxes, or of the grid without them, and below the
// grid or the lowest key shown.
TwipsSize FrmChangeAxis::dialogSize(const KeyColumn& column, const AxisDialogVisibility& shown)
{
    const double width = twipsOf(column.width);
    const double right = shown.combos ? combosLeft(width, shown) + BoxStep + BoxWidth
                                      : gridLeft(width) + GridWidth + 60;
    // This is the lower edge of the second preset key: 225 + 1125 + 1620 + 1620 = 4590.
    double keysBottom = Margin + 5 * Margin + 3 * KeyHeight + 2 * TallKeyHeight;
    // The autoscale keys come with the grid and are placed below the check box's room even if the
    // box is hidden, so the grid alone is enough to count that room.
    if (shown.topPointBox || shown.grid)
        keysBottom += twipsOf(column.checkHeight) + Margin;
    if (shown.grid)
        keysBottom += Margin + 2 * TallKeyHeight + 60;
    // With a check box of 360 twips the keys end at 4590 + 585 + 1905 = 7080. The grid's 225 +
    // 7560 = 7785 is larger, which makes the height 8010.
    return {right + 2 * Margin, std::max(Margin + GridHeight, keysBottom) + Margin};
}

// What the rows cannot say: the grid's look and the keys it types.
void FrmChangeAxis::finishControls()
{
    grid_ = std::make_unique<GridAdapter>(MSFGAssi);
    // Leaving a cell passes its text through ControllaValore(). Row 0 holds the headers and -1
    // means there was no cell before, so both are skipped. The time axis has one point fewer than
    // the speed axis, which leaves its cell in row 24 spare: entering it moves on to row 23. That
    // move raises this signal again, now with the spare cell as the old one, which the first
    // condition leaves untouched.
    connect(MSFGAssi, &QTableWidget::currentCellChanged, this, [this](int row, int col, int oldRow, int oldCol) {
        if (oldRow > 0 && !(oldRow == SpareRow && oldCol == AxisInjTimeColumn))
            grid_->setTextMatrix(oldRow, oldCol, ControllaValore(grid_->TextMatrix(oldRow, oldCol), oldCol));
        if (row == SpareRow && col == AxisInjTimeColumn && MSFGAssi->isEnabled())
            MSFGAssi->setCurrentCell(SpareRow - 1, AxisInjTimeColumn);
    });
    // No cell editor ever opens; eventFilter() receives the keys and writes the cell texts itself.
    MSFGAssi->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MSFGAssi->installEventFilter(this);
    grid_->setSize(AxisGridRows, AxisGridCols);
    grid_->setFixed(1, 0);
    grid_->setCellSizes(GridColumnWidth, GridRowHeight);
    MSFGAssi->horizontalHeader()->hide();
    MSFGAssi->verticalHeader()->hide();
    grid_->setCellColors(SpareRow, AxisInjTimeColumn, Rgb::Black, ButtonFace);
    // Green marks the first and last point of each axis, rows 1 to 23 for the time and 1 to 24 for
    // the speed.
    for (auto [r, c] : {std::pair {1, 0}, {23, 0}, {1, 1}, {24, 1}})
        grid_->setCellColors(r, c, Rgb::Black, Green);
    for (int r = 0; r < AxisGridRows; ++r)
        for (int c = 0; c < AxisGridCols; ++c)
            if (QTableWidgetItem* item = MSFGAssi->item(r, c))
                item->setTextAlignment(Qt::AlignCenter);
}

// The key column is as wide as its widest text, so every caption shows whole.
FrmChangeAxis::KeyColumn FrmChangeAxis::measuredKeyColumn() const
{
    // Size hints depend on caption and font, so both must be set before this is called. Hidden
    // keys count too, which keeps the column the same width whichever of them are shown.
    KeyColumn column {MinimumKeyWidth, std::max(MinimumCheckHeight, ChkTopRpm8064->sizeHint().height())};
    for (const QWidget* w : std::initializer_list<const QWidget*> {CmdOk, CmdDefault, CmdAnnulla, CmdReducto[0],
                                                                   CmdReducto[1], ChkTopRpm8064, CmdAutoscaleY,
                                                                   CmdAutoscaleX})
        column.width = std::max(column.width, w->sizeHint().width());
    return column;
}

void FrmChangeAxis::placeControls()
{
    const KeyColumn column = measuredKeyColumn();
    const TwipsSize size = dialogSize(column, shown_);
    // The design size itself depends on the measured texts, so the layout is made anew, the rows
    // are placed in it, and only then is it applied to the final pixel size.
    layout_ = DesignLayout(size);
    placeDesignAgain(*this, layout_, designTable(column, shown_));
    const QSize pixels = twipsToPixelRect({0, 0, size.width, size.height}).size();
    setFixedSize(pixels);
    layout_.apply(pixels);
}

void FrmChangeAxis::RiempiLeCombo()
{
    // Adding items to an empty box makes Qt select the first one, which must not reach chooseKey()
    // as a choice.
    fillingCombos_ = true;
    const QStringList rpm = rpmComboTexts();
    const QStringList inj = injTimeComboTexts();
    for (int k = 0; k < AxisKeyCount; ++k) {
        CmbRPM[k]->addItems(rpm);
        CmbTINJ[k]->addItems(inj);
    }
    fillingCombos_ = false;
}

QString FrmChangeAxis::text(int k) const
{
    const ClsLingue& dictionary = state_.language.LanguageDictionary;
    // Without the section the number itself is used as the entry. With the section at entry 500,
    // text(2) reads entry 503.
    const int entry = textBase_ < 0 ? k : textBase_ + k + 1;
    return dictionary.VoceDizionario(dictionary.IdLingua(), entry);
}

void FrmChangeAxis::CaricaLingua()
{
    textBase_ = state_.language.LanguageDictionary.findEntry(QStringLiteral("[Frm_Assi]"), 0);
    grid_->setTextMatrix(0, AxisInjTimeColumn, text(0));
    grid_->setTextMatrix(0, AxisRpmColumn, text(1));
    captions_.load(state_.language.LanguageDictionary);
    setWindowTitle(text(2));
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
    placeControls();
}

// Selects in each box the entry found for its key point in the state's axes. chooseKey() calls
// this to take back a refused choice.
void FrmChangeAxis::CaricaComboAssi()
{
    fillingCombos_ = true;
    for (int k = 0; k < AxisKeyCount; ++k) {
        CmbRPM[k]->setCurrentIndex(TrovaValoreRPM(byteAt(state_.map.RpmAxis, RpmKeyPoints[k])));
        CmbTINJ[k]->setCurrentIndex(
            TrovaValoreTNJ(byteAt(state_.map.InjTimeAxis, InjTimeKeyPoints[k])));
    }
    fillingCombos_ = false;
}

// Applies one key point choice to box, grid and state. The order of the selections is checked
// first, so a refused choice has changed neither grid nor axes, and the boxes can be reloaded from
// the state.
void FrmChangeAxis::chooseKey(bool rpm, int k, int index)
{
    if (fillingCombos_)
        return;
    std::array<int, AxisKeyCount> selections {};
    for (int i = 0; i < AxisKeyCount; ++i)
        selections[i] = (rpm ? CmbRPM : CmbTINJ)[i]->currentIndex();
    if (!keyChoiceInOrder(selections, k, index)) {
        state_.prompts.showMessage(programTitle(state_), text(12), UserPrompts::Icon::Warning,
                                   UserPrompts::Buttons::Ok);
        CaricaComboAssi();
        return;
    }
    (rpm ? CmbRPM : CmbTINJ)[k]->setCurrentIndex(index);
    // Row 0 holds the headers, so axis point n is in row n + 1. Speeds are shown as 64 times the
    // point: point 20 reads 1280.
    if (rpm)
        grid_->setTextMatrix(RpmKeyPoints[k] + 1, AxisRpmColumn, QString::number(rpmComboPoint(index) * 64));
    else
        grid_->setTextMatrix(InjTimeKeyPoints[k] + 1, AxisInjTimeColumn,
                            ControllaValore(QLocale().toString(injTimeComboValue(index)), AxisInjTimeColumn));
    // GridToAxes() reads the grid, so the cell must be written before it. From here on the state
    // holds edited axes, which is why leaving without OK has to restore them.
    GridToAxes(*grid_, state_.map.RpmAxis, state_.map.InjTimeAxis);
    SpianaAssi(*grid_, state_.map.RpmAxis, state_.map.InjTimeAxis);
}

// Does for the current cell what the grid's signal does for a cell being left. Pressing OK does
// not move the current cell, so without this a half-typed value would reach the check as it
// stands.
void FrmChangeAxis::snapCurrentCell()
{
    const int row = MSFGAssi->currentRow();
    const int col = MSFGAssi->currentColumn();
    if (row > 0 && col >= 0 && !(row == SpareRow && col == AxisInjTimeColumn))
        grid_->setTextMatrix(row, col, ControllaValore(grid_->TextMatrix(row, col), col));
}

// Returns true, with a beep, while a request is pending; the caller must then stop before it
// changes anything.
bool FrmChangeAxis::refuseWhileBusy()
{
    if (state_.link.PendingRequest == 0)
        return false;
    QApplication::beep();
    return true;
}

bool FrmChangeAxis::accept_()
{
    if (refuseWhileBusy())
        return false;
    snapCurrentCell();
    const AxesOkOutcome outcome = AcceptAxes(state_, *grid_, ChkTopRpm8064->isChecked(), oldRpmAxis_,
                                             oldInjTimeAxis_, {text(0), text(1), text(12)}, shownFrom());
    // After any other outcome the dialog stays open and done_ stays false, so Cancel can still
    // restore the axes.
    if (outcome != AxesOkOutcome::Posted)
        return false;
    // Set before closing, so that no close event puts the old axes back over the accepted ones.
    done_ = true;
    QDialog::accept();
    return true;
}

void FrmChangeAxis::CmdDefault_Click()
{
    if (refuseWhileBusy())
        return;
    const QString title = programTitle(state_);
    if (state_.prompts.showMessage(title, text(11), UserPrompts::Icon::Question, UserPrompts::Buttons::YesNo)
        == UserPrompts::Answer::No)
        return;
    MapData& map = state_.map;
    // The map's vectors stay those the ECU holds until the axes are written.
    QByteArray rpmVector = map.RpmAxisVector;
    // Both vectors are local copies: the file is read into them, and only the converted axes go to
    // the state.
    QByteArray injTimeVector = map.InjTimeAxisVector;
    ReadAxisVectorsFromFile(rpmVector, injTimeVector, defaultAxesConfigPath(state_), state_.language.LanguageDictionary,
                            state_.prompts, title);
    ConvertAxisVectors(state_, rpmVector, injTimeVector, map.RpmAxis, map.InjTimeAxis, -1);
    InizializzaDati(*grid_, map.RpmAxis, map.InjTimeAxis);
    // accept_() passes the box's state to AcceptAxes(), so it has to match the loaded axis first.
    // If accept_() refuses, the loaded axes stay in the dialog and Cancel brings back the old
    // ones.
    ChkTopRpm8064->setChecked(byteAt(map.RpmAxis, 23) == TopRpmPoint);
    accept_();
}

void FrmChangeAxis::CmdReducto_Click(int which)
{
    if (refuseWhileBusy() || which < 0 || which > 1 || !presets_[which])
        return;
    if (state_.prompts.showMessage(programTitle(state_), text(13), UserPrompts::Icon::Question,
                                   UserPrompts::Buttons::YesNo)
        != UserPrompts::Answer::Yes)
        return;
    // A preset holds one box index for each time key point. With the flag set, chooseKey() does
    // not judge the boxes one by one while they are half old and half new.
    fillingCombos_ = true;
    for (int k = 0; k < AxisKeyCount; ++k)
        CmbTINJ[k]->setCurrentIndex((*presets_[which])[k]);
    applyInjTimePreset(*grid_, *presets_[which]);
    fillingCombos_ = false;
    // The preset replaces only time points; the speed axis is read back from the grid as it stands
    // there.
    GridToAxes(*grid_, state_.map.RpmAxis, state_.map.InjTimeAxis);
    SpianaAssi(*grid_, state_.map.RpmAxis, state_.map.InjTimeAxis);
    accept_();
}

// Changes only the grid, and the state follows when OK is pressed. The check after the question
// also runs when the answer was No, so errors already in the grid are reported either way.
void FrmChangeAxis::autoscale(int column)
{
    const QString header = grid_->TextMatrix(0, column);
    if (state_.prompts.showMessage(programTitle(state_), text(9) + header + text(10), UserPrompts::Icon::Question,
                                   UserPrompts::Buttons::YesNo)
        == UserPrompts::Answer::Yes)
        AdattaScala(*grid_, column);
    const QStringList lines = ValidateAxisGrid(*grid_, text(0), text(1));
    if (!lines.isEmpty())
        state_.prompts.showMessage(programTitle(state_), axisErrorMessage(text(12), lines),
                                   UserPrompts::Icon::Warning, UserPrompts::Buttons::Ok);
}

void FrmChangeAxis::cancel()
{
    // done_ makes the restore happen once at most, whichever of the closing paths runs first.
    if (!done_)
        restoreAxes(state_, oldRpmAxis_, oldInjTimeAxis_);
    done_ = true;
    QDialog::reject();
}

void FrmChangeAxis::showConnection()
{
    // Setting done_ without a restore is deliberate: the saved axes belong to the former
    // connection and must not overwrite those now in the state.
    done_ = true;
    QDialog::reject();
}

void FrmChangeAxis::closeEvent(QCloseEvent* event)
{
    if (!done_)
        restoreAxes(state_, oldRpmAxis_, oldInjTimeAxis_);
    done_ = true;
    QDialog::closeEvent(event);
}

void FrmChangeAxis::keyPressEvent(QKeyEvent* event)
{
    // Esc is Cancel, with the axes put back; Enter belongs to the grid.
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    // QDialog would click its default button on Enter; returning here prevents that.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

bool FrmChangeAxis::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != MSFGAssi)
        return QDialog::eventFilter(watched, event);
    const int row = MSFGAssi->currentRow();
    const int col = MSFGAssi->currentColumn();
    // Delete empties the cell when the key is released; its press goes through the typing code
    // below.
    if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        grid_->setTextMatrix(row, col, QString());
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // The grid types every other key, so Esc is Cancel here as well.
    if (key->key() == Qt::Key_Escape) {
        cancel();
        return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // In the last row the current cell does not move and no signal follows, so the value is
        // put in order here. From row 23 of the time column the step down lands on the spare cell
        // and is sent straight back.
        snapCurrentCell();
        if (row + 1 < AxisGridRows)
            MSFGAssi->setCurrentCell(row + 1, col);
        return true;
    }
    // These keys are left to the table, whose change of current cell then puts the value left
    // behind in order.
    if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_Left ||
        key->key() == Qt::Key_Right || key->key() == Qt::Key_Tab)
        return QDialog::eventFilter(watched, event);
    // Backspace gets a fixed code whatever text the event carries, and keys without text, such as
    // Shift, give 0.
    int code = key->key() == Qt::Key_Backspace ? '\b' : (key->text().isEmpty() ? 0 : key->text().at(0).unicode());
    if (row > 0) {
        // An empty result leaves the cell as it is. The header row is never typed into.
        if (const std::optional<QString> typed = axisCellKey(grid_->TextMatrix(row, col), col, code))
            grid_->setTextMatrix(row, col, *typed);
    }
    // Reported as handled even if nothing was typed, so the table does not act on the key as well.
    return true;
}

// Returns without a beep or message while a request is pending. exec() runs until the dialog is
// closed, so the dialog can live on the stack; the state must outlive the call.
void showAxesDialog(ProgramState& state, QWidget* parent)
{
    if (state.link.PendingRequest != 0)
        return;
    FrmChangeAxis dialog(state, parent);
    dialog.exec();
}
