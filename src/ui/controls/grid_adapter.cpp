/*
 * Runs a QTableWidget as a grid whose cells keep their full text in a role of their own, apart
 * from the shrunk or cut text they show. A text or font size setter stores its value and leaves a
 * fit request on the cell; the measuring waits until the shown text or font is read, and its
 * results are shared through one FitMemory. Painting goes through PictureDelegate, which keeps
 * finished cells as images and copies them where the paint target allows it. setSize creates the
 * items that setFixed relies on, and setRedraw brackets bulk changes so that they end in one
 * repaint.
 */
#include "ui/controls/grid_adapter.h"

#include "ui/controls/text_fit.h"

#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <optional>

// A grid holds few distinct texts (a map's numbers), each fitted alike.
class FitMemory {
public:
    // Holds what the fitted result depends on, so cells with equal requests can share one result.
    struct Request {
        QFont font;
        QString text;
        QSize box;
        bool operator==(const Request&) const = default;
        friend size_t qHash(const Request& r, size_t seed = 0)
        {
            return qHashMulti(seed, r.font, r.text, r.box.width(), r.box.height());
        }
    };

    // Returns a copy, because a later call may clear the table and destroy the entry. The clear
    // comes before the insert, so `found` is still valid when it is read.
    FittedText fitted(const Request& request)
    {
        auto found = fits_.constFind(request);
        if (found == fits_.constEnd()) {
            if (fits_.size() >= MaxRememberedFits)
                fits_.clear();
            found = fits_.insert(request, fitTextToBox(request.font, request.text, request.box, false));
        }
        return *found;
    }

private:
    // Fitted texts remembered before the memory starts again.
    static constexpr int MaxRememberedFits = 4096;

    QHash<Request, FittedText> fits_;
};

namespace {

// The text as it was set. TextMatrix reads this role, since the display text may have been cut.
constexpr int FullTextRole = Qt::UserRole + 1;
// A flag for the grid's one shared picture, while CellImageRole holds a pixmap of the cell's own.
constexpr int PictureRole = Qt::UserRole + 2;
constexpr int CellImageRole = Qt::UserRole + 3;
// The cell's own point size; no value, or 0, means the size of the grid's font.
constexpr int FontSizeRole = Qt::UserRole + 4;
// Room the cell's frame and margins take from its text.
constexpr int CellMargin = 8;
// Changes made with redrawing off beyond which the grid is repainted whole.
constexpr int BulkChanges = 16;

// What a cell's paint depends on when it carries no picture of its own.
struct CellLook {
    QString text;
    QFont font;
    QPalette palette;
    QRgb back = 0;
    QSize size;
    // The style's state flags, so a selected cell is kept apart from the same cell unselected.
    int state = 0;
    int alignment = 0;
    int features = 0;
    int elide = 0;
    int direction = 0;
    // Cache key of the shared picture, or 0 when the cell does not show it, so a new picture makes
    // a new look.
    qint64 picture = 0;
    QImage::Format format = QImage::Format_Invalid;
    bool operator==(const CellLook&) const = default;
};

// Hashes some of the fields only. Looks that differ just in alignment or direction get the same
// hash and are told apart by operator==, while equal looks still hash alike, as QHash requires.
size_t qHash(const CellLook& k, size_t seed = 0)
{
    return qHashMulti(seed, k.text, k.font, k.back, k.size.width(), k.size.height(), k.state, k.picture,
                      k.palette.color(QPalette::Text).rgba());
}

// Distinct looks kept before the store starts again.
constexpr int MaxCachedLooks = 2048;

// The target a cell may be copied onto from the store: a raster image at
// whole pixels, nothing blended or scaled.
const QImage* plainRasterTarget(const QPainter* painter)
{
    QPaintEngine* engine = painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice()
        || engine->paintDevice()->devType() != QInternal::Image)
        return nullptr;
    // A shift of 10 pixels passes and one of 10.5 does not, since a copy at a fraction of a pixel
    // would have to be resampled.
    const QTransform& t = painter->deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy())
        || painter->compositionMode() != QPainter::CompositionMode_SourceOver || painter->opacity() != 1.0)
        return nullptr;
    // The devType check above is what makes this cast valid.
    const auto* image = static_cast<const QImage*>(engine->paintDevice());
    // At a ratio of 2 a stored cell, drawn at one image pixel per logical pixel, would be enlarged
    // and look coarse.
    return image->devicePixelRatio() == 1.0 ? image : nullptr;
}

