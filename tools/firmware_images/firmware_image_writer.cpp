/*
 * Builds the sample firmware files in memory: Motorola S-record images for three hardware
 * generations, plain or scrambled, and the small text files that name the flash region. record()
 * makes one line, appendRecords() cuts a byte block into such lines, and plainImage() joins them
 * into an image that the scrambled variants are encoded from. generatedFiles() pairs the contents
 * with their relative paths and leaves the writing to its caller.
 */
#include "firmware_image_writer.h"

#include "sample_identities.h"
#include "scramble_writer.h"

#include <cstdint>
#include <vector>

namespace firmware_images {

namespace {

constexpr std::uint32_t kRegionStart = 0x00FF0000;
constexpr std::uint32_t kRegionEnd = 0x00FFFFFF;
constexpr int kRecordLength = 16;
constexpr int kPatternLength = 256;
constexpr std::uint32_t kScrambleSeed = 20230309;

// The 48P generation has no case of its own: it and any unknown number get the S8 identity.
const sample_data::SampleIdentity& identityOf(int generation)
{
    switch (generation) {
    case sample_data::GenerationHw3:
        return sample_data::S3;
    case sample_data::GenerationHw5:
        return sample_data::S5;
    default:
        return sample_data::S8;
    }
}

// The padding matters because the reader of a record counts two digits per byte: 10 must give
// "0A", not "A".
QByteArray hexByte(std::uint8_t b) { return QByteArray::number(b, 16).rightJustified(2, '0').toUpper(); }

// "S" + type, count, address, data, checksum over count, address and data.
QByteArray record(char type, int addressBytes, std::uint32_t address, const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> body;
    // The count covers the address, the data and the checksum byte. A full line with 3 address
    // bytes has 3 + 16 + 1 = 20, or 14 in hex. It must fit in one byte.
    body.push_back(static_cast<std::uint8_t>(addressBytes + data.size() + 1));
    // Writes the address with its highest byte first. With 3 bytes the top 8 bits are dropped, so
    // 0x00FF0000 becomes FF 00 00.
    for (int i = addressBytes - 1; i >= 0; --i)
        body.push_back(static_cast<std::uint8_t>(address >> (8 * i)));
    body.insert(body.end(), data.begin(), data.end());
    unsigned sum = 0;
    QByteArray line = QByteArray("S") + type;
    for (std::uint8_t b : body) {
        line += hexByte(b);
        sum += b;
    }
    // The checksum is the ones' complement of the sum's low byte. For the closing record the sum
    // is 04 + FF + 00 + 00 = 103 hex, so the line reads S804FF0000FC.
    line += hexByte(static_cast<std::uint8_t>(0xFF - (sum & 0xFF)));
    return line;
}

void appendRecords(QByteArray& out, std::uint32_t address, const std::vector<std::uint8_t>& bytes)
{
    for (std::size_t at = 0; at < bytes.size(); at += kRecordLength) {
        // The last record is shorter if the size is not a multiple of 16; an empty block adds no
        // line.
        const std::size_t n = std::min<std::size_t>(kRecordLength, bytes.size() - at);
        const std::vector<std::uint8_t> part(bytes.begin() + at, bytes.begin() + at + n);
        out += record('2', 3, address + static_cast<std::uint32_t>(at), part) + "\r\n";
    }
}

QByteArray addressText(std::uint32_t a) { return QByteArray::number(a, 16).rightJustified(8, '0').toUpper(); }

} // namespace

// The order matters to a reader going line by line: header record, pattern data, the marker line
// with the identity's address, the identity bytes, then the closing S8 record. The marker and its
// address are plain text between the records.
QByteArray plainImage(int generation)
{
    const auto& identity = identityOf(generation);
    QByteArray out;
    const QByteArray header = QByteArray("TORVIN SAMPLE FW ") + QByteArray(identity.id.data(), identity.id.size());
    out += record('0', 2, 0, std::vector<std::uint8_t>(header.begin(), header.end())) + "\r\n";
    std::vector<std::uint8_t> pattern(kPatternLength);
    // As 7 is odd, the 256 steps give every byte value once: 03, 0A, 11 and so on, wrapping from
    // FF to 06. The pattern fills 16 records from the start of the region.
    for (int i = 0; i < kPatternLength; ++i)
        pattern[i] = static_cast<std::uint8_t>((i * 7 + 3) & 0xFF);
    appendRecords(out, kRegionStart, pattern);
    out += "[AdrFrmwarEcu]\r\n" + addressText(sample_data::FirmwareIdAddress) + "\r\n";
    const sample_data::IdentityBytes id = sample_data::identityBytes(identity);
    appendRecords(out, sample_data::FirmwareIdAddress, std::vector<std::uint8_t>(id.begin(), id.end()));
    out += record('8', 3, kRegionStart, {}) + "\r\n";
    return out;
}

QByteArray flashRegionFile()
{
    return "H" + addressText(kRegionStart) + " - H" + addressText(kRegionEnd) + "\r\n";
}

// The generation is added to the seed, so the three images do not share one. A single writer
// encodes all lines of an image in order.
QByteArray builtInImage(int generation)
{
    ScrambleWriter writer(kScrambleSeed + static_cast<std::uint32_t>(generation));
    QByteArray out;
    for (const QByteArray& line : plainImage(generation).split('\n')) {
        // The image ends with a line break, so the split leaves an empty last piece that must not
        // become a line.
        if (line.isEmpty())
            continue;
        // The carriage return is taken off before encoding and added again afterwards, so it stays
        // readable as a line ending.
        const QString plain = QString::fromLatin1(line.endsWith('\r') ? line.chopped(1) : line);
        out += writer.encodeLine(plain).value_or(QString()).toLatin1() + "\r\n";
    }
    return out;
}

// Flash.ini and Flash_HW5.ini get the same text because both use one region here.
QList<GeneratedFile> generatedFiles()
{
    QList<GeneratedFile> files;
    files.append({QStringLiteral("install/bin/VepMarlix_Hw3.frh"), plainImage(sample_data::GenerationHw3)});
    files.append({QStringLiteral("install/bin/VepMarlix_Hw5.frh"), plainImage(sample_data::GenerationHw5)});
    // The image the start loads is kept scrambled, so that reader is used too.
    ScrambleWriter writer(kScrambleSeed);
    files.append({QStringLiteral("install/bin/VepMarlix_48P.frh"),
                  writer.encodeFile(plainImage(sample_data::Generation48P)).value_or(QByteArray())});
    files.append({QStringLiteral("install/bin/Flash.ini"), flashRegionFile()});
    files.append({QStringLiteral("install/bin/Flash_HW5.ini"), flashRegionFile()});
    // Built-in ids: 101/103 HW3, 102/104 HW5, 106/105 48P (first / second edition).
    const struct {
        // The numbers index the generations in the order HW3, HW5, 48P. Each occurs twice, so the
        // two editions get identical images under different ids.
        const char* id;
        int generation;
    } builtIn[] = {{"101", 0}, {"102", 1}, {"106", 2}, {"103", 0}, {"104", 1}, {"105", 2}};
    for (const auto& b : builtIn)
        files.append({QStringLiteral("src/config/firmware_builtin/") + QLatin1String(b.id), builtInImage(b.generation)});
    return files;
}

} // namespace firmware_images
