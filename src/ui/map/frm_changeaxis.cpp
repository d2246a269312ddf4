#include "ui/map/frm_changeaxis.h"

#include "config/config_sections.h"
#include "link/fuel_map.h"
#include "link/map_data.h"
#include "base/file_helpers.h"
#include "program/program_state.h"
#include "ui/controls/lazy_drop_down_combo.h"
#include "ui/controls/text_fit.h"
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
constexpr int Margin = 15; // 225 twips
constexpr int MinimumKeyWidth = 110;
constexpr int KeyHeight = 36;
constexpr int GridColumnWidth = 100;
constexpr int GridRowHeight = 20;

quint8 byteAt(const QByteArray& bytes, int i) { return i < bytes.size() ? static_cast<quint8>(bytes[i]) : 0; }

QString programTitle(const ProgramState& state) { return state.edition.windowTitle + state.edition.versionText; }

} // namespace

FrmChangeAxis::FrmChangeAxis(ProgramState& state, QWidget* parent)
    : QDialog(parent), MSFGAssi(new QTableWidget(this)), state_(state), grid_(MSFGAssi)
{
    setModal(true);
    if (parent)
        setWindowIcon(parent->window()->windowIcon());
    CmdOk = new QPushButton(this);
    CmdDefault = new QPushButton(this);
    CmdAnnulla = new QPushButton(this);
    CmdReducto = {new QPushButton(this), new QPushButton(this)};
    CmdAutoscaleY = new QPushButton(this);
    CmdAutoscaleX = new QPushButton(this);
    ChkTopRpm8064 = new QCheckBox(this);
    lblrpm = new QLabel(this);
    lbltnj = new QLabel(this);
    for (int k = 0; k < AxisKeyCount; ++k) {
        CmbRPM[k] = new LazyDropDownCombo(this);
        CmbTINJ[k] = new LazyDropDownCombo(this);
        connect(CmbRPM[k], &QComboBox::activated, this, [this, k](int index) { chooseKey(true, k, index); });
        connect(CmbTINJ[k], &QComboBox::activated, this, [this, k](int index) { chooseKey(false, k, index); });
    }
    connect(CmdOk, &QPushButton::clicked, this, [this] { accept_(); });
    connect(CmdDefault, &QPushButton::clicked, this, [this] { CmdDefault_Click(); });
    connect(CmdAnnulla, &QPushButton::clicked, this, [this] { cancel(); });
    connect(CmdReducto[0], &QPushButton::clicked, this, [this] { CmdReducto_Click(0); });
    connect(CmdReducto[1], &QPushButton::clicked, this, [this] { CmdReducto_Click(1); });
    connect(CmdAutoscaleY, &QPushButton::clicked, this, [this] { autoscale(AxisInjTimeColumn); });
    connect(CmdAutoscaleX, &QPushButton::clicked, this, [this] { autoscale(AxisRpmColumn); });
    connect(MSFGAssi, &QTableWidget::currentCellChanged, this, [this](int row, int col, int oldRow, int oldCol) {
        if (oldRow > 0 && !(oldRow == SpareRow && oldCol == AxisInjTimeColumn))
            grid_.setTextMatrix(oldRow, oldCol, ControllaValore(grid_.TextMatrix(oldRow, oldCol), oldCol));
        if (row == SpareRow && col == AxisInjTimeColumn && MSFGAssi->isEnabled())
            MSFGAssi->setCurrentCell(SpareRow - 1, AxisInjTimeColumn);
    });
    MSFGAssi->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MSFGAssi->installEventFilter(this);

    fillingCombos_ = false;
    grid_.setSize(AxisGridRows, AxisGridCols);
    grid_.setFixed(1, 0);
    InizializzaGrafica();
    RiempiLeCombo();
    CaricaLingua();
    InizializzaDati(grid_, state_.map.RpmAxis, state_.map.InjTimeAxis);
    ChkTopRpm8064->setChecked(byteAt(state_.map.RpmAxis, 23) == TopRpmPoint);
    CaricaComboAssi();
    presets_[0] = ReadInjTimePreset(state_.startup.config.ConfigLines, QStringLiteral("[TInjStandard]"));
    presets_[1] = ReadInjTimePreset(state_.startup.config.ConfigLines, QStringLiteral("[TInjRestricted]"));
    CmdReducto[0]->setEnabled(presets_[0].has_value());
    CmdReducto[1]->setEnabled(presets_[1].has_value());
    CmdDefault->setEnabled(FileExists(defaultAxesConfigPath(state_)));
    oldRpmAxis_ = state_.map.RpmAxis;
    oldInjTimeAxis_ = state_.map.InjTimeAxis;
}