// Draws the grid's picture over a cell's top-left corner, so the cell's
// text keeps its whole room. Most cells of a reloaded grid look like one
// painted before (the same number, colours and size), so a finished cell is
// kept and copied instead of being laid out and drawn again.
class PictureDelegate final : public QStyledItemDelegate {
public:
    PictureDelegate(QObject* parent, const QPixmap& picture) : QStyledItemDelegate(parent), picture_(picture) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QPixmap image = index.data(CellImageRole).value<QPixmap>();
        const bool picture = index.data(PictureRole).toBool() && !picture_.isNull();
        // A cell with an image of its own is drawn afresh each time, because CellLook has no field
        // for that image.
        if (image.isNull() && paintFromStore(painter, option, index, picture))
            return;
        QStyledItemDelegate::paint(painter, option, index);
        if (picture)
            painter->drawPixmap(option.rect.topLeft() + QPoint(1, 1), picture_);
        if (!image.isNull() && option.rect.height() > 0) {
            // Images are shrunk but not enlarged: one of 40 x 20 in a 20 x 20 cell becomes 20 x
            // 10, and one that fits keeps its size.
            const QPixmap fitted = image.height() > option.rect.height() || image.width() > option.rect.width()
                ? image.scaled(option.rect.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                : image;
            // QRect::center rounds down, which the added pixel makes up for: a cell 20 wide from 0
            // has its centre at 9, and an image 20 wide lands at 9 - 10 + 1 = 0.
            const QPoint corner = option.rect.center() - QPoint(fitted.width() / 2, fitted.height() / 2) + QPoint(1, 1);
            painter->drawPixmap(corner, fitted);
        }
    }

private:
    // False means that nothing was painted and the caller has to draw the cell itself.
    bool paintFromStore(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                        bool picture) const
    {
        const QImage* target = plainRasterTarget(painter);
        if (!target || option.rect.isEmpty())
            return false;
        QStyleOptionViewItem opt = option;
        // Reads the item's text and font, which is when a FittedCell carries out its waiting fit.
        initStyleOption(&opt, index);
        // Only a cell that paints every pixel of its own, and no focus frame,
        // whose pattern may follow the cell's place.
        if (opt.backgroundBrush.style() != Qt::SolidPattern || !opt.backgroundBrush.isOpaque()
            || (opt.state & QStyle::State_HasFocus) || !opt.icon.isNull()
            || (opt.features & (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration)))
            return false;
        // The values follow the order of CellLook's fields. Several neighbours are plain ints, so
        // a swapped pair would still compile.
        CellLook look {opt.text,
                       opt.font,
                       opt.palette,
                       opt.backgroundBrush.color().rgba(),
                       opt.rect.size(),
                       int(opt.state),
                       int(opt.displayAlignment),
                       int(opt.features),
                       int(opt.textElideMode),
                       int(opt.direction),
                       picture ? picture_.cacheKey() : 0,
                       target->format()};
        auto found = looks_.constFind(look);
        if (found == looks_.constEnd()) {
            // Emptied before the insert, so that the iterator used for the copy below stays valid.
            if (looks_.size() >= MaxCachedLooks)
                looks_.clear();
            found = looks_.insert(look, drawCell(painter, opt, picture, target->format()));
        }
        painter->drawImage(opt.rect.topLeft(), *found);
        return true;
    }

    // Draws the whole cell at the origin of an image in the target's own format, so that later
    // copies need no conversion.
    QImage drawCell(const QPainter* painter, const QStyleOptionViewItem& opt, bool picture,
                    QImage::Format format) const
    {
        QImage cell(opt.rect.size(), format);
        // A new QImage has undefined pixels.
        cell.fill(Qt::transparent);
        QPainter p(&cell);
        p.setRenderHints(painter->renderHints());
        QStyleOptionViewItem local = opt;
        local.rect.moveTopLeft(QPoint(0, 0));
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &local, &p, widget);
        if (picture)
            p.drawPixmap(QPoint(1, 1), picture_);
        return cell;
    }

    // A reference, so a picture set later is seen here without a call. The pixmap must live as
    // long as the delegate.
    const QPixmap& picture_;
    // Mutable because paint is const. Looks made with an earlier picture stay until the store is
    // next emptied.
    mutable QHash<CellLook, QImage> looks_;
};

// A cell whose shown text and font are those its last fitting request gives,
// worked out when they are first asked for (to paint the cell, or by a
// reader): a grid that is not on screen measures nothing.
class FittedCell final : public QTableWidgetItem {
public:
    // Lets GridAdapter::fit recognise these cells before it casts to them.
    static constexpr int Type = QTableWidgetItem::UserType + 1;

    explicit FittedCell(std::shared_ptr<FitMemory> memory) : QTableWidgetItem(Type), memory_(std::move(memory)) {}

