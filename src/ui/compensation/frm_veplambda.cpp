/*
 * Shows and edits the ECU's lambda settings: the probe lists, four emulation levels, and a table
 * of cells with an rpm and a pressure axis. Values arrive through AggiornaSelezioni, where an
 * empty optional in the refresh leaves its control as it was. Changes leave by three routes: list
 * picks through carry, held keys and the value dialog through commit, typed levels through
 * confirmLevel. Table and level edits can wait in marks_ until writeWaitingEdits serves them or a
 * refresh drops them. UpdatingControls is set around the page's own writes, so that they are not
 * taken for the user's.
 */
#include "ui/compensation/frm_veplambda.h"

#include "link/request_gate.h"
#include "pages/changeover/list_selection.h"
#include "pages/compensation/compensation_editing.h"
#include "pages/compensation/lambda_table.h"
#include "shell/page_table.h"
#include "startup/enter_value.h"
#include "base/error_message.h"
#include "base/number_format.h"
#include "program/program_state.h"
#include "ui/controls/esc_key_preview.h"
#include "ui/controls/focus_sink.h"
#include "ui/controls/design_keys.h"
#include "ui/controls/grid_adapter.h"
#include "ui/controls/lazy_drop_down_combo.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/text_fit.h"
#include "ui/dashboard/dashboard_shape.h"
#include "ui/startup/form_helpers.h"
#include "ui/startup/frm_enter_value.h"
#include "ui/looks/looks.h"
#include "forms/mdi_frm_ops.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

namespace {

namespace B = EcuBlockIndex;

constexpr double FontPoints = 9.75;
// The hold counts time in slices of 10 ms: 25 of them make an axis step every 250 ms, and the 15
// below make a cell step every 150 ms.
constexpr int AxisSlicesPerStep = 25; // 250 ms
constexpr int CellSlicesPerStep = 15; // 150 ms
constexpr RgbColor AxisColour {151, 165, 202};
constexpr RgbColor CellColour {199, 213, 250};
const QString Edited = QStringLiteral("QLineEdit { background: #FFFF00; color: black; }");
const QString Unedited = QStringLiteral("QLineEdit { background: #C7D5FA; color: black; }");
const QString MarkerSection = QStringLiteral("[Frm_ConfLambda]");

const QString DesignFamily = QStringLiteral("Comic Sans MS");

QFont designFont(QWidget* w)
{
    QFont f = w->font();
    f.setFamily(DesignFamily);
    f.setBold(true);
    f.setPointSizeF(FontPoints);
    return f;
}

// Tells two cases apart: no index leaves the selection alone, while an index outside the list
// clears it. In a box of four items, 3 selects the last one and 4 gives -1.
void select(QComboBox* box, std::optional<int> index)
{
    if (index)
        box->setCurrentIndex(*index >= 0 && *index < box->count() ? *index : -1);
}

void setItems(QComboBox* box, const QStringList& items)
{
    box->clear();
    box->addItems(items);
    // Adding items to an empty combo box selects the first one, so the selection is cleared again;
    // otherwise the list would show a setting the ECU never reported.
    box->setCurrentIndex(-1);
}

} // namespace

FRM_VEPLambda::FRM_VEPLambda(ProgramState& state, QWidget* parent)
    : DesignForm(TwipsSize {DesignWidth, DesignHeight}, parent), state_(state), hold_(state.clock)
{
    setObjectName(QStringLiteral("FRM_VEPLambda"));
    setBackground(QColor(224, 224, 224));
    // Every control has its place once the page is first laid out.
    captions_ = buildDesign(*this, designLayout(), designTable(), {nullptr, false});
    captions_.add(buildDesign(*this, frameLayout_, emulationTable(), {FrmEmulation, false}));
    // Creates the grids and fills levels_, so it has to come before the event filters are
    // installed and before CaricaLingua writes into the corner grid.
    finishControls();
    // The search goes through all levels of children, so the grids and boxes inside the panel are
    // watched too. eventFilter then picks out the ones it handles by their pointers.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    previewEsc([this] { state_.forms.MDIFrm->SelezioneScheda(Pages::StartMenu); });
    slot_.hold(state_.forms.FRM_VEPLambda, this);

    // Load.
    CaricaLingua();
    RiempiCmbSwtch(state_.startup.config.ConfigLines);
    UpdatingControls = true;
    for (GridAdapter* g : {title_.get(), rpm_.get(), pressure_.get()})
        for (int r = 0; r < g->Rows(); ++r)
            for (int c = 0; c < g->Cols(); ++c)
                g->setCellColors(r, c, Rgb::Black, AxisColour);
    for (int r = 0; r < EmulTableRows; ++r)
        for (int c = 0; c < EmulTableColumns; ++c)
            cells_->setCellColors(r, c, Rgb::Black, CellColour);
    UpdatingControls = false;
    placeEmulationGrids();
}

// The callbacks of a running hold capture this page and its adapters, so the hold is stopped
// before any of them is destroyed.
FRM_VEPLambda::~FRM_VEPLambda() { hold_.cancel(); }

// ---- building ----

