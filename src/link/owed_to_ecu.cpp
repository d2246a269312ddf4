/*
 * Keeps, in the lists of RequestData, what is still to be done for particular ECUs. The owe
 * functions add or merge entries, the take and settle functions remove them for the connected ECU,
 * and followRewrittenEcu moves them when an ECU changes identity. A change whose answer was lost
 * is parked by awaitEcuRewrite and carried out by settleAwaitedRewrites once a later
 * identification shows the new identity.
 */
#include "link/owed_to_ecu.h"

#include <algorithm>

namespace {

// The pointer leads into the list and is good only until the list is changed.
OwedBlock15Restore* owedTo(QList<OwedBlock15Restore>& owed, const EcuIdentity& ecu)
{
    const auto found = std::find_if(owed.begin(), owed.end(), [&](const OwedBlock15Restore& o) { return o.ecu == ecu; });
    return found == owed.end() ? nullptr : &*found;
}

bool touches(const QList<ParamPatch>& patches, qint32 index)
{
    return std::any_of(patches.begin(), patches.end(), [&](const ParamPatch& p) { return p.index == index; });
}

// Keeps one entry per identity, so owing the same thing twice is settled by one take.
void owe(QList<EcuIdentity>& ecus, const EcuIdentity& ecu)
{
    if (!ecus.contains(ecu))
        ecus.append(ecu);
}

// Nothing is owed to no ECU.
bool owedTo(const QList<EcuIdentity>& ecus, const ConnectedEcu& connected)
{
    return connected.ecu != EcuIdentity {} && ecus.contains(connected.ecu);
}

// Tests and removes in one step: a second call for the same ECU returns false unless it was owed
// again in between.
bool take(QList<EcuIdentity>& ecus, const ConnectedEcu& connected)
{
    return owedTo(ecus, connected) && ecus.removeAll(connected.ecu) > 0;
}

void follow(QList<EcuIdentity>& ecus, const EcuIdentity& before, const EcuIdentity& after)
{
    if (ecus.removeAll(before) > 0)
        owe(ecus, after);
}

void followRestore(RequestData& requests, const EcuIdentity& before, const EcuIdentity& after)
{
    const OwedBlock15Restore* owed = owedTo(requests.Block15RestoresOwed, before);
    if (!owed)
        return;
    // Copied because the removal below destroys the record that owed points to. The old entry goes
    // first, then oweBlock15Restore merges the patches into whatever the new identity has.
    const QList<ParamPatch> patches = owed->patches;
    requests.Block15RestoresOwed.removeIf([&](const OwedBlock15Restore& o) { return o.ecu == before; });
    oweBlock15Restore(requests, after, patches);
}

constexpr int AdaptationFlags = 2;

void followAdaptivityRestore(RequestData& requests, const EcuIdentity& before, const EcuIdentity& after)
{
    // Renaming can leave two entries for one identity, while the lookup returns the first match
    // only; hence the join below, where kinds 0x02 and 0x04 become 0x06.
    for (OwedAdaptivityRestore& owed : requests.AdaptivityRestoresOwed)
        if (owed.ecu == before)
            owed.ecu = after;
    // Joined with what the new identity was owed already.
    QList<OwedAdaptivityRestore> joined;
    for (const OwedAdaptivityRestore& owed : requests.AdaptivityRestoresOwed) {
        const auto same = std::find_if(joined.begin(), joined.end(),
                                       [&](const OwedAdaptivityRestore& o) { return o.ecu == owed.ecu; });
        if (same == joined.end())
            joined.append(owed);
        else
            same->kind |= owed.kind;
    }
    requests.AdaptivityRestoresOwed = joined;
}

} // namespace

void oweAdaptivityRestore(RequestData& requests, const EcuIdentity& ecu, qint32 kind)
{
    if (ecu == EcuIdentity {} || kind == 0)
        return;
    for (OwedAdaptivityRestore& owed : requests.AdaptivityRestoresOwed)
        if (owed.ecu == ecu) {
            // Bits accumulate, so a second switch-off does not displace the first.
            owed.kind |= kind;
            return;
        }
    requests.AdaptivityRestoresOwed.append({ecu, kind});
}

qint32 owedAdaptivityRestoreOf(const RequestData& requests, const ConnectedEcu& connected)
{
    for (const OwedAdaptivityRestore& owed : requests.AdaptivityRestoresOwed)
        if (isEcuOf(owed.ecu, connected))
            return owed.kind;
    return 0;
}

// Counts only records for the adaptation flags with value 1. If 0x06 is owed and a record with
// mask 0x04 and value 1 was written, 0x02 stays owed; an entry goes once its last bit is cleared.
void settleAdaptivityRestore(RequestData& requests, const ConnectedEcu& connected, const QList<ParamPatch>& written)
{
    qint32 switchedOn = 0;
    for (const ParamPatch& p : written)
        if (p.index == AdaptationFlags && p.mask != 0 && p.value == 1)
            switchedOn |= p.mask;
    for (OwedAdaptivityRestore& owed : requests.AdaptivityRestoresOwed)
        if (isEcuOf(owed.ecu, connected))
            owed.kind &= ~switchedOn;
    requests.AdaptivityRestoresOwed.removeIf([](const OwedAdaptivityRestore& o) { return o.kind == 0; });
}