    void requestFit(const FitMemory::Request& request)
    {
        // An equal request keeps the result already worked out and causes no repaint.
        if (request_ == request)
            return;
        request_ = request;
        fitted_.reset();
        // The view repaints the cell on any change of its data.
        QTableWidgetItem::setData(FitRequestRole, ++requests_);
    }

    QVariant data(int role) const override
    {
        // Without a request, as in a new cell or after a direct setData of text or font, the
        // item's stored data answers.
        if (request_ && isFitted(role)) {
            const FittedText& shown = fitted();
            return role == Qt::FontRole ? QVariant(shown.font) : QVariant(shown.text);
        }
        return QTableWidgetItem::data(role);
    }

    // A text or font set on the cell itself replaces the fitted one, as it
    // would have replaced it had the fitting been done at once.
    void setData(int role, const QVariant& value) override
    {
        if (request_ && isFitted(role)) {
            // Copied before the reset, as fitted() needs the request. Both values are then stored
            // in the item, so replacing the font alone keeps the shown text, and the other way
            // round.
            const FittedText shown = fitted();
            request_.reset();
            QTableWidgetItem::setData(Qt::DisplayRole, shown.text);
            QTableWidgetItem::setData(Qt::FontRole, shown.font);
        }
        QTableWidgetItem::setData(role, value);
    }

private:
    static constexpr int FitRequestRole = Qt::UserRole + 5;

    static bool isFitted(int role)
    {
        // QTableWidgetItem treats the edit and display texts as one, so both give the fitted text.
        return role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::FontRole;
    }

    // Call only while request_ holds a value. The result is kept until requestFit takes a
    // different request.
    const FittedText& fitted() const
    {
        if (!fitted_)
            fitted_ = memory_->fitted(*request_);
        return *fitted_;
    }

    std::shared_ptr<FitMemory> memory_;
    std::optional<FitMemory::Request> request_;
    mutable std::optional<FittedText> fitted_;
    // Rises with each new request, because QTableWidgetItem::setData reports no change when the
    // value equals the stored one.
    qint64 requests_ = 0;
};

QColor toQColor(RgbColor c) { return QColor(c.r, c.g, c.b); }
RgbColor toRgb(const QColor& c) { return {quint8(c.red()), quint8(c.green()), quint8(c.blue())}; }

} // namespace

GridAdapter::GridAdapter(QTableWidget* table)
    : table_(table), font_(table->font()), fits_(std::make_shared<FitMemory>())
{
    // Heading cells are ordinary cells in the first fixedRows_ rows and fixedCols_ columns, so the
    // table's own headers are not used.
    table_->horizontalHeader()->hide();
    table_->verticalHeader()->hide();
    table_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setWordWrap(false);
    // setItemDelegate takes no ownership, so the table is made the parent. The delegate refers to
    // picture_ itself, not to a copy.
    table_->setItemDelegate(new PictureDelegate(table_, picture_));
}

// Asks for no repaint; a cell shows the new picture when it is next painted.
void GridAdapter::setPicture(const QPixmap& picture) { picture_ = picture; }

void GridAdapter::setGridFont(const QFont& font)
{
    font_ = font;
    table_->setFont(font);
    refitTexts();
}

void GridAdapter::setCellSizes(int columnWidth, int rowHeight)
{
    for (int c = 0; c < table_->columnCount(); ++c)
        table_->setColumnWidth(c, columnWidth);
    for (int r = 0; r < table_->rowCount(); ++r)
        table_->setRowHeight(r, rowHeight);
    // Comes after the resizing, because fit reads the column widths and row heights from the
    // table.
    refitTexts();
}

void GridAdapter::refitTexts()
{
    // The state found is put back rather than set to on, as cellChanging may have turned updates
    // off for a bulk change still under way.
    const bool updates = table_->updatesEnabled();
    table_->setUpdatesEnabled(false);
    for (int r = 0; r < Rows(); ++r)
        for (int c = 0; c < Cols(); ++c)
            fit(item(r, c), r, c);
    table_->setUpdatesEnabled(updates);
}

int GridAdapter::Rows() const { return table_->rowCount(); }
int GridAdapter::Cols() const { return table_->columnCount(); }

