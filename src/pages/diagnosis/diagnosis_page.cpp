/*
 * Turns configuration lines into test thresholds, a pressure table and row pictures, and turns
 * page events into ECU requests. The free functions keep no state; the class holds one pending
 * injector click and the time of the next block 3 read. A click only records what to send, and
 * refreshInjectors posts it later. The three posting methods share one mailbox and do nothing
 * while link.PendingRequest is not 0, so they have to be called repeatedly.
 */
#include "pages/diagnosis/diagnosis_page.h"

#include "link/ecu_block.h"
#include "link/request_gate.h"
#include "session/request_codes.h"
#include "config/core_context.h"
#include "forms/forms.h"

namespace {

constexpr double Block3ReadPeriodUs = 2'000'000.0;

qint32 field(const QStringList& fields, int i) { return fields.value(i).trimmed().toInt(); }

QStringList lineFields(const QStringList& lines, qsizetype i)
{
    return i < lines.size() ? lines[i].split(QLatin1Char('|')) : QStringList();
}

// The ok flag matters because toInt gives 0 for bad text, and 0 is a real picture (KeyOff). Text
// such as "", "x" or "7" gives -1 instead.
int pictureIndex(const QStringList& fields, int i)
{
    bool ok = false;
    const int v = fields.value(i).trimmed().toInt(&ok);
    return ok && v >= 0 && v < ConditionPicture::Count ? v : -1;
}

qint32 value(const CoreContext& s, int block, int index) { return tableValueOr(s.link.EcuBlocks, block, index); }

}

DiagnosisConfig readDiagnosisConfig(const QStringList& lines, const DiagnosisSettings& previous)
{
    // Starting from the earlier settings is what lets a missing section keep its values; icons
    // stay empty unless their section is found.
    DiagnosisConfig c {previous, std::nullopt};
    DiagnosisSettings& s = c.settings;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line == QLatin1String("[Immagini Diagnosi]")) {
            DiagnosisIcons icons {};
            for (int j = 0; j < DiagnosisRows; ++j) {
                // Row j is read from the j-th line after the header. Past the end of the lines the
                // fields are empty, so all three pictures become -1.
                const QStringList f = lineFields(lines, i + 1 + j);
                icons[j] = {pictureIndex(f, 0), pictureIndex(f, 1), pictureIndex(f, 2)};
            }
            c.icons = icons;
        } else if (line == QLatin1String("[Diagnosi soglie]")) {
            qint32* bounds[4][2] {{&s.VoltageMin, &s.VoltageMax},
                                  {&s.TemperatureMin, &s.TemperatureMax},
                                  {&s.ManifoldPressureMin, &s.ManifoldPressureMax},
                                  {&s.ManifoldPressureConfirmMin, &s.ManifoldPressureConfirmMax}};
            for (int k = 0; k < 4; ++k) {
                // A header with too few lines after it still overwrites its thresholds, with 0,
                // unlike a header that is missing altogether.
                const QStringList f = lineFields(lines, i + 1 + k);
                *bounds[k][0] = field(f, 0);
                *bounds[k][1] = field(f, 1);
            }
        } else if (line == QLatin1String("[Diagnosi pressione START]")) {
            QList<PressureTableRow> table;
            qsizetype n = i + 1;
            for (; n < lines.size() && lines[n] != QLatin1String("[Diagnosi pressione END]"); ++n) {
                const QStringList f = lines[n].split(QLatin1Char('|'));
                table.append({field(f, 0), field(f, 1), field(f, 2)});
            }
            // A section without rows leaves the earlier table in place.
            if (!table.isEmpty())
                s.PressureTable = table;
        }
    }
    return c;
}

LiveConditions readLiveConditions(const CoreContext& state)
{
    return {(value(state, EcuBlockIndex::LiveData, 37) & 0x01) != 0, value(state, EcuBlockIndex::LiveData, 32) > 0,
            value(state, EcuBlockIndex::Settings, 1) != 0};
}

std::array<int, 3> liveConditionPictures(const LiveConditions& c)
{
    using namespace ConditionPicture;
    // The fuel picture depends on the key first: with the key off it is NoFuel even if onGas is
    // set.
    const int fuel = !c.keyOn ? NoFuel : c.onGas ? Gas : Petrol;
    return {c.keyOn ? KeyOn : KeyOff, c.engineRunning ? EngineRunning : EngineStopped, fuel};
}