// Points into requests, so copy the patches before calling anything that changes the owed
// restores.
const QList<ParamPatch>* owedBlock15RestoreOf(const RequestData& requests, const ConnectedEcu& connected)
{
    for (const OwedBlock15Restore& owed : requests.Block15RestoresOwed)
        if (isEcuOf(owed.ecu, connected))
            return &owed.patches;
    return nullptr;
}

void oweBlock15Restore(RequestData& requests, const EcuIdentity& ecu, const QList<ParamPatch>& restore)
{
    OwedBlock15Restore* owed = owedTo(requests.Block15RestoresOwed, ecu);
    if (!owed) {
        requests.Block15RestoresOwed.append({ecu, restore});
        return;
    }
    // Merged by index, ignoring mask and value: if index 5 is owed and the new restore holds 5 and
    // 7, the owed patch for 5 stays and only 7 is added.
    for (const ParamPatch& p : restore)
        if (!touches(owed->patches, p.index))
            owed->patches.append(p);
}

// The written list must equal the owed one, in the same order. After a partial write, or after
// further patches were merged in, the restore remains owed.
void settleBlock15Restore(RequestData& requests, const ConnectedEcu& connected, const QList<ParamPatch>& written)
{
    requests.Block15RestoresOwed.removeIf(
        [&](const OwedBlock15Restore& owed) { return isEcuOf(owed.ecu, connected) && owed.patches == written; });
}

void oweInstallerLogRecord(RequestData& requests, const EcuIdentity& ecu)
{
    owe(requests.InstallerLogRecordsOwed, ecu);
}

bool takeInstallerLogRecord(RequestData& requests, const ConnectedEcu& connected)
{
    return take(requests.InstallerLogRecordsOwed, connected);
}

void oweCalibrationRecord(RequestData& requests, const EcuIdentity& ecu)
{
    owe(requests.CalibrationPendingRecord, ecu);
}

bool calibrationRecordOwed(const RequestData& requests, const ConnectedEcu& connected)
{
    return owedTo(requests.CalibrationPendingRecord, connected);
}

bool takeCalibrationRecord(RequestData& requests, const ConnectedEcu& connected)
{
    return take(requests.CalibrationPendingRecord, connected);
}

void oweFuelChangeFlag(RequestData& requests, const EcuIdentity& ecu)
{
    owe(requests.FuelChangeFlagsLeftIn, ecu);
}

bool fuelChangeFlagOwedBy(const RequestData& requests, const ConnectedEcu& connected)
{
    return owedTo(requests.FuelChangeFlagsLeftIn, connected);
}

void settleFuelChangeFlag(RequestData& requests, const ConnectedEcu& connected)
{
    // The result is dropped on purpose: settling a flag that was not owed changes nothing.
    take(requests.FuelChangeFlagsLeftIn, connected);
}

void followRewrittenEcu(RequestData& requests, const EcuIdentity& before, const EcuIdentity& after)
{
    if (before == after)
        return;
    followRestore(requests, before, after);
    followAdaptivityRestore(requests, before, after);
    if (requests.GuidedTestSetupEcu == before)
        requests.GuidedTestSetupEcu = after;
    follow(requests.InstallerLogRecordsOwed, before, after);
    follow(requests.CalibrationPendingRecord, before, after);
    follow(requests.FuelChangeFlagsLeftIn, before, after);
    // Keeps a chain intact: with A to C still awaited, a rewrite from A to B turns it into B to C,
    // so identifying C later finds the debts now kept under B.
    for (UnconfirmedEcuRewrite& awaited : requests.UnconfirmedEcuRewrites)
        if (awaited.before == before)
            awaited.before = after;
}

void awaitEcuRewrite(RequestData& requests, const EcuIdentity& before, const EcuIdentity& after)
{
    const UnconfirmedEcuRewrite rewrite {before, after};
    if (before != after && !requests.UnconfirmedEcuRewrites.contains(rewrite))
        requests.UnconfirmedEcuRewrites.append(rewrite);
}

void settleAwaitedRewrites(RequestData& requests, const EcuIdentity& identified)
{
    // A copy, because followRewrittenEcu edits the before fields of the list itself while this
    // loop runs.
    const QList<UnconfirmedEcuRewrite> awaited = requests.UnconfirmedEcuRewrites;
    for (const UnconfirmedEcuRewrite& rewrite : awaited)
        if (rewrite.after == identified)
            followRewrittenEcu(requests, rewrite.before, rewrite.after);
    // Must come after the loop, which needs these entries. Reading the old identity shows that the
    // ECU kept it, so the debts stay there and the entry is dropped. With A to B and A to C
    // awaited, identifying B moves the debts to B and turns the second entry into B to C, which is
    // dropped here too.
    requests.UnconfirmedEcuRewrites.removeIf(
        [&](const UnconfirmedEcuRewrite& r) { return r.before == identified || r.after == identified; });
}