namespace {

using F = FRM_VEPLambda;
using Row = DesignRow<F>;
using DesignFlags::Bold;
using DesignFlags::Boxed;
using DesignFlags::Centre;
using DesignFlags::Hidden;

constexpr DesignText lambda(int offset) { return {"[Frm_ConfLambda]", offset}; }

// The page's texts are bold Comic Sans at 9.75 points; a caption ends at the
// list it names.
Row boldText(const DesignSlot<F, QLabel>& slot, const TwipsRect& rect, unsigned flags = 0)
{
    return label(slot, rect, FontPoints, Bold | flags).inFamily(DesignFamily);
}

Row caption(const DesignSlot<F, QLabel>& slot, const TwipsRect& rect, int entry, unsigned flags = 0)
{
    return boldText(slot, rect, flags).aligned(Qt::AlignRight | Qt::AlignVCenter).captionFrom(lambda(entry));
}

// Only a pick is a Click; the refresh's own index changes never are.
Row list(const DesignSlot<F, QComboBox>& slot, double left, double top, void (F::*picked)(int), unsigned flags = 0)
{
    // The handler is a pointer to member and is captured by value, because the parameter is gone
    // by the time the user picks something.
    return control<LazyDropDownCombo>(slot, {left, top, 1935, SettingsComboHeight}, FontPoints)
        .inFamily(DesignFamily)
        .flagged(Bold | flags)
        .onPick([picked](F& form, int index) { (form.*picked)(index); });
}

Row levelEdit(const DesignSlot<F, QLineEdit>& slot, const TwipsRect& rect)
{
    return edit(slot, rect, FontPoints).inFamily(DesignFamily).flagged(Bold);
}

Row frame(const DesignSlot<F, DashboardShape>& slot, DashboardShape::Kind kind, const TwipsRect& rect, bool filled,
          unsigned flags = 0)
{
    // Without a fill only the outline is drawn. The rectangles 15 twips wide, one pixel at 96 dpi,
    // thus serve as dividing lines.
    return shape(slot, rect, kind, filled ? std::optional(QColor(235, 235, 235)) : std::nullopt,
                 QColor(128, 128, 128), 2)
        .flagged(flags);
}

} // namespace

QList<Row> FRM_VEPLambda::designTable()
{
    using K = DashboardShape::Kind;
    // Some rows share a place on purpose. CmbAbilEmula and LblAdatAttiva both sit at 9600, 480,
    // and SHP 0 and 1 start at the same corner with different heights; the visibility set in
    // ApplicaGatePagina and AggiornaSelezioni decides which of them is seen.
    return {
        frame(slot(&F::SHP, 1, "SHP"), K::RoundedRectangle, {240, 240, 11535, 2055}, true),
        frame(slot(&F::SHP, 0, "SHP"), K::RoundedRectangle, {240, 240, 11535, 3795}, true, Hidden),
        frame(slot(&F::SHP, 3, "SHP"), K::RoundedRectangle, {240, 4260, 11535, 2535}, true, Hidden),
        frame(slot(&F::SHP, 4, "SHP"), K::Rectangle, {6000, 480, 15, 1635}, false),
        frame(slot(&F::SHP, 2, "SHP"), K::Rectangle, {6000, 2040, 15, 1875}, false, Hidden),
        shape(slot(&F::SHP_Contorno, "SHP_Contorno"), {0, 0, DesignWidth, DesignHeight}, K::Rectangle, std::nullopt,
              QColor(153, 153, 153), 3),

        levelEdit(slot(&F::LblTipoSonda, "LblTipoSonda"), {540, 480, 3255, 375}).captionFrom(lambda(1)),
        list(slot(&F::CmbSondaSel, "CmbSondaSel"), 3900, 480, &F::CmbSondaSel_Click),
        caption(slot(&F::LblSonda1, "LblSonda1"), {540, 1080, 3255, 375}, 3),
        list(slot(&F::CmbSonda1, "CmbSonda1"), 3900, 1080, &F::CmbSonda1_Click),
        caption(slot(&F::LblSonda2, "LblSonda2"), {540, 1680, 3255, 375}, 4),
        list(slot(&F::CmbSonda2, "CmbSonda2"), 3900, 1680, &F::CmbSonda2_Click),
        caption(slot(&F::LblAbilEmula, "LblAbilEmula"), {6240, 480, 3255, 375}, 2),
        list(slot(&F::CmbAbilEmula, "CmbAbilEmula"), 9600, 480, &F::CmbAbilEmula_Click),
        boldText(slot(&F::LblAdatAttiva, "LblAdatAttiva"), {9600, 480, 1935, 375}, Centre | Boxed | Hidden)
            .captionFrom(lambda(11)),
        caption(slot(&F::LblRitardo, "LblRitardo"), {6240, 1080, 3255, 375}, 5, Hidden),
        list(slot(&F::CmbRitardo, "CmbRitardo"), 9600, 1080, &F::CmbRitardo_Click, Hidden),
        caption(slot(&F::LblFiltro, "LblFiltro"), {6240, 1680, 3255, 375}, 14, Hidden),
        list(slot(&F::CmbFiltro, "CmbFiltro"), 9600, 1680, &F::CmbFiltro_Click, Hidden),

        caption(slot(&F::LblLambdaOut1, "LblLambdaOut1"), {480, 2880, 3255, 375}, 15),
        boldText(slot(&F::TxtLambdaOut1, "TxtLambdaOut1"), {3960, 2880, 1935, 405}, Centre | Boxed),
        caption(slot(&F::LblLambdaOut2, "LblLambdaOut2"), {480, 3480, 3255, 375}, 16),
        boldText(slot(&F::TxtLambdaOut2, "TxtLambdaOut2"), {3960, 3480, 1935, 405}, Centre | Boxed),
        boldText(slot(&F::LblAnte, "LblAnte"), {8940, 2400, 1095, 375}, Centre).captionFrom(lambda(6)),
        boldText(slot(&F::LblPost, "LblPost"), {10380, 2400, 1035, 375}, Centre).captionFrom(lambda(7)),
        caption(slot(&F::LblEmulLevAlto, "LblEmulLevAlto"), {6120, 2880, 2895, 375}, 8),
        caption(slot(&F::LblEmulLevBasso, "LblEmulLevBasso"), {6120, 3480, 2895, 375}, 9),
        levelEdit(slot(&F::TxtEmulLevAltoAnte, "TxtEmulLevAltoAnte"), {9120, 2880, 1095, 405}),
        levelEdit(slot(&F::TxtEmulLevAltoPost, "TxtEmulLevAltoPost"), {10380, 2880, 1035, 405}),
        levelEdit(slot(&F::TxtEmulLevBassoAnte, "TxtEmulLevBassoAnte"), {9120, 3480, 1095, 405}),
        levelEdit(slot(&F::TxtEmulLevBassoPost, "TxtEmulLevBassoPost"), {10380, 3480, 1035, 405}),

        panel(slot(&F::FrmEmulation, "FrmEmulation"), {480, 4275, 11055, 2475}, std::nullopt).flagged(Hidden),
    };
}