void GridAdapter::setSize(int rows, int cols)
{
    // Deletes the old items with their texts, colours and images; nothing is carried over to the
    // new size.
    table_->clear();
    table_->setRowCount(std::max(rows, 0));
    table_->setColumnCount(std::max(cols, 0));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            auto* cell = new FittedCell(fits_);
            cell->setData(FullTextRole, QString());
            cell->setForeground(QColor(Qt::black));
            cell->setBackground(QColor(Qt::white));
            cell->setTextAlignment(Qt::AlignCenter);
            table_->setItem(r, c, cell);
        }
    }
    // Marks the new items and fits the heading counts to the new size: 3 fixed rows in a grid of
    // now 2 rows become 1.
    setFixed(fixedRows_, fixedCols_);
}

void GridAdapter::setFixed(int rows, int cols)
{
    // At least one row and one column stay free of headings; an empty grid gives 0.
    fixedRows_ = std::clamp(rows, 0, std::max(Rows() - 1, 0));
    fixedCols_ = std::clamp(cols, 0, std::max(Cols() - 1, 0));
    markFixedCells();
}

// Expects an item in each cell, as setSize leaves them.
void GridAdapter::markFixedCells()
{
    for (int r = 0; r < Rows(); ++r) {
        for (int c = 0; c < Cols(); ++c) {
            // A cell is a heading if either its row or its column is fixed. Headings stay enabled
            // but cannot be selected.
            const bool heading = r < fixedRows_ || c < fixedCols_;
            item(r, c)->setFlags(heading ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        }
    }
}

// Gives null outside the grid, which the setters take as nothing to do and the getters answer with
// a default.
QTableWidgetItem* GridAdapter::item(int row, int col) const
{
    if (row < 0 || col < 0 || row >= Rows() || col >= Cols())
        return nullptr;
    return table_->item(row, col);
}

void GridAdapter::fit(QTableWidgetItem* cell, int row, int col) const
{
    if (!cell)
        return;
    // A column 60 wide and a row 20 high leave a box of 52 x 18. Very small cells still get 1 x 1.
    const QSize box(std::max(table_->columnWidth(col) - CellMargin, 1), std::max(table_->rowHeight(row) - 2, 1));
    // Taken from the grid's font, not from the cell's, which may already be shrunk and would
    // shrink further with each refit.
    const QFont font = cellFont(cell);
    const QString text = cell->data(FullTextRole).toString();
    if (cell->type() == FittedCell::Type) {
        static_cast<FittedCell*>(cell)->requestFit({font, text, box});
        return;
    }
    // Items of another type cannot hold a request, so they are fitted at once.
    const FittedText fitted = fittedText(font, text, box);
    cell->setFont(fitted.font);
    cell->setText(fitted.text);
}

FittedText GridAdapter::fittedText(const QFont& font, const QString& text, const QSize& box) const
{
    return fits_->fitted({font, text, box});
}

QFont GridAdapter::cellFont(const QTableWidgetItem* cell) const
{
    QFont font = font_;
    const double points = cell->data(FontSizeRole).toDouble();
    if (points > 0)
        font.setPointSizeF(points);
    return font;
}

double GridAdapter::cellFontSize(int row, int col) const
{
    const QTableWidgetItem* cell = item(row, col);
    return cell ? cell->data(FontSizeRole).toDouble() : 0;
}

void GridAdapter::setCellFontSize(int row, int col, double points)
{
    QTableWidgetItem* cell = item(row, col);
    // Negative sizes count as 0, which returns the cell to the grid's font size.
    points = std::max(points, 0.0);
    if (!cell || cell->data(FontSizeRole).toDouble() == points)
        return;
    cellChanging();
    cell->setData(FontSizeRole, points > 0 ? QVariant(points) : QVariant());
    fit(cell, row, col);
}

QString GridAdapter::TextMatrix(int row, int col) const
{
    const QTableWidgetItem* cell = item(row, col);
    return cell ? cell->data(FullTextRole).toString() : QString();
}

void GridAdapter::setTextMatrix(int row, int col, const QString& text)
{
    QTableWidgetItem* cell = item(row, col);
    // Compared with the full text, since the shown one may be cut. An unchanged text is not
    // counted as a change.
    if (!cell || cell->data(FullTextRole).toString() == text)
        return;
    cellChanging();
    cell->setData(FullTextRole, text);
    fit(cell, row, col);
}

// Without a current cell currentRow is -1, and the first row below the headings is given.
int GridAdapter::Row() const { return std::max(table_->currentRow(), fixedRows_); }
int GridAdapter::Col() const { return std::max(table_->currentColumn(), fixedCols_); }

// The row of the selection's corner opposite the current cell: in a range of rows 2 to 5, current
// row 2 gives 5 and current row 5 gives 2. If no selected range holds the current cell, its own
// row is given.
int GridAdapter::RowSel() const
{
    const int row = Row();
    const int col = Col();
    for (const QTableWidgetSelectionRange& range : table_->selectedRanges()) {
        if (row >= range.topRow() && row <= range.bottomRow() && col >= range.leftColumn()
            && col <= range.rightColumn())
            return row == range.topRow() ? range.bottomRow() : range.topRow();
    }
    return row;
}

// Works as RowSel does, across columns: in columns 1 to 4, current column 4 gives 1.
int GridAdapter::ColSel() const
{
    const int row = Row();
    const int col = Col();
    for (const QTableWidgetSelectionRange& range : table_->selectedRanges()) {
        if (row >= range.topRow() && row <= range.bottomRow() && col >= range.leftColumn()
            && col <= range.rightColumn())
            return col == range.leftColumn() ? range.rightColumn() : range.leftColumn();
    }
    return col;
}

void GridAdapter::setSelection(int row, int col, int rowSel, int colSel)
{
    // With no free cell there is nothing to select, and the clamps below would get an upper bound
    // under their lower one.
    if (Rows() <= fixedRows_ || Cols() <= fixedCols_)
        return;
    const auto rowIn = [this](int r) { return std::clamp(r, fixedRows_, Rows() - 1); };
    const auto colIn = [this](int c) { return std::clamp(c, fixedCols_, Cols() - 1); };
    row = rowIn(row);
    col = colIn(col);
    rowSel = rowIn(rowSel);
    colSel = colIn(colSel);
    table_->clearSelection();
    // NoUpdate moves the current cell without selecting it. It stays on the corner (row, col),
    // from which RowSel and ColSel find the other one.
    table_->setCurrentCell(row, col, QItemSelectionModel::NoUpdate);
    // The range wants its top-left corner first, whichever way the selection was given.
    table_->setRangeSelected(QTableWidgetSelectionRange(std::min(row, rowSel), std::min(col, colSel),
                                                        std::max(row, rowSel), std::max(col, colSel)),
                             true);
}

RgbColor GridAdapter::cellForeColor(int row, int col) const
{
    const QTableWidgetItem* cell = item(row, col);
    return cell ? toRgb(cell->foreground().color()) : Rgb::Black;
}

RgbColor GridAdapter::cellBackColor(int row, int col) const
{
    const QTableWidgetItem* cell = item(row, col);
    return cell ? toRgb(cell->background().color()) : Rgb::White;
}

void GridAdapter::setCellColors(int row, int col, RgbColor fore, RgbColor back)
{
    if (QTableWidgetItem* cell = item(row, col)) {
        // Counted as one change for both colours, even when they equal the present ones.
        cellChanging();
        cell->setForeground(toQColor(fore));
        cell->setBackground(toQColor(back));
    }
}

void GridAdapter::setCellImage(int row, int col, const QPixmap& image)
{
    QTableWidgetItem* cell = item(row, col);
    // Cache keys tell pixmaps apart by identity, not by pixels. A null pixmap has key 0, so
    // clearing a cell without an image changes nothing.
    if (!cell || cell->data(CellImageRole).value<QPixmap>().cacheKey() == image.cacheKey())
        return;
    cellChanging();
    cell->setData(CellImageRole, image.isNull() ? QVariant() : QVariant(image));
}

QPixmap GridAdapter::cellImage(int row, int col) const
{
    const QTableWidgetItem* cell = item(row, col);
    return cell ? cell->data(CellImageRole).value<QPixmap>() : QPixmap();
}

bool GridAdapter::cellPicture(int row, int col) const
{
    const QTableWidgetItem* cell = item(row, col);
    return cell && cell->data(PictureRole).toBool();
}

void GridAdapter::setCellPicture(int row, int col, bool shown)
{
    QTableWidgetItem* cell = item(row, col);
    if (!cell || cell->data(PictureRole).toBool() == shown)
        return;
    cellChanging();
    cell->setData(PictureRole, shown);
}

void GridAdapter::setRedraw(bool on)
{
    redraw_ = on;
    // Each call starts the count again, a repeated switch to off included.
    changesWhileOff_ = 0;
    if (on && !table_->updatesEnabled())
        table_->setUpdatesEnabled(true); // one repaint of the whole grid
}

// Called before a cell is written. While redrawing is off, changes 1 to 15 are left to Qt's own
// cell repaints, and the 16th stops updates until setRedraw(true). Testing for equality makes that
// switch once per count.
void GridAdapter::cellChanging()
{
    // Qt paints once per pass of the event loop and only the cells that
    // changed, which suits a few changes; many are cheaper as one repaint.
    if (!redraw_ && ++changesWhileOff_ == BulkChanges)
        table_->setUpdatesEnabled(false);
}