std::optional<int> injectorPicture(qint32 enableValue)
{
    // 0 and 1 share the petrol picture, 3 is gas, and 2 falls through to no picture.
    if (enableValue == 0 || enableValue == 1)
        return ConditionPicture::Petrol;
    if (enableValue == 3)
        return ConditionPicture::Gas;
    return std::nullopt;
}

QString guidedTestTitle(const QString& columnTitle, int row, const QString& testTitle)
{
    return columnTitle + QStringLiteral(" #") + QString::number(row + 1) + QStringLiteral(": ") + testTitle;
}

void DiagnosisPage::serveWizardDone(const ConnectedEcu& madeFrom)
{
    StartValues& v = state_.startup.values;
    // Leaving early keeps the flag, so a busy mailbox only delays the request to a later call.
    // Once past this check the flag is used up, whether or not bit 0x10 asks for a post.
    if (v.WizardActive != 0 || !v.WizardDoneFlag || state_.link.PendingRequest != 0)
        return;
    v.WizardDoneFlag = false;
    if (value(state_, EcuBlockIndex::LiveData, 37) & 0x10)
        PostRequest(state_.link, *state_.forms.FrmUpdate, REQ_CLEAR_ERRORS, true, madeFrom);
}

void DiagnosisPage::clickInjector(int row, const ConnectedEcu& madeFrom)
{
    if (row < FirstInjectorRow || row >= DiagnosisRows)
        return;
    // There is a single pending slot, so a second click before the next refresh replaces the
    // first.
    PendingInjectorRow = row;
    pendingFrom_ = madeFrom;
    // Enable values run downwards from parameter 16: row 6 reads 16, row 8 reads 14 and row 13
    // reads 9. The kind is fixed here, at the click, as 3 for an enable value of 0 and 0 for any
    // other.
    const qint32 enable = value(state_, EcuBlockIndex::GasParameters, 16 - (row - FirstInjectorRow));
    pendingKind_ = enable == 0 ? 3 : 0;
}

std::array<bool, 8> DiagnosisPage::usableInjectors() const
{
    std::array<bool, 8> usable {};
    // With 4 cylinders entries 0 to 3 are true; a count of 0 leaves none usable and one above 8
    // marks all eight.
    const qint32 cylinders = value(state_, EcuBlockIndex::GasParameters, 1);
    for (int k = 0; k < 8; ++k)
        usable[k] = k < cylinders;
    return usable;
}

std::array<bool, 8> DiagnosisPage::refreshInjectors()
{
    const std::array<bool, 8> usable = usableInjectors();
    if (PendingInjectorRow >= 0 && state_.link.PendingRequest == 0) {
        // The request counts injectors from 0, so row 8 becomes index 2.
        const int k = PendingInjectorRow - FirstInjectorRow;
        // Staged only when the mailbox takes it, so a running request's inputs stay.
        const qint16 kind = pendingKind_;
        stageAndPost(state_.link, *state_.forms.FrmUpdate, REQ_CYLINDER_SETUP, true, [&] {
            RequestData& r = state_.requests;
            r.CylinderSetupKind = kind;
            r.CylinderSetupIndex = quint8(k);
            r.CylinderSetupMode = CylinderSetupModes::OneInjector;
        }, pendingFrom_);
        PendingInjectorRow = -1;
    }
    return usable;
}

void DiagnosisPage::RichiediAggiornamentoBlocco3(const ConnectedEcu& madeFrom)
{
    if (state_.link.PendingRequest != 0 || state_.session.SessionState == SessionStates::Offline)
        return;
    const double now = state_.clock.microseconds();
    // The start value 0 lets the first call post at once. Calls turned away above leave the time
    // untouched, so an overdue read goes out as soon as the link allows it.
    if (now > NextBlock3ReadTime) {
        PostRequest(state_.link, *state_.forms.FrmUpdate, REQ_READ_BLK3, false, madeFrom);
        NextBlock3ReadTime = now + Block3ReadPeriodUs;
    }
}

qint16 DiagnosisPage::startGuidedTest(int row)
{
    // The row indexes the states unchecked, so the caller must pass a valid 0-based row. Row 0
    // returns step 10 and row 5 returns step 60.
    state_.session.GuidedTestStates[size_t(row)] = 3;
    return qint16(10 * (row + 1));
}