// The emulation table's panel, laid out at its own size.
QList<Row> FRM_VEPLambda::emulationTable()
{
    // Coordinates count from the panel's corner, not the page's. The caption's rectangle matters
    // beyond its text: placeEmulationGrids derives the place of all four grids from it.
    return {boldText(slot(&F::LblTabSoglie, "LblTabSoglie"), {60, 120, 10950, 2310})
                .aligned(Qt::AlignHCenter | Qt::AlignTop)
                .captionFrom(lambda(10))};
}

// What the rows cannot say: the styles, the level boxes' edits, the grids
// placed from the table's caption and the marker in their corner.
void FRM_VEPLambda::finishControls()
{
    LblTipoSonda->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    giveLook(*LblTipoSonda, Look::WhiteBox);
    // This caption is a line edit so that it can hold the keyboard focus: AggiornaSelezioni moves
    // the focus here to take it away from the control being edited.
    makeCaretlessFocusSink(*LblTipoSonda);
    for (QComboBox* box : {CmbSondaSel, CmbSonda1, CmbSonda2, CmbAbilEmula, CmbRitardo, CmbFiltro})
        giveLook(*box, Look::PlainList);
    LblAdatAttiva->setStyleSheet(QStringLiteral("QLabel { background: #97A5CA; }"));
    for (QLabel* value : {TxtLambdaOut1, TxtLambdaOut2})
        value->setStyleSheet(QStringLiteral("QLabel { background: #97A5CA; color: white; }"));
    // The order is relied on elsewhere: the refresh delivers its levels by the same index, and
    // confirmLevel finds a box's partner from whether the index is even or odd. The loop below
    // only sets styles, so its different order does no harm.
    levels_ = {TxtEmulLevAltoAnte, TxtEmulLevBassoAnte, TxtEmulLevAltoPost, TxtEmulLevBassoPost};
    for (QLineEdit* box : {TxtEmulLevAltoAnte, TxtEmulLevAltoPost, TxtEmulLevBassoAnte, TxtEmulLevBassoPost}) {
        box->setStyleSheet(Unedited);
        box->setAlignment(Qt::AlignCenter);
        // textChanged also fires for setText from code, so without the guard a refresh would
        // colour every level it changes as a user's edit.
        connect(box, &QLineEdit::textChanged, this, [this, box] {
            if (!UpdatingControls)
                setLevelColour(box, true);
        });
    }
    GrdTitolo = grid(title_, 1, 1);
    // The corner cell is only a heading. It takes no focus, and adapterOf does not list it, so the
    // key handling passes it by.
    GrdTitolo->setFocusPolicy(Qt::NoFocus);
    GrdBar = grid(pressure_, EmulTableRows, 1);
    GrdRpm = grid(rpm_, 1, EmulTableColumns);
    GrdEmul = grid(cells_, EmulTableRows, EmulTableColumns);
    PctGrdLambda = new LvButton(FrmEmulation);
    PctGrdLambda->setBackColor(0x0000FF);
    PctGrdLambda->setEnabled(false);
    // 240 twips are 16 pixels at 96 dpi. AggiornaVisualizzazioniLambda later moves the marker and
    // gives it this same size in its rectangle, but uses only the corner.
    PctGrdLambda->setGeometry(twipsToPixelRect({0, 0, 240, 240}));
}

// Creates a table as a child of the panel, which owns it, and fills the caller's adapter as a
// second result. The page owns the adapter, and the two have to be used as a pair.
QTableWidget* FRM_VEPLambda::grid(std::unique_ptr<GridAdapter>& adapter, int rows, int cols)
{
    auto* table = new QTableWidget(FrmEmulation);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::ContiguousSelection);
    table->setFrameShape(QFrame::NoFrame);
    table->setStyleSheet(QStringLiteral("QTableWidget { gridline-color: #808080; }"));
    adapter = std::make_unique<GridAdapter>(table);
    adapter->setSize(rows, cols);
    adapter->setGridFont(designFont(table));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (QTableWidgetItem* item = table->item(r, c))
                item->setTextAlignment(Qt::AlignCenter);
    // The current cell can also change while the grid is without focus, and then nothing is
    // marked; the FocusIn event marks the cell once the user gets there.
    connect(table, &QTableWidget::currentCellChanged, this, [this, table] {
        if (table->hasFocus())
            markCurrentCell(table);
    });
    return table;
}

