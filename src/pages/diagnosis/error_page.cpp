/*
 * Builds the error rows from the language dictionary, fills their state texts from the error
 * block, and turns clicks into ECU requests. rebuildRows must have run before states, flags or
 * clicks have rows to work on. Clicks only set marks; RichiediAggiornamentoErrori, called
 * periodically, posts them when link.PendingRequest is 0. Each mark for a request keeps the ECU
 * identity it was made from, so a late post still carries that identity.
 */
#include "pages/diagnosis/error_page.h"

#include "lang/cls_lingue.h"
#include "link/request_gate.h"
#include "session/request_codes.h"
#include "config/core_context.h"
#include "forms/forms.h"

namespace {

constexpr double ErrorReadPeriodUs = 2'000'000.0;
constexpr int KeyOnParameter = 37;
constexpr qint32 KeyOnBit = 0x01;
constexpr int StateKeyOffEntry = 42;

const EcuBlock* blockAt(const CoreContext& state, int index)
{
    const QList<EcuBlock>& blocks = state.link.EcuBlocks;
    return index >= 0 && index < blocks.size() ? &blocks[index] : nullptr;
}

QString textAfter(const ClsLingue& d, int marker, int offset, int language)
{
    // Without this check a missing marker (-1) plus an offset would fetch an unrelated entry from
    // the start of the dictionary.
    return marker < 0 ? QString() : d.VoceDizionario(language, marker + offset);
}

}

ErrorEntry parseErrorEntry(const QString& entry)
{
    ErrorEntry e;
    const QStringList parts = entry.split(QLatin1Char('?'));
    e.name = parts.value(0).trimmed();
    // "Pump?ok|fault|old" gives the name "Pump" and three states. Without a "?" the states stay
    // empty, and text after a second "?" is dropped.
    const QStringList pieces = parts.size() > 1 ? parts[1].split(QLatin1Char('|')) : QStringList();
    for (int i = 0; i < 3; ++i)
        e.states[i] = pieces.value(i);
    return e;
}

std::optional<QList<ErrorEntry>> readErrorList(const ClsLingue& dictionary, int language)
{
    const int start = dictionary.findLastEntry(QStringLiteral("[ERROR_ECU_max_255]"), language);
    const int end = dictionary.findLastEntry(QStringLiteral("[END_ERROR_ECU]"), language);
    if (start < 0 || end < 0)
        return std::nullopt;
    QList<ErrorEntry> list;
    // The markers themselves are left out: with start 10 and end 13, entries 11 and 12 are read.
    // An end marker before the start gives an empty list, which is not the same as nothing.
    for (int i = start + 1; i < end; ++i)
        list.append(parseErrorEntry(dictionary.VoceDizionario(language, i)));
    return list;
}

QString errorRowLabel(int row)
{
    // Row 1 shows "Err 00" and row 21 "Err 20"; the number wraps, so row 101 shows "Err 00" again.
    return QStringLiteral("Err ") + QStringLiteral("%1").arg((row - 1) % 100, 2, 10, QLatin1Char('0'));
}

QString errorStateText(const ErrorEntry& entry, int row, qint32 value)
{
    if (row == InjectorErrorRow) {
        // On this row the value is an injector number: 3 gives " Inj 3" followed by state text 1,
        // while 0 or 9 gives state text 0.
        if (value >= 1 && value <= 8)
            return QStringLiteral(" Inj ") + QString::number(value) + entry.states[1];
        return entry.states[0];
    }
    if (value == 1 || value == 2)
        return entry.states[value];
    return entry.states[0];
}

std::optional<qint32> flaggedValue(int column, qint32 present)
{
    // Toggles bit 0x01 and drops bit 0x02, so 0 becomes 1 and 3 becomes 0. Together with the
    // second column this keeps 0x02 from being set without 0x01; higher bits pass through
    // unchanged.
    if (column == ErrorColumn::FirstFlag)
        return (present ^ 0x01) & ~0x02;
    if (column == ErrorColumn::SecondFlag) {
        // Toggling 0x02 on also sets 0x01, so 0 becomes 3; toggling it off leaves 0x01 alone, so 3
        // becomes 1.
        qint32 v = present ^ 0x02;
        if (v & 0x02)
            v |= 0x01;
        return v;
    }
    return std::nullopt;
}

ErrorPageTexts readErrorPageTexts(const ClsLingue& d, int language)
{
    ErrorPageTexts t;
    const int service = d.findEntry(QStringLiteral("[FrmService]"));
    t.title = textAfter(d, service, 1, language);
    t.gasCaption = textAfter(d, service, 2, language);
    t.petrolCaption = textAfter(d, service, 3, language);
    t.serviceCaption = textAfter(d, service, 4, language);
    t.toServiceCaption = textAfter(d, service, 5, language);
    t.buttonTip = textAfter(d, service, 6, language);
    const int errors = d.findEntry(QStringLiteral("[FrmErrEcu]"));
    t.headers[0] = QStringLiteral("#");
    for (int c = 1; c <= 3; ++c)
        t.headers[c] = textAfter(d, errors, c, language);
    t.clearCaption = textAfter(d, errors, 4, language);
    // Offsets 5 and 6 after this marker are skipped; the flag headers sit at 7 and 8.
    t.firstFlagHeader = textAfter(d, errors, 7, language);
    t.secondFlagHeader = textAfter(d, errors, 8, language);
    return t;
}