void FrmChangeAxis::InizializzaGrafica()
{
    grid_.setCellSizes(GridColumnWidth, GridRowHeight);
    MSFGAssi->horizontalHeader()->hide();
    MSFGAssi->verticalHeader()->hide();
    grid_.setCellColors(SpareRow, AxisInjTimeColumn, Rgb::Black, ButtonFace);
    for (auto [r, c] : {std::pair {1, 0}, {23, 0}, {1, 1}, {24, 1}})
        grid_.setCellColors(r, c, Rgb::Black, Green);
    for (int r = 0; r < AxisGridRows; ++r)
        for (int c = 0; c < AxisGridCols; ++c)
            if (QTableWidgetItem* item = MSFGAssi->item(r, c))
                item->setTextAlignment(Qt::AlignCenter);

    const quint8 byte15 = byteAt(state_.map.MapDescriptor, MapDescriptorFlagsByte);
    const AxisDialogVisibility shown = axisDialogVisibility(state_.shell.AccessLevel, byte15);
    MSFGAssi->setVisible(shown.grid);
    CmdAutoscaleX->setVisible(shown.grid);
    CmdAutoscaleY->setVisible(shown.grid);
    for (QWidget* w : {static_cast<QWidget*>(lblrpm), static_cast<QWidget*>(lbltnj)})
        w->setVisible(shown.combos);
    for (int k = 0; k < AxisKeyCount; ++k) {
        CmbRPM[k]->setVisible(shown.combos);
        CmbTINJ[k]->setVisible(shown.combos);
    }
    ChkTopRpm8064->setVisible(shown.topPointBox);
    placeControls();
}

std::array<const QWidget*, 8> FrmChangeAxis::keyColumn() const
{
    return {CmdOk, CmdDefault, CmdAnnulla, CmdReducto[0], CmdReducto[1], ChkTopRpm8064, CmdAutoscaleY, CmdAutoscaleX};
}

// The key column is as wide as its widest text, so every caption shows whole.
int FrmChangeAxis::keyColumnWidth() const
{
    int width = MinimumKeyWidth;
    for (const QWidget* w : keyColumn())
        width = std::max(width, w->sizeHint().width());
    return width;
}

void FrmChangeAxis::placeControls()
{
    const int keyW = keyColumnWidth();
    int y = Margin;
    for (QPushButton* b : {CmdOk, CmdDefault, CmdAnnulla}) {
        b->setGeometry(Margin, y, keyW, KeyHeight);
        y += KeyHeight + Margin;
    }
    y += Margin;
    for (QPushButton* b : CmdReducto) {
        b->setGeometry(Margin, y, keyW, KeyHeight * 3 / 2);
        y += KeyHeight * 3 / 2 + Margin;
    }
    ChkTopRpm8064->setGeometry(Margin, y, keyW, std::max(KeyHeight * 2 / 3, ChkTopRpm8064->sizeHint().height()));
    y += ChkTopRpm8064->height() + Margin;
    CmdAutoscaleY->setGeometry(Margin, y, keyW, KeyHeight * 3 / 2);
    y += KeyHeight * 3 / 2 + 4;
    CmdAutoscaleX->setGeometry(Margin, y, keyW, KeyHeight * 3 / 2);
    int keysBottom = 0;
    for (const QWidget* w : keyColumn())
        if (!w->isHidden())
            keysBottom = std::max(keysBottom, w->geometry().bottom() + 1);

    const int gridLeft = Margin + keyW + Margin;
    const int gridW = 2 * GridColumnWidth + 20;
    const int gridH = 25 * GridRowHeight + 4;
    MSFGAssi->setGeometry(gridLeft, Margin, gridW + 4, gridH);
    const bool withGrid = !MSFGAssi->isHidden();
    const bool withCombos = !CmbRPM[0]->isHidden();
    const int combosLeft = withGrid ? gridLeft + gridW + 2 * Margin : gridLeft;
    lblrpm->setGeometry(combosLeft, Margin, 100, 20);
    lbltnj->setGeometry(combosLeft + 110, Margin, 100, 20);
    for (int k = 0; k < AxisKeyCount; ++k) {
        CmbRPM[k]->setGeometry(combosLeft, Margin + 24 + k * 30, 100, 24);
        CmbTINJ[k]->setGeometry(combosLeft + 110, Margin + 24 + k * 30, 100, 24);
    }
    fitControlText(lblrpm);
    fitControlText(lbltnj);
    const int rightEdge = withCombos ? combosLeft + 210 : gridLeft + gridW + 4;
    const int bottom = std::max(Margin + gridH, keysBottom);
    setFixedSize(rightEdge + 2 * Margin, bottom + Margin);
}

void FrmChangeAxis::RiempiLeCombo()
{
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
    const int entry = textBase_ < 0 ? k : textBase_ + k + 1;
    return dictionary.VoceDizionario(dictionary.IdLingua(), entry);
}