// The places are worked out in twips from the caption's present size and turned back into pixels.
// Axes and cells get the same converted row height and column width, so their lines meet; rounding
// each grid by itself could put them a pixel apart.
void FRM_VEPLambda::placeEmulationGrids()
{
    const EmulationGridPlaces g = PlaceEmulationGrids(pixelRectToTwips(LblTabSoglie->geometry()));
    const int column = twipsToPixels(g.columnWidth);
    const int axisColumn = twipsToPixels(g.axisColumnWidth);
    const int row = twipsToPixels(g.rowHeight);
    const auto place = [](QTableWidget* t, GridAdapter& a, const TwipsRect& r, int w, int h) {
        t->setGeometry(twipsToPixelRect(r));
        a.setCellSizes(w, h);
    };
    place(GrdTitolo, *title_, g.title, axisColumn, row);
    place(GrdBar, *pressure_, g.pressure, axisColumn, row);
    place(GrdRpm, *rpm_, g.rpm, column, row);
    place(GrdEmul, *cells_, g.cells, column, row);
    // Marker and grids are siblings in the panel, so the marker has to be on top to be seen over
    // the cells.
    PctGrdLambda->raise();
}

void FRM_VEPLambda::afterPlacing()
{
    // The panel's own layout goes first, because it sizes the caption from which the next call
    // computes the grids.
    frameLayout_.apply(FrmEmulation->size());
    placeEmulationGrids();
    // The boxes are 405 twips high in the design and their caption 375, which is 27 against 25
    // pixels at 96 dpi. They take the caption's height here and keep their width.
    for (QLineEdit* box : levels_)
        box->resize(box->width(), LblEmulLevAlto->height());
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

// ---- texts and lists ----

QString FRM_VEPLambda::sep() const { return state_.startup.DecimalSeparator; }

QString FRM_VEPLambda::text(int entry) const { return state_.language.LanguageDictionary.currentText(entry); }

// Any nonzero request number counts as busy, whichever request it is.
bool FRM_VEPLambda::stateBusy() const { return state_.link.PendingRequest != 0; }

int FRM_VEPLambda::typePosition() const { return CmbSondaSel->currentIndex(); }

void FRM_VEPLambda::CaricaLingua()
{
    const ClsLingue& d = state_.language.LanguageDictionary;
    const int marker = d.findEntry(MarkerSection, 0);
    // Offsets count from the section's own entry: with the section found at 200, offset 12 reads
    // entry 212. A section that is not found gives a negative marker and therefore an empty text,
    // not some other section's entry.
    const auto caption = [&](int offset) { return marker >= 0 ? d.currentText(marker + offset) : QString(); };
    captions_.load(d);
    // The corner title is a grid cell, which captions_ does not cover, so it is set by hand.
    title_->setTextMatrix(0, 0, caption(12));
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

void FRM_VEPLambda::RiempiCmbSwtch(const QStringList& FileArr)
{
    const LambdaLists lists = lambdaLists(FileArr, state_.startup.config.LambdaSensorTypes,
                                          {text(19), text(18), {text(51), text(52), text(53)}});
    // Delay and filter lists may be absent from the result, and then the box keeps the items it
    // has. The four lists at the end are refilled each time.
    if (lists.delay)
        setItems(CmbRitardo, *lists.delay);
    if (lists.filter)
        setItems(CmbFiltro, *lists.filter);
    // Only the key scan can fail, on its last line: the box ends the scan,
    // before the fixed lists are filled.
    for (int e = 0; e < lists.errors; ++e)
        ShowErrorMessage(state_.prompts, state_.edition.windowTitle, objectName() + QStringLiteral("Error 003"),
                         QStringLiteral("Config error"));
    setItems(CmbAbilEmula, lists.emulation);
    setItems(CmbSonda1, lists.input1);
    setItems(CmbSonda2, lists.input2);
    setItems(CmbSondaSel, lists.probeTypes);
}

void FRM_VEPLambda::ApplicaGatePagina(qint32 accessLevel, bool firstEdition)
{
    // The rule for what is seen at which access level and edition lives in lambdaPageVisibility;
    // this method only carries it over to the controls.
    const LambdaPageVisibility v = lambdaPageVisibility(firstEdition, accessLevel);
    SHP[1]->setVisible(v.upperOnlyPanel);
    for (QWidget* w : {SHP[0], SHP[2], SHP[3]})
        w->setVisible(v.upperMiddlePanels);
    LblFiltro->setVisible(v.filter);
    CmbFiltro->setVisible(v.filter);
    LblRitardo->setVisible(v.delay);
    CmbRitardo->setVisible(v.delay);
    for (QWidget* w : std::initializer_list<QWidget*> {LblLambdaOut1, LblLambdaOut2, TxtLambdaOut1, TxtLambdaOut2,
                                                       LblAnte, LblPost, LblEmulLevAlto, LblEmulLevBasso})
        w->setVisible(v.middleArea);
    for (QLineEdit* box : levels_)
        box->setVisible(v.middleArea);
    FrmEmulation->setVisible(v.table);
    LblAbilEmula->setVisible(v.emulationCaption);
    // Not the last word on the switch: AggiornaSelezioni sets its visibility again from the
    // refresh, so the call that runs later wins.
    CmbAbilEmula->setVisible(v.emulationSwitch);
}

// ---- refresh ----

LambdaRefresh FRM_VEPLambda::ecuRefresh() const
{
    // The delays go along as texts, just as CmbRitardo_Click hands over the item's text instead of
    // its index. For the filter the number of items is enough.
    QStringList delays;
    for (int i = 0; i < CmbRitardo->count(); ++i)
        delays << CmbRitardo->itemText(i);
    LambdaRefreshInput in;
    // The input points straight into the program state and copies no blocks, so it is meant for
    // this one call and must not be kept.
    in.blocks = &state_.link.EcuBlocks;
    in.lambdaTypes = &state_.startup.config.LambdaSensorTypes;
    in.filterItems = CmbFiltro->count();
    in.delayItems = delays;
    in.accessLevel = state_.shell.AccessLevel;
    in.firstEdition = state_.edition.isFirst();
    in.decimalSeparator = sep();
    return lambdaRefresh(in);
}

void FRM_VEPLambda::showEcuLists(const LambdaRefresh& r)
{
    select(CmbSondaSel, r.typePosition);
    select(CmbAbilEmula, r.emulationPosition);
    select(CmbSonda1, r.input1);
    select(CmbSonda2, r.input2);
    if (r.filter)
        CmbFiltro->setCurrentIndex(-1);
    select(CmbFiltro, r.filter);
    select(CmbRitardo, r.delay);
}

void FRM_VEPLambda::AggiornaSelezioni()
{
    // The page shows the blocks again: an edit still waiting is given up.
    if (marks_.any()) {
        marks_ = {};
        QApplication::beep();
    }
    // Set until the end of the method, so that neither the new texts nor the change of focus below
    // is handled as the user's doing.
    UpdatingControls = true;
    const LambdaRefresh r = ecuRefresh();
    showEcuLists(r);
    TxtEmulLevAltoAnte->setEnabled(r.frontLevelsEnabled);
    TxtEmulLevBassoAnte->setEnabled(r.frontLevelsEnabled);
    for (QWidget* w : std::initializer_list<QWidget*> {TxtEmulLevAltoPost, TxtEmulLevBassoPost, GrdBar, GrdEmul, GrdRpm})
        w->setEnabled(r.rearAndTableEnabled);
    for (int k = 0; k < 4; ++k)
        if (r.levels[k]) {
            // A level the refresh delivers replaces whatever is in the box, even a half-typed
            // number, and the edited colour goes with it.
            levels_[k]->setText(*r.levels[k]);
            setLevelColour(levels_[k], false);
        }
    for (int c = 0; c < EmulTableColumns; ++c)
        if (r.rpmAxis[c])
            rpm_->setTextMatrix(0, c, *r.rpmAxis[c]);
    for (int row = 0; row < EmulTableRows; ++row)
        if (r.pressureAxis[row])
            pressure_->setTextMatrix(row, 0, *r.pressureAxis[row]);
    tableTag_ = r.tableTag;
    // The refresh stores its cells column by column. If the table had 5 rows, column 2 and row 1
    // would be element 2 * 5 + 1 = 11; swapping the factors would scatter the values.
    for (int c = 0; c < EmulTableColumns; ++c)
        for (int row = 0; row < EmulTableRows; ++row)
            if (const auto& cell = r.cells[c * EmulTableRows + row])
                cells_->setTextMatrix(row, c, *cell);
    if (state_.edition.isFirst()) {
        CmbAbilEmula->setVisible(r.switchVisible);
        LblAdatAttiva->setVisible(r.obdActiveVisible);
    } else {
        // Outside the first edition both controls stay hidden, even if ApplicaGatePagina has just
        // shown the switch.
        CmbAbilEmula->hide();
        LblAdatAttiva->hide();
    }
    CmbSonda1->setEnabled(r.listsEnabled);
    CmbSonda2->setEnabled(r.listsEnabled);
    CmbFiltro->setEnabled(r.listsEnabled);
    CmbRitardo->setEnabled(r.delayEnabled);
    // Notes which connection these values belong to; shownFrom() goes along with the picks, table
    // edits and levels sent later.
    drawnFrom(state_.link.Connected);
    // Has to come before the guard is lifted: a level box losing the focus with the guard off
    // would put its saved value back over the text just refreshed.
    LblTipoSonda->setFocus();
    UpdatingControls = false;
}

void FRM_VEPLambda::AggiornaVisualizzazioniLambda()
{
    const QList<EcuBlock>& blocks = state_.link.EcuBlocks;
    // The emulation bit decides only about the two output texts; while it is off they keep their
    // last values. The marker below follows the live data either way.
    if (tableValueOr(blocks, B::Settings, LambdaParam::SettingsBits) & LambdaParam::EmulationBit) {
        const EcuBlock& smoothed = state_.link.FilteredLive;
        setFittedText(TxtLambdaOut1, FormatThousandths(blockValueOr(smoothed, 38), 3, sep()));
        setFittedText(TxtLambdaOut2, FormatThousandths(blockValueOr(smoothed, 39), 3, sep()));
    }
    // Before the first refresh the axes are blank and offer nothing to place the marker by, so it
    // stays where it is.
    if (rpm_->TextMatrix(0, 0).isEmpty())
        return;
    QList<QString> rpmAxis, pressureAxis;
    for (int c = 0; c < EmulTableColumns; ++c)
        rpmAxis << rpm_->TextMatrix(0, c);
    for (int r = 0; r < EmulTableRows; ++r)
        pressureAxis << pressure_->TextMatrix(r, 0);
    const int column = liveAxisIndex(rpmAxis, tableValueOr(blocks, B::LiveData, 32), sep());
    const int row = liveAxisIndex(pressureAxis, tableValueOr(blocks, B::LiveData, 48), sep());
    const TwipsRect cells = pixelRectToTwips(GrdEmul->geometry());
    // The first cell's size stands for all of them, as placeEmulationGrids gives every column one
    // width and every row one height.
    const TwipsRect cell = pixelRectToTwips(QRect(0, 0, GrdEmul->columnWidth(0), GrdEmul->rowHeight(0)));
    // The added 15 twips set the marker a pixel inside the cell. With cells starting at 1500 and
    // 1200 wide, column 2 gives 1500 + 2400 + 15 = 3915 twips, which is 261 pixels at 96 dpi.
    PctGrdLambda->move(twipsToPixelRect({cells.left + cell.width * column + 15, cells.top + cell.height * row + 15, 240,
                                         240})
                           .topLeft());
}

// ---- list picks ----

void FRM_VEPLambda::carry(const LambdaPick& pick)
{
    // Two outcomes return quietly, a pick ignored while the link is idle and a pick that was
    // posted. The OBD case explains itself in a message; what remains falls through to the beep,
    // and the lists go back to the ECU's values.
    switch (pick.outcome) {
    case LambdaPick::Outcome::Ignore:
        // The mailbox takes one request at a time: the pick is refused below.
        if (!stateBusy())
            return;
        break;
    case LambdaPick::Outcome::Refuse: break;
    case LambdaPick::Outcome::ObdMessage:
        state_.prompts.showMessage(state_.edition.windowTitle, text(36), UserPrompts::Icon::None,
                                   UserPrompts::Buttons::Ok);
        showEcuListsAgain();
        return;
    case LambdaPick::Outcome::Post:
        // The patches are stored inside the callback, which leaves it to stageAndPost when that
        // happens. A patch the pick does not carry leaves the one in state_.requests as it was. A
        // false result means nothing was posted and ends in the beep below.
        if (stageAndPost(state_.link, *state_.forms.FrmUpdate, pick.request, true, [&] {
                if (pick.block2)
                    state_.requests.Block2Patches = *pick.block2;
                if (pick.block3)
                    state_.requests.Block3Patches = *pick.block3;
                if (pick.block11)
                    state_.requests.Block11Patches = *pick.block11;
                if (pick.tableTag)
                    tableTag_ = *pick.tableTag;
            }, shownFrom()))
            return;
        break;
    }
    QApplication::beep();
    showEcuListsAgain();
}

// Nothing was sent: the lists show what the ECU holds again at once, as no
// refresh may follow the running request (the switch's never does).
void FRM_VEPLambda::showEcuListsAgain()
{
    UpdatingControls = true;
    showEcuLists(ecuRefresh());
    UpdatingControls = false;
}

void FRM_VEPLambda::CmbSondaSel_Click(int index)
{
    // With a request pending the pick is not even looked up: carry gets an empty one and puts the
    // list back. The other settings lists do the same.
    if (!UpdatingControls)
        carry(stateBusy() ? LambdaPick {}
                          : pickProbeType(state_.link.EcuBlocks, state_.startup.config.LambdaSensorTypes, index));
}

void FRM_VEPLambda::CmbSonda1_Click(int index)
{
    if (!UpdatingControls)
        carry(stateBusy() ? LambdaPick {} : pickInput1(state_.link.EcuBlocks, index));
}

void FRM_VEPLambda::CmbSonda2_Click(int index)
{
    if (!UpdatingControls)
        carry(stateBusy() ? LambdaPick {} : pickInput2(state_.link.EcuBlocks, index));
}

void FRM_VEPLambda::CmbFiltro_Click(int index)
{
    if (!UpdatingControls)
        carry(stateBusy() ? LambdaPick {} : pickFilter(state_.link.EcuBlocks, index));
}

void FRM_VEPLambda::CmbRitardo_Click(int index)
{
    if (!UpdatingControls)
        carry(stateBusy() ? LambdaPick {} : pickDelay(state_.link.EcuBlocks, CmbRitardo->itemText(index), sep()));
}

void FRM_VEPLambda::CmbAbilEmula_Click(int index)
{
    // Unlike the settings lists, the switch does not give up at once when the link is busy:
    // pickEmulation is told which request is pending and decides for itself.
    if (!UpdatingControls)
        carry(pickEmulation(state_.link.EcuBlocks, index, state_.link.PendingRequest));
}

// ---- the table ----

GridAdapter* FRM_VEPLambda::adapterOf(const QObject* grid) const
{
    // Null means the object is not one of the three editable grids; eventFilter uses this as its
    // test, and the marking methods return on it.
    if (grid == GrdRpm)
        return rpm_.get();
    if (grid == GrdBar)
        return pressure_.get();
    if (grid == GrdEmul)
        return cells_.get();
    return nullptr;
}

void FRM_VEPLambda::markCurrentCell(QTableWidget* grid)
{
    GridAdapter* g = adapterOf(grid);
    if (!g || UpdatingControls || repaintingCells_)
        return;
    // The whole grid is repainted first and the current cell after it; the other way round the
    // yellow would be wiped out at once.
    unmarkGridCells(grid);
    g->setCellColors(g->Row(), g->Col(), Rgb::Black, Rgb::Yellow);
}

void FRM_VEPLambda::unmarkGridCells(QTableWidget* grid)
{
    GridAdapter* g = adapterOf(grid);
    if (!g || UpdatingControls || repaintingCells_)
        return;
    // Keeps the two marking methods from entering again should recolouring a cell raise a signal
    // that leads back here.
    repaintingCells_ = true;
    const RgbColor colour = g == cells_.get() ? CellColour : AxisColour;
    for (int r = 0; r < g->Rows(); ++r)
        for (int c = 0; c < g->Cols(); ++c)
            g->setCellColors(r, c, Rgb::Black, colour);
    repaintingCells_ = false;
}

bool FRM_VEPLambda::gridKeyDown(QTableWidget* grid, int virtualKey, Qt::KeyboardModifiers modifiers)
{
    // A code that is no step key gives 0, and false lets the table handle the key itself. From
    // here on the key counts as used, even when nothing is changed.
    const int direction = compStepDirection(virtualKey);
    if (direction == 0)
        return false;
    if (state_.session.SearchingForEcu) {
        QApplication::beep();
        return true;
    }
    // Holding a key down sends further key presses, so a hold already under way has to swallow
    // them, without a beep, or each repeat would start a new one.
    if (state_.link.PendingRequest != 0 || hold_.held() || hold_.running())
        return true;
    const bool shift = onlyShift(modifiers);
    if (grid == GrdEmul) {
        hold_.setSlicesPerStep(CellSlicesPerStep);
        // The hold gets two actions: the step, repeated while the key is down, and the commit that
        // ends it. One long press is thus written once, not once per step.
        hold_.press([this, direction, shift] { stepEmulationCells(*cells_, direction, shift, offsets(), typePosition(), sep()); },
                    [this] { commit(LambdaGrid::Cells); });
        return true;
    }
    const bool rpm = grid == GrdRpm;
    GridAdapter& g = rpm ? *rpm_ : *pressure_;
    // The axis hold carries its value from step to step and has to outlive this method, so the
    // callback shares its ownership.
    auto axis = std::make_shared<AxisHold>(rpm ? rpmAxisHold(g, shift) : pressureAxisHold(g, shift));
    // Row and column are fixed when the key goes down, so the later steps keep writing to the cell
    // where the hold began.
    const int row = g.Row();
    const int col = g.Col();
    hold_.setSlicesPerStep(AxisSlicesPerStep);
    hold_.press([&g, axis, row, col, direction] { g.setTextMatrix(row, col, QString::number(axis->next(direction))); },
                [this, rpm] { commit(rpm ? LambdaGrid::RpmAxis : LambdaGrid::PressureAxis); });
    return true;
}

void FRM_VEPLambda::gridKeyUp(QTableWidget* grid, const QKeyEvent& release)
{
    // Auto-repeat can report releases while the key is still down; taking one for real would end
    // the hold early.
    if (release.isAutoRepeat())
        return;
    hold_.release();
    // Code 13 is Enter. It opens the value dialog from the cells only, not from the axes, and only
    // with no request pending.
    if (grid == GrdEmul && designKeyCode(release) == 13 && state_.link.PendingRequest == 0)
        enterValue();
}

LambdaTableView FRM_VEPLambda::tableView() const
{
    // Built afresh for each use: the adapters go in as the live grids, while offsets, separator
    // and connection are read at that moment.
    return {*cells_, *rpm_, *pressure_, offsets(), sep(), shownFrom()};
}

void FRM_VEPLambda::commit(LambdaGrid grid) { commitOrMarkLambdaGrid(state_, tableView(), grid, marks_); }

// An open value dialog counts as an edit under way too, because enterValue keeps UpdatingControls
// set as long as it is shown.
void FRM_VEPLambda::writeWaitingEdits()
{
    // A running hold's commit or the value dialog's takes the marks along.
    if (!UpdatingControls && !hold_.held() && !hold_.running())
        serveLambdaMarks(state_, tableView(), marks_);
}

void FRM_VEPLambda::enterValue()
{
    if (state_.session.SearchingForEcu) {
        QApplication::beep();
        return;
    }
    // The dialog takes the focus from the grid and runs its own event loop. With the guard set,
    // marking and unmarking return at once, so the cells keep their colours until it closes.
    UpdatingControls = true;
    const bool confirmed = AskEnteredValue(state_, *window(), LambdaEmulationGridLimits);
    UpdatingControls = false;
    if (confirmed) {
        // Amount and mode come from the shared startup values, where the dialog leaves them, so
        // they are read only after it has been confirmed.
        ApplyEnteredValueToCells(*cells_, state_.startup.values.EnterValueAmount, state_.startup.values.EnterValueMode,
                                 offsets(), typePosition(), sep());
        commit(LambdaGrid::Cells);
    } else {
        QApplication::beep();
    }
    // Given back after a cancel as well, so that the arrow keys work on the cells again.
    GrdEmul->setFocus();
}

// ---- the level boxes ----

int FRM_VEPLambda::levelIndex(const QObject* box) const
{
    // The result doubles as a test: -1 says the object is not a level box, and eventFilter then
    // leaves it alone.
    for (int k = 0; k < 4; ++k)
        if (levels_[k] == box)
            return k;
    return -1;
}

void FRM_VEPLambda::setLevelColour(QLineEdit* box, bool edited) { box->setStyleSheet(edited ? Edited : Unedited); }

void FRM_VEPLambda::restoreLevel(QLineEdit* box)
{
    // Read before setText, which moves the caret to the end. It is then put back one place to the
    // left, so 3 becomes 2 and 0 stays 0.
    const int caret = box->cursorPosition();
    box->setText(listNumberText(LevelBoxSavedValue, sep()));
    box->setCursorPosition(caret > 0 ? caret - 1 : 0);
}

void FRM_VEPLambda::levelKeyUp(QLineEdit* box, const QKeyEvent& key)
{
    const int caret = box->cursorPosition();
    const QString normal = normaliseLevelSeparator(box->text(), sep());
    // The text is replaced only when a separator really changed, because setText would otherwise
    // disturb the caret on every key released.
    if (normal != box->text()) {
        box->setText(normal);
        box->setCursorPosition(caret);
    }
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
        confirmLevel(box);
}

void FRM_VEPLambda::confirmLevel(QLineEdit* box)
{
    // Takes a typed level in stages: validate it for the probe type, fit it to its partner, turn
    // it into a count, write or mark that count, and show it again in volts. A text failing
    // validation or conversion brings back the saved value, and nothing is written.
    const int k = levelIndex(box);
    if (k < 0)
        return;
    const std::optional<QString> valid = validatedLevelText(box->text(), typePosition(), sep());
    if (!valid) {
        state_.prompts.showMessage(state_.edition.windowTitle, text(2), UserPrompts::Icon::None,
                                   UserPrompts::Buttons::Ok);
        restoreLevel(box);
        return;
    }
    // Validation may hand back a corrected text instead of refusing, and the stages below work
    // with that one.
    if (*valid != box->text()) {
        const int caret = box->cursorPosition();
        box->setText(*valid);
        box->setCursorPosition(caret > 0 ? caret - 1 : 0);
    }
    setLevelColour(box, false);
    // Front high 0, front low 1, rear high 2, rear low 3: the partner is the other of the pair.
    const bool high = k % 2 == 0;
    // Index 2, the rear high level, is even and pairs with 3; index 3 pairs with 2. The partner is
    // only read here, and its own text stays unchanged.
    const QString coupled = coupledLevelText(box->text(), levels_[high ? k + 1 : k - 1]->text(), high, sep());
    if (coupled != box->text())
        box->setText(coupled);
    const std::optional<qint32> count = levelCount(box->text(), sep());
    if (!count) {
        // The block keeps levels in single bytes.
        QApplication::beep();
        restoreLevel(box);
        // restoreLevel writes with the guard off, so textChanged may have coloured the box as
        // edited; the plain colour is put back here.
        setLevelColour(box, false);
        return;
    }
    writeOrMarkLambdaLevel(state_, tableView(), k, *count, marks_);
    const int caret = box->cursorPosition();
    UpdatingControls = true;
    // The box shows the count turned back into volts, which is what is stored and may differ a
    // little from what was typed.
    box->setText(lambdaVoltsText(*count, sep()));
    box->setCursorPosition(caret);
    UpdatingControls = false;
    // The confirmed level becomes the saved value; without this, leaving the box would bring back
    // the one from before the edit.
    LevelBoxSavedValue = listItemNumber(box->text(), sep()).value_or(0.0);
}

// ---- events ----

bool FRM_VEPLambda::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The grids are tried first and leave through their own return, so the code for the level
    // boxes below never sees their events. True is returned only for keys the page has used up.
    if (auto* grid = qobject_cast<QTableWidget*>(watched); grid && adapterOf(grid)) {
        switch (type) {
        case QEvent::FocusIn: markCurrentCell(grid); break;
        case QEvent::FocusOut:
            // Once the focus has gone, the key's release goes to another widget, so a hold left
            // running would have nothing to stop it.
            hold_.interrupt();
            unmarkGridCells(grid);
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // Swallowed so that the table does not also act on the key, by moving the current cell
            // for instance.
            if (gridKeyDown(grid, designKeyCode(*key), key->modifiers()))
                return true;
            break;
        }
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            const int vb = designKeyCode(*key);
            // Runs for every release, before the decision whether the table may see the key as
            // well.
            gridKeyUp(grid, *key);
            if (compStepDirection(vb) != 0 || vb == 13)
                return true;
            break;
        }
        default: break;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (const int k = levelIndex(watched); k >= 0) {
        // One saved value serves all four boxes, as only one can have the focus at a time. A text
        // that is not a number is saved as 0.
        if (type == QEvent::FocusIn)
            LevelBoxSavedValue = listItemNumber(levels_[k]->text(), sep()).value_or(0.0);
        else if (type == QEvent::FocusOut && !UpdatingControls) {
            // The refresh parks the focus elsewhere: its own texts stay.
            UpdatingControls = true;
            // Leaving a box without Enter undoes the typing: only confirmLevel moves the saved
            // value on, so what comes back is the level last confirmed or found on entering.
            levels_[k]->setText(listNumberText(LevelBoxSavedValue, sep()));
            UpdatingControls = false;
            setLevelColour(levels_[k], false);
        } else if (type == QEvent::KeyRelease) {
            levelKeyUp(levels_[k], *static_cast<QKeyEvent*>(event));
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FRM_VEPLambda::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // When another window comes to the front with a key still down, the release is not delivered
    // here, so the hold is ended now.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        hold_.interrupt();
}
