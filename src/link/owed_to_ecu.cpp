#include "link/owed_to_ecu.h"

#include <algorithm>

namespace {

OwedBlock15Restore* owedTo(QList<OwedBlock15Restore>& owed, const EcuIdentity& ecu)
{
    const auto found = std::find_if(owed.begin(), owed.end(), [&](const OwedBlock15Restore& o) { return o.ecu == ecu; });
    return found == owed.end() ? nullptr : &*found;
}

bool touches(const QList<ParamPatch>& patches, qint32 index)
{
    return std::any_of(patches.begin(), patches.end(), [&](const ParamPatch& p) { return p.index == index; });
}

} // namespace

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
    for (const ParamPatch& p : restore)
        if (!touches(owed->patches, p.index))
            owed->patches.append(p);
}

void settleBlock15Restore(RequestData& requests, const ConnectedEcu& connected, const QList<ParamPatch>& written)
{
    requests.Block15RestoresOwed.removeIf(
        [&](const OwedBlock15Restore& owed) { return isEcuOf(owed.ecu, connected) && owed.patches == written; });
}

void oweInstallerLogRecord(RequestData& requests, const EcuIdentity& ecu)
{
    if (!requests.InstallerLogRecordsOwed.contains(ecu))
        requests.InstallerLogRecordsOwed.append(ecu);
}

bool takeInstallerLogRecord(RequestData& requests, const ConnectedEcu& connected)
{
    return requests.InstallerLogRecordsOwed.removeAll(connected.ecu) > 0;
}

void followRewrittenEcu(RequestData& requests, const EcuIdentity& before, const EcuIdentity& after)
{
    if (before == after)
        return;
    for (OwedBlock15Restore& owed : requests.Block15RestoresOwed)
        if (owed.ecu == before)
            owed.ecu = after;
    if (requests.GuidedTestSetupEcu == before)
        requests.GuidedTestSetupEcu = after;
    if (requests.FuelChangeFlagLeftIn == before)
        requests.FuelChangeFlagLeftIn = after;
    if (requests.InstallerLogRecordsOwed.removeAll(before) > 0)
        oweInstallerLogRecord(requests, after);
}
