// The map and the axis vectors read out of any configuration file: the map
// chunks into the fuel map and its line table, and the four vector halves
// sent to the simulated ECU and read back into the axes, its replies
// changed as the rest of the input says (or, as the first byte says, kept
// as the ECU sends them). What they read is checked against a plain parse
// of the file's bytes here.
#include "fuzz_stand_in.h"
#include "fuzz_support.h"

#include "config/map_file_readers.h"
#include "link/fuel_map.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <optional>

namespace {

// The file's lines as bytes: a line ends at CR LF or a lone CR, a lone LF
// stays inside it, and a line end at the very end adds no empty line.
QList<QByteArray> fileLines(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    QByteArray line;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r') {
            line.append(bytes[i]);
            continue;
        }
        lines.append(line);
        line.clear();
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

// The line after the last line that is the key and not the file's last.
std::optional<QByteArray> valueAfterKey(const QList<QByteArray>& lines, const char* key)
{
    for (qsizetype k = lines.size() - 2; k >= 0; --k)
        if (lines[k] == key)
            return lines[k + 1];
    return std::nullopt;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Hex digits to bytes, an odd count read with a leading 0; nothing when a
// character is no hex digit.
std::optional<QByteArray> hexBytes(QByteArray digits)
{
    if (digits.size() % 2 != 0)
        digits.prepend('0');
    QByteArray out;
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        const int high = hexValue(digits[i]);
        const int low = hexValue(digits[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out.append(char(high * 16 + low));
    }
    return out;
}

// A frame line's payload: the line less its five head bytes (ten digits)
// and its checksum (two), empty when shorter or not hex.
QByteArray framePayload(const std::optional<QByteArray>& line)
{
    if (!line || line->size() < 12)
        return {};
    return hexBytes(line->mid(10, line->size() - 12)).value_or(QByteArray());
}

QByteArray expectedMap(const QList<QByteArray>& lines)
{
    static const std::array<const char*, 5> keys = {"[MAP_0]", "[MAP_1]", "[MAP_2]", "[MAP_3]", "[MAP_4]"};
    QByteArray map(FuelMapLength, '\0');
    for (int k = 0; k < 5; ++k) {
        const QByteArray payload = framePayload(valueAfterKey(lines, keys[k])).left(FuelMapChunks[k].length);
        map.replace(FuelMapChunks[k].first, payload.size(), payload);
    }
    return map;
}

// A vector half the ECU may take: an even number of hex digits making a
// frame whose length byte counts all of it but the first two bytes, with
// exactly `data` bytes between its head and its checksum.
std::optional<QByteArray> usableHalf(const QList<QByteArray>& lines, const char* key, int data)
{
    const std::optional<QByteArray> line = valueAfterKey(lines, key);
    if (!line || line->isEmpty() || line->size() % 2 != 0)
        return std::nullopt;
    const std::optional<QByteArray> frame = hexBytes(*line);
    if (!frame || frame->size() != data + 6 || quint8(frame->at(2)) + 2 != frame->size())
        return std::nullopt;
    return frame->mid(5, data);
}

struct Vectors {
    QByteArray rpm;
    QByteArray injTime;
};

std::optional<Vectors> expectedVectors(const QList<QByteArray>& lines)
{
    const auto rpm0 = usableHalf(lines, "[VET_RPM_0]", 64);
    const auto rpm1 = usableHalf(lines, "[VET_RPM_1]", 64);
    const auto inj0 = usableHalf(lines, "[VET_TINJ_0]", 90);
    const auto inj1 = usableHalf(lines, "[VET_TINJ_1]", 90);
    if (!rpm0 || !rpm1 || !inj0 || !inj1)
        return std::nullopt;
    return Vectors {*rpm0 + *rpm1, *inj0 + *inj1};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    fuzz::sampleSimEcu();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const bool tampered = in.ConsumeBool();
    const QByteArray file = fuzz::consumeBytes(in, 1 << 16);
    const QString path = fuzz::writeScratch(QStringLiteral("preset.xmx"), file);
    const QList<QByteArray> lines = fileLines(file);

    FuzzedDataProvider untouched(nullptr, 0);
    fuzz::ProgramOnSimEcu program(tampered ? in : untouched);
    ProgramState& state = program.state;
    MapData& m = state.map;

    QByteArray map = m.FuelMap;
    ReadMapFromFile(state, path, map, m.CorrectionLineTable);
    fuzz::require(map == expectedMap(lines), "a map read from a file that is not the file's");

    const QByteArray rpmBefore = m.RpmAxisVector;
    const QByteArray injTimeBefore = m.InjTimeAxisVector;
    const QByteArray ecuRpmBefore = program.ecu.rpmVector();
    const QByteArray ecuInjTimeBefore = program.ecu.injVector();
    const bool sent = SendAxisVectorsFromFile(state, path);
    fuzz::require(m.RpmAxisVector.size() == RpmAxisVectorLength && m.InjTimeAxisVector.size() == InjTimeAxisVectorLength,
                  "a vector not of its length");
    fuzz::require(m.RpmAxis.size() == RpmAxisLength && m.InjTimeAxis.size() == InjTimeAxisLength,
                  "an axis not of its length");

    const std::optional<Vectors> expected = expectedVectors(lines);
    if (!expected) {
        fuzz::require(!sent, "vectors the file does not hold whole were sent");
        fuzz::require(program.ecu.rpmVector() == ecuRpmBefore && program.ecu.injVector() == ecuInjTimeBefore,
                      "the ECU's vectors changed from a file that does not hold them whole");
        fuzz::require(m.RpmAxisVector == rpmBefore && m.InjTimeAxisVector == injTimeBefore,
                      "the vectors in memory changed from a file that does not hold them whole");
        return 0;
    }
    if (sent)
        fuzz::require(program.ecu.rpmVector() == expected->rpm && program.ecu.injVector() == expected->injTime,
                      "the ECU holds other vectors than the file's after a send that succeeded");
    if (!tampered) {
        fuzz::require(sent, "the file's vectors were not sent to an ECU that answers every request");
        fuzz::require(m.RpmAxisVector == expected->rpm && m.InjTimeAxisVector == expected->injTime,
                      "the vectors read back are not the file's");
    }
    return 0;
}