bool ErrorPage::rebuildRows()
{
    const ClsLingue& d = state_.language.LanguageDictionary;
    const std::optional<QList<ErrorEntry>> list = readErrorList(d, d.IdLingua());
    // The list is read before the rows are cleared, so a failure leaves the page as it was.
    if (!list)
        return false;
    rows_.clear();
    for (const ErrorEntry& e : *list)
        rows_.append(ErrorRow {e, QString(), QString()});
    ErrorBlockStamp.clear();
    return true;
}

bool ErrorPage::rowVisible(int row) const
{
    if (row < 1 || row > rows_.size())
        return false;
    // This row depends on the access level alone; it shows at the advanced level even with an
    // empty name.
    if (row == AdvancedErrorRow)
        return state_.shell.AccessLevel >= AccessLevelAdvanced;
    return !rows_[row - 1].entry.name.isEmpty();
}

bool ErrorPage::showErrorStates()
{
    const EcuBlock* block = blockAt(state_, EcuBlockIndex::ErrorList);
    // The raw reply serves as the change stamp, so an unchanged reply costs no refill.
    if (!block || block->LastReply == ErrorBlockStamp)
        return false;
    ErrorBlockStamp = block->LastReply;
    for (int r = 1; r <= rows_.size(); ++r) {
        ErrorRow& row = rows_[r - 1];
        // A short block leaves the cells it does not reach as they are.
        if (hasBlockValue(*block, r - 1))
            row.first = errorStateText(row.entry, r, block->Values[r - 1]);
        // The second column lies 32 values after the first: row 1 uses values 0 and 32, row 24
        // uses 23 and 55.
        if (hasBlockValue(*block, r + 31))
            row.second = errorStateText(row.entry, r, block->Values[r + 31]);
    }
    return true;
}

void ErrorPage::clearStates()
{
    // The stamp is kept, so the same block 4 reply does not refill these cells; a new reply or
    // forgetShownStates does.
    for (ErrorRow& row : rows_) {
        row.first = row.entry.states[0];
        row.second = row.entry.states[0];
    }
}

std::optional<qint32> ErrorPage::flags(int row) const
{
    const EcuBlock* block = blockAt(state_, EcuBlockIndex::ExtendedSettings);
    if (!block || !hasBlockValue(*block, errorFlagParameter(row)))
        return std::nullopt;
    return block->Values[errorFlagParameter(row)];
}

void ErrorPage::clickGrid(int row, int column, const ConnectedEcu& madeFrom)
{
    // The new value comes from the block, not from a click still waiting. Clicking the same cell
    // twice before the block changes therefore gives the same value twice, not a toggle back.
    const std::optional<qint32> present = row >= 1 && row <= rows_.size() ? flags(row) : std::nullopt;
    const std::optional<qint32> next = present ? flaggedValue(column, *present) : std::nullopt;
    // A click outside the flag columns, outside the rows or without a flag word also cancels a
    // flag change still waiting.
    if (!next) {
        gridMark_ = false;
        PendingFlagValue = 0;
        PendingFlagIndex = 0;
        return;
    }
    gridMark_ = true;
    gridFrom_ = madeFrom;
    PendingFlagIndex = errorFlagParameter(row);
    PendingFlagValue = *next;
}

ErrorTickResult ErrorPage::RichiediAggiornamentoErrori(const ConnectedEcu& readFrom)
{
    ErrorTickResult result;
    if (historyMark_) {
        historyMark_ = false;
        result.openViewer = true;
    }
    LinkData& link = state_.link;
    const double now = state_.clock.microseconds();
    // The timed read comes before the marks. If it fills the mailbox, they stay set and wait for a
    // later call.
    if (now > NextErrorReadTime && link.PendingRequest == 0) {
        PostRequest(link, *state_.forms.FrmUpdate, REQ_READ_ERRORS, false, readFrom);
        NextErrorReadTime = now + ErrorReadPeriodUs;
    }
    // A waiting clear goes ahead of a flag change, which keeps its mark until a call finds no
    // clear mark.
    if (!clearMark_) {
        if (gridMark_ && link.PendingRequest == 0) {
            const ParamPatch patch {PendingFlagValue, PendingFlagIndex, 0};
            stageAndPost(link, *state_.forms.FrmUpdate, REQ_WRITE_BLK15, true,
                         [&] { state_.requests.Block15Patches = {patch}; }, gridFrom_);
            gridMark_ = false;
        }
        return result;
    }
    if (link.PendingRequest != 0)
        return result;
    // The mark is dropped before the key check, so a clear tried with the key off shows one
    // message and is not retried; the user has to click again.
    clearMark_ = false;
    const qint32 flags = tableValueOr(link.EcuBlocks, EcuBlockIndex::LiveData, KeyOnParameter);
    if (flags & KeyOnBit) {
        PostRequest(link, *state_.forms.FrmUpdate, REQ_CLEAR_ERRORS, true, clearFrom_);
        return result;
    }
    state_.prompts.showMessage(state_.edition.windowTitle,
                               state_.language.LanguageDictionary.currentText(StateKeyOffEntry),
                               UserPrompts::Icon::Critical, UserPrompts::Buttons::Ok);
    return result;
}
