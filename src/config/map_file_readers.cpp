/*
 * Carries the fuel map and the axis vectors from a configuration file into memory and, for the
 * vectors, into the ECU. The map is only read and unpacked into the line table. The vectors are
 * checked completely first, then written half by half, and finally read back, so the axes in
 * state.map come from the ECU's answer and not from the file.
 */
#include "config/map_file_readers.h"

#include "config/config_file.h"
#include "config/section_lines.h"
#include "link/ecu_exchange.h"
#include "link/ecu_frame.h"
#include "link/fuel_map.h"
#include "link/link_client.h"
#include "base/file_helpers.h"
#include "link/link_context.h"

#include <array>
#include <optional>

namespace {

// Paired by index with FuelMapChunks in ReadMapFromFile, so the order matters.
const std::array<QString, 5> kMapKeys = {ConfigKey::Map0, ConfigKey::Map1, ConfigKey::Map2, ConfigKey::Map3,
                                         ConfigKey::Map4};

// One half of an axis vector; the second half's offset equals the first half's length, 0x40 for 64
// bytes and 0x5A for 90.
struct VectorSection {
    QString key;
    quint8 command;
    int offset;
    int length;
};
const std::array<VectorSection, 4> kVectorSections = {{
    {ConfigKey::VetRpm0, CMD_WRITE_RPM_AXIS, 0x00, RpmVectorHalf},
    {ConfigKey::VetRpm1, CMD_WRITE_RPM_AXIS, 0x40, RpmVectorHalf},
    {ConfigKey::VetTinj0, CMD_WRITE_TINJ_AXIS, 0x00, InjTimeVectorHalf},
    {ConfigKey::VetTinj1, CMD_WRITE_TINJ_AXIS, 0x5A, InjTimeVectorHalf},
}};

QByteArray lastPayload(const QStringList& lines, const QString& key)
{
    const std::optional<QString> line = lastValueAfterKey(lines, key);
    return line ? ConfigFramePayload(*line) : QByteArray();
}

QByteArray vectorWriteData(const VectorSection& section, const QByteArray& payload)
{
    QByteArray data;
    data.append(static_cast<char>(section.offset));
    data.append('\0');
    data.append(static_cast<char>(section.length));
    return data + payload;
}

} // namespace

void ReadMapFromFile(LinkContext& state, const QString& path, QByteArray& map, CorrectionLineTableArray& lineTable)
{
    if (!FileExists(path))
        return;
    const std::optional<QStringList> lines = ReadConfigFileLines(path);
    if (!lines)
        return;
    QByteArray bytes(FuelMapLength, '\0');
    for (int k = 0; k < MapChunkCount; ++k) {
        const FuelMapChunk& chunk = FuelMapChunks[k];
        // Each chunk keeps its own place, whatever the others hold.
        const QByteArray payload = lastPayload(*lines, kMapKeys[k]).left(chunk.length);
        // Replacing as many bytes as the payload has keeps the map's length. If chunk 2 holds only
        // 50 bytes, 220 to 269 are filled and the rest of its place stays zero; left() stops a
        // long payload from running into the next chunk.
        bytes.replace(chunk.first, payload.size(), payload);
    }
    map = bytes;
    if (state.map.UnpackCorrectionLineFromMap)
        state.map.UnpackCorrectionLineFromMap(map, lineTable);
}

bool SendAxisVectorsFromFile(LinkContext& state, const QString& path)
{
    if (!FileExists(path))
        return false;
    const std::optional<QStringList> lines = ReadConfigFileLines(path);
    if (!lines)
        return false;
    std::array<QByteArray, 4> payloads;
    for (int k = 0; k < 4; ++k) {
        // Half vectors or damaged frames would leave the ECU with mixed axes.
        const QString& key = kVectorSections[k].key;
        const std::optional<QString> line = lastValueAfterKey(*lines, key);
        if (!line || line->isEmpty() || UnusableSectionLine(key, *line))
            return false;
        payloads[k] = ConfigFramePayload(*line);
    }

    // The first failed write ends the sending, but the read-back still follows, because earlier
    // halves may already have changed the ECU.
    bool written = true;
    for (int k = 0; k < 4 && written; ++k)
        written = writeEcuFrame(state, kVectorSections[k].command,
                                vectorWriteData(kVectorSections[k], payloads[k])) == LINK_RESULT_OK;

    // Local buffers take the read-back, so a failure leaves the vectors in state.map untouched.
    QByteArray rpmVector(RpmAxisVectorLength, '\0');
    QByteArray injTimeVector(InjTimeAxisVectorLength, '\0');
    if (WriteMapAxes(state, rpmVector, injTimeVector, 0) != LINK_RESULT_OK)
        return false;
    MapData& m = state.map;
    m.RpmAxisVector = rpmVector;
    m.InjTimeAxisVector = injTimeVector;
    ConvertAxisVectors(state, m.RpmAxisVector, m.InjTimeAxisVector, m.RpmAxis, m.InjTimeAxis, -1);
    // The axes in memory are up to date here even when a write failed; the result still reports
    // that failure.
    return written;
}
