/*
 * Tells one ECU from another by its identification reply and the first six production data values,
 * both taken from the block images. An identity that lacks either part matches nothing, so two
 * ECUs that were never read do not pass for the same one.
 */
#include "link/ecu_identity.h"

namespace {

// The calibrated mark after them changes with a calibration run.
constexpr qsizetype EcuSerialFields = 6;

bool isComplete(const EcuIdentity& identity)
{
    return !identity.identification.isEmpty() && identity.serial.size() == EcuSerialFields;
}

} // namespace

EcuIdentity ecuIdentityOf(const QList<EcuBlock>& blocks)
{
    EcuIdentity identity;
    if (blocks.size() > EcuBlockIndex::Identification)
        identity.identification = blocks[EcuBlockIndex::Identification].LastReply;
    if (blocks.size() > EcuBlockIndex::ProductionData)
        identity = withSerialOf(identity, blocks[EcuBlockIndex::ProductionData]);
    return identity;
}

EcuIdentity withSerialOf(EcuIdentity identity, const EcuBlock& productionData)
{
    // mid() returns fewer values when the block holds fewer, and isComplete() then refuses the
    // identity.
    identity.serial = productionData.Values.mid(0, EcuSerialFields);
    return identity;
}

bool isEcuOf(const EcuIdentity& identity, const QList<EcuBlock>& blocks)
{
    return isComplete(identity) && identity == ecuIdentityOf(blocks);
}

bool isEcuOf(const EcuIdentity& identity, const ConnectedEcu& connected)
{
    return isComplete(identity) && identity == connected.ecu;
}

ConnectedEcu afterRewrite(const ConnectedEcu& shown, const EcuIdentity& before, const ConnectedEcu& now)
{
    return shown.ecu == before && shown.generation == now.generation ? now : shown;
}
