#include "ui/controls/grid_adapter.h"

#include "ui/controls/text_fit.h"

#include <QHash>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <algorithm>

namespace {

constexpr int FullTextRole = Qt::UserRole + 1;
constexpr int PictureRole = Qt::UserRole + 2;
constexpr int CellImageRole = Qt::UserRole + 3;
constexpr int FontSizeRole = Qt::UserRole + 4;
// Room the cell's frame and margins take from its text.
constexpr int CellMargin = 8;
// Changes made with redrawing off beyond which the grid is repainted whole.
constexpr int BulkChanges = 16;

// Draws the grid's picture over a cell's top-left corner, so the cell's
// text keeps its whole room.
class PictureDelegate final : public QStyledItemDelegate {
public:
    PictureDelegate(QObject* parent, const QPixmap& picture) : QStyledItemDelegate(parent), picture_(picture) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (index.data(PictureRole).toBool() && !picture_.isNull())
            painter->drawPixmap(option.rect.topLeft() + QPoint(1, 1), picture_);
        const QPixmap image = index.data(CellImageRole).value<QPixmap>();
        if (!image.isNull() && option.rect.height() > 0) {
            const QPixmap fitted = image.height() > option.rect.height() || image.width() > option.rect.width()
                ? image.scaled(option.rect.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                : image;
            const QPoint corner = option.rect.center() - QPoint(fitted.width() / 2, fitted.height() / 2) + QPoint(1, 1);
            painter->drawPixmap(corner, fitted);
        }
    }

private:
    const QPixmap& picture_;
};

QColor toQColor(RgbColor c) { return QColor(c.r, c.g, c.b); }
RgbColor toRgb(const QColor& c) { return {quint8(c.red()), quint8(c.green()), quint8(c.blue())}; }

} // namespace

GridAdapter::GridAdapter(QTableWidget* table) : table_(table), font_(table->font())
{
    table_->horizontalHeader()->hide();
    table_->verticalHeader()->hide();
    table_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setWordWrap(false);
    table_->setItemDelegate(new PictureDelegate(table_, picture_));
}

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
    refitTexts();
}

// The cells of a grid repeat the same text in the same font and box; one
// pass measures each such cell once.
struct GridAdapter::FitMemo {
    struct Entry {
        QFont font;
        QSize box;
        FittedText fitted;
    };
    QHash<QString, QList<Entry>> entries;

    FittedText fitted(const QFont& font, const QString& text, const QSize& box)
    {
        QList<Entry>& sameText = entries[text];
        for (const Entry& e : sameText) {
            if (e.box == box && e.font == font)
                return e.fitted;
        }
        sameText.append({font, box, fitTextToBox(font, text, box, false)});
        return sameText.constLast().fitted;
    }
};

void GridAdapter::refitTexts()
{
    const bool updates = table_->updatesEnabled();
    table_->setUpdatesEnabled(false);
    FitMemo memo;
    for (int r = 0; r < Rows(); ++r)
        for (int c = 0; c < Cols(); ++c)
            fit(item(r, c), r, c, &memo);
    table_->setUpdatesEnabled(updates);
}

int GridAdapter::Rows() const { return table_->rowCount(); }
int GridAdapter::Cols() const { return table_->columnCount(); }

void GridAdapter::setSize(int rows, int cols)
{
    table_->clear();
    table_->setRowCount(std::max(rows, 0));
    table_->setColumnCount(std::max(cols, 0));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            auto* cell = new QTableWidgetItem;
            cell->setData(FullTextRole, QString());
            cell->setForeground(QColor(Qt::black));
            cell->setBackground(QColor(Qt::white));
            cell->setTextAlignment(Qt::AlignCenter);
            table_->setItem(r, c, cell);
        }
    }
    setFixed(fixedRows_, fixedCols_);
}

void GridAdapter::setFixed(int rows, int cols)
{
    fixedRows_ = std::clamp(rows, 0, std::max(Rows() - 1, 0));
    fixedCols_ = std::clamp(cols, 0, std::max(Cols() - 1, 0));
    markFixedCells();
}

void GridAdapter::markFixedCells()
{
    for (int r = 0; r < Rows(); ++r) {
        for (int c = 0; c < Cols(); ++c) {
            const bool heading = r < fixedRows_ || c < fixedCols_;
            item(r, c)->setFlags(heading ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        }
    }
}

QTableWidgetItem* GridAdapter::item(int row, int col) const
{
    if (row < 0 || col < 0 || row >= Rows() || col >= Cols())
        return nullptr;
    return table_->item(row, col);
}

void GridAdapter::fit(QTableWidgetItem* cell, int row, int col, FitMemo* memo) const
{
    if (!cell)
        return;
    const QSize box(std::max(table_->columnWidth(col) - CellMargin, 1), std::max(table_->rowHeight(row) - 2, 1));
    const QFont font = cellFont(cell);
    const QString text = cell->data(FullTextRole).toString();
    const FittedText fitted = memo ? memo->fitted(font, text, box) : fitTextToBox(font, text, box, false);
    cell->setFont(fitted.font);
    cell->setText(fitted.text);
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
    if (!cell || cell->data(FullTextRole).toString() == text)
        return;
    cellChanging();
    cell->setData(FullTextRole, text);
    fit(cell, row, col);
}

int GridAdapter::Row() const { return std::max(table_->currentRow(), fixedRows_); }
int GridAdapter::Col() const { return std::max(table_->currentColumn(), fixedCols_); }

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
    if (Rows() <= fixedRows_ || Cols() <= fixedCols_)
        return;
    const auto rowIn = [this](int r) { return std::clamp(r, fixedRows_, Rows() - 1); };
    const auto colIn = [this](int c) { return std::clamp(c, fixedCols_, Cols() - 1); };
    row = rowIn(row);
    col = colIn(col);
    rowSel = rowIn(rowSel);
    colSel = colIn(colSel);
    table_->clearSelection();
    table_->setCurrentCell(row, col, QItemSelectionModel::NoUpdate);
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
        cellChanging();
        cell->setForeground(toQColor(fore));
        cell->setBackground(toQColor(back));
    }
}

void GridAdapter::setCellImage(int row, int col, const QPixmap& image)
{
    QTableWidgetItem* cell = item(row, col);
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
    changesWhileOff_ = 0;
    if (on && !table_->updatesEnabled())
        table_->setUpdatesEnabled(true); // one repaint of the whole grid
}

void GridAdapter::cellChanging()
{
    // Qt paints once per pass of the event loop and only the cells that
    // changed, which suits a few changes; many are cheaper as one repaint.
    if (!redraw_ && ++changesWhileOff_ == BulkChanges)
        table_->setUpdatesEnabled(false);
}