void FrmChangeAxis::CaricaLingua()
{
    textBase_ = state_.language.LanguageDictionary.findEntry(QStringLiteral("[Frm_Assi]"), 0);
    grid_.setTextMatrix(0, AxisInjTimeColumn, text(0));
    grid_.setTextMatrix(0, AxisRpmColumn, text(1));
    setFittedText(lbltnj, text(0));
    setFittedText(lblrpm, text(1));
    setWindowTitle(text(2));
    CmdOk->setText(text(3));
    CmdDefault->setText(text(4));
    CmdAnnulla->setText(text(5));
    ChkTopRpm8064->setText(text(6));
    CmdAutoscaleY->setText(text(7));
    CmdAutoscaleX->setText(text(8));
    CmdReducto[0]->setText(text(14));
    CmdReducto[1]->setText(text(15));
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
    placeControls();
}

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
    if (rpm)
        grid_.setTextMatrix(RpmKeyPoints[k] + 1, AxisRpmColumn, QString::number(rpmComboPoint(index) * 64));
    else
        grid_.setTextMatrix(InjTimeKeyPoints[k] + 1, AxisInjTimeColumn,
                            ControllaValore(QLocale().toString(injTimeComboValue(index)), AxisInjTimeColumn));
    GridToAxes(grid_, state_.map.RpmAxis, state_.map.InjTimeAxis);
    SpianaAssi(grid_, state_.map.RpmAxis, state_.map.InjTimeAxis);
}

void FrmChangeAxis::snapCurrentCell()
{
    const int row = MSFGAssi->currentRow();
    const int col = MSFGAssi->currentColumn();
    if (row > 0 && col >= 0 && !(row == SpareRow && col == AxisInjTimeColumn))
        grid_.setTextMatrix(row, col, ControllaValore(grid_.TextMatrix(row, col), col));
}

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
    const AxesOkOutcome outcome = AcceptAxes(state_, grid_, ChkTopRpm8064->isChecked(), oldRpmAxis_,
                                             oldInjTimeAxis_, {text(0), text(1), text(12)});
    if (outcome != AxesOkOutcome::Posted)
        return false;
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
    ReadAxisVectorsFromFile(map.RpmAxisVector, map.InjTimeAxisVector, defaultAxesConfigPath(state_),
                            state_.language.LanguageDictionary, state_.prompts, title);
    ConvertAxisVectors(state_, map.RpmAxisVector, map.InjTimeAxisVector, map.RpmAxis, map.InjTimeAxis, -1);
    InizializzaDati(grid_, map.RpmAxis, map.InjTimeAxis);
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
    fillingCombos_ = true;
    for (int k = 0; k < AxisKeyCount; ++k)
        CmbTINJ[k]->setCurrentIndex((*presets_[which])[k]);
    applyInjTimePreset(grid_, *presets_[which]);
    fillingCombos_ = false;
    GridToAxes(grid_, state_.map.RpmAxis, state_.map.InjTimeAxis);
    SpianaAssi(grid_, state_.map.RpmAxis, state_.map.InjTimeAxis);
    accept_();
}

void FrmChangeAxis::autoscale(int column)
{
    const QString header = grid_.TextMatrix(0, column);
    if (state_.prompts.showMessage(programTitle(state_), text(9) + header + text(10), UserPrompts::Icon::Question,
                                   UserPrompts::Buttons::YesNo)
        == UserPrompts::Answer::Yes)
        AdattaScala(grid_, column);
    const QStringList lines = ValidateAxisGrid(grid_, text(0), text(1));
    if (!lines.isEmpty())
        state_.prompts.showMessage(programTitle(state_), axisErrorMessage(text(12), lines),
                                   UserPrompts::Icon::Warning, UserPrompts::Buttons::Ok);
}

void FrmChangeAxis::cancel()
{
    if (!done_)
        restoreAxes(state_, oldRpmAxis_, oldInjTimeAxis_);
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
    if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        grid_.setTextMatrix(row, col, QString());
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
        snapCurrentCell();
        if (row + 1 < AxisGridRows)
            MSFGAssi->setCurrentCell(row + 1, col);
        return true;
    }
    if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_Left ||
        key->key() == Qt::Key_Right || key->key() == Qt::Key_Tab)
        return QDialog::eventFilter(watched, event);
    int code = key->key() == Qt::Key_Backspace ? '\b' : (key->text().isEmpty() ? 0 : key->text().at(0).unicode());
    if (row > 0) {
        if (const std::optional<QString> typed = axisCellKey(grid_.TextMatrix(row, col), col, code))
            grid_.setTextMatrix(row, col, *typed);
    }
    return true;
}

void showAxesDialog(ProgramState& state, QWidget* parent)
{
    if (state.link.PendingRequest != 0)
        return;
    FrmChangeAxis dialog(state, parent);
    dialog.exec();
}
