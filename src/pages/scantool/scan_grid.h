#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The pictures a scan-tool grid cell may show.
enum class ScanPicture { None, Off, On, FixedOff, FixedOn, GroupClosed, GroupOpen };

struct ScanGridRow {
    QStringList cells;
    bool hidden = false; // row height 0
    ScanPicture groupPicture = ScanPicture::None; // column 0
    ScanPicture markPicture = ScanPicture::None;  // column 2
};

// The scan-tool grid without widgets: row 0 is the header row; column widths
// are per mille of the grid's width.
struct ScanGrid {
    QList<int> columnPermille;
    QList<ScanGridRow> rows;
    int row = 0;
    int col = 0;
    int rowSel = 0;
    int colSel = 0;
    // "1" while a changed selection waits for its block-19 write.
    QString tag;

    int columnCount() const { return static_cast<int>(columnPermille.size()); }
    int rowCount() const { return static_cast<int>(rows.size()); }
    // Empty outside the grid.
    QString text(int r, int c) const;
    // Ignored outside the grid.
    void setText(int r, int c, const QString& text);
    void setRowCount(int count);
    // Empties the grid and lays out columns with the given widths, one row.
    void reset(const QList<int>& permille);
    void selectRow(int r, int lastColumn);
    bool rowShown(int r) const { return r >= 0 && r < rowCount() && !rows[r].hidden; }
};
