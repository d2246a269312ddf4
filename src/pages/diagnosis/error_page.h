#pragma once

#include "link/ecu_block.h"
#include "link/ecu_identity.h"
#include "link/param_patch.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class ClsLingue;
struct CoreContext;

// One error of the dictionary's error list: "name ? state0 | state1 | state2".
struct ErrorEntry {
    QString name;                  // stripped
    std::array<QString, 3> states; // kept as written, blanks included
    bool operator==(const ErrorEntry&) const = default;
};

ErrorEntry parseErrorEntry(const QString& entry);
// The entries between the last "[ERROR_ECU_max_255]" and the last
// "[END_ERROR_ECU]" of the language; nothing when either marker is missing.
std::optional<QList<ErrorEntry>> readErrorList(const ClsLingue& dictionary, int language);
// "Err " and the last two digits of row - 1.
QString errorRowLabel(int row);
// The text a state value shows on error row `row` (1-based); row 21 names the injector.
QString errorStateText(const ErrorEntry& entry, int row, qint32 value);
inline constexpr int InjectorErrorRow = 21;
inline constexpr int AdvancedErrorRow = 24;

// Grid columns of the error list.
namespace ErrorColumn {
inline constexpr int Label = 0;
inline constexpr int Name = 1;
inline constexpr int First = 2;
inline constexpr int Second = 3;
inline constexpr int SecondFlag = 7;
inline constexpr int FirstFlag = 8;
}
// Block-15 parameter of an error row's flags.
inline constexpr int errorFlagParameter(int row) { return row + 14; }
// The new flag word after a click in a flag column; nothing for another column.
std::optional<qint32> flaggedValue(int column, qint32 present);

// One error row as the page shows it.
struct ErrorRow {
    ErrorEntry entry;
    QString first;
    QString second;
};

// Texts the page takes at fixed places after its markers.
struct ErrorPageTexts {
    QString title, gasCaption, petrolCaption, serviceCaption, toServiceCaption, buttonTip; // "[FrmService]"
    std::array<QString, 4> headers;  // columns 0..3
    QString firstFlagHeader, secondFlagHeader;
    QString clearCaption;
};
ErrorPageTexts readErrorPageTexts(const ClsLingue& dictionary, int language);

// What the periodic routine asks the form to do.
struct ErrorTickResult {
    bool openViewer = false;
};

// The error page's state and rules (page 11) without widgets: the marks of
// its clicks, the rows, and the periodic routine that turns marks into requests.
class ErrorPage {
public:
    explicit ErrorPage(CoreContext& state) : state_(state) {}

    // Rebuilds the rows from the current language; false (rows kept) when a
    // marker is missing. A rebuild forgets the shown block-4 reply, so the
    // next refresh fills the state columns again.
    bool rebuildRows();
    const QList<ErrorRow>& rows() const { return rows_; }
    bool rowVisible(int row) const; // 1-based

    // Fills the state columns from block 4; false when block 4 is unchanged.
    bool showErrorStates();
    // The next showErrorStates fills the state columns whatever block 4 holds.
    void forgetShownStates() { ErrorBlockStamp.clear(); }
    void clearStates();
    // The flag word of a row from block 15, nothing when the block lacks it.
    std::optional<qint32> flags(int row) const;

    // The clicks the periodic routine posts, each made from the values of
    // `madeFrom` and posted as made from them.
    void clickGrid(int row, int column, const ConnectedEcu& madeFrom);
    void clickHistory() { historyMark_ = true; }
    void clickClear(const ConnectedEcu& madeFrom)
    {
        clearMark_ = true;
        clearFrom_ = madeFrom;
    }
    bool gridMarked() const { return gridMark_; }
    bool clearMarked() const { return clearMark_; }
    qint32 PendingFlagValue = 0;
    qint32 PendingFlagIndex = 0;

    // The periodic read is made for the values of `readFrom`, the marks for
    // the values each was made from.
    ErrorTickResult RichiediAggiornamentoErrori(const ConnectedEcu& readFrom);

private:
    CoreContext& state_;
    QList<ErrorRow> rows_;
    QByteArray ErrorBlockStamp;
    double NextErrorReadTime = 0;
    bool historyMark_ = false;
    bool clearMark_ = false;
    bool gridMark_ = false;
    ConnectedEcu gridFrom_;
    ConnectedEcu clearFrom_;
};
