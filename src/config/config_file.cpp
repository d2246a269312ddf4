/*
 * Maps between ECU blocks and the bracketed sections of a configuration file, and builds the text
 * that is stored. Writing goes from bytes to a hex line, from there to a section with its value
 * lines, and at the end to one byte sequence saved in a single call. Reading runs the other way:
 * lines, the value after a key, then the payload without its framing. Both sides rest on the rule
 * that a key is followed by at least one value line.
 */
#include "config/config_file.h"

#include "base/file_helpers.h"
#include "link/ecu_frame.h"
#include "base/hex.h"
#include "base/line_reader.h"

namespace {

struct BlockSection {
    int block;
    const QString* key;
};

// Block and key each occur once, so the two lookups undo each other. The numbers in the keys are
// no guide: "[BLK_6]" holds block 15, block 5 is "[COLL]", and "[BLK_5]" has no block.
const BlockSection BlockSections[] = {
    {0, &ConfigKey::Fw},           {1, &ConfigKey::Blk1},         {2, &ConfigKey::Blk2},
    {3, &ConfigKey::Blk3},         {4, &ConfigKey::ErrorEcu},     {5, &ConfigKey::Coll},
    {6, &ConfigKey::RitCom},       {7, &ConfigKey::ComRid},       {8, &ConfigKey::ComGas},
    {9, &ConfigKey::ComPress},     {10, &ConfigKey::FreezeFrame}, {11, &ConfigKey::EmulaLambda},
    {12, &ConfigKey::ObdData},     {13, &ConfigKey::ComSmag},     {14, &ConfigKey::ObdDataDat2},
    {15, &ConfigKey::Blk6},        {16, &ConfigKey::ComMultiAir}, {17, &ConfigKey::BlkDinst},
    {18, &ConfigKey::ObdDataVar},  {19, &ConfigKey::ObdDataDat3}, {20, &ConfigKey::ObdErr},
    {21, &ConfigKey::ObdInfoErr},
};

// Five head bytes and one checksum byte, at two hex digits each.
constexpr qsizetype FrameHeadDigits = 10;
constexpr qsizetype FrameTailDigits = 2;

QString singleLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

const QStringList& ConfigFileSectionKeys()
{
    using namespace ConfigKey;
    static const QStringList keys = {
        Info,     Note,        Fw,       Coll,      Blk1,        Blk2,     Blk3,        Blk5,       Blk6,
        Map0,     Map1,        Map2,     Map3,      Map4,        RitCom,   ComGas,      ComRid,     ComPress,
        ComSmag,  EmulaLambda, TBenz,    TGas,      TRisult,     TIsto,    TBenzExt,    TGasExt,    TRisultExt,
        TIstoExt, BitBloccaMappa, ObdData, ObdDataDat2, ErrorEcu, FreezeFrame, VetRpm0, VetRpm1,   VetTinj0,
        VetTinj1, BlkDinst,    ComMultiAir, ObdDataVar, ObdDataDat3, ObdErr, ObdInfoErr,
    };
    return keys;
}

const QStringList& ObdTableSectionKeys()
{
    static const QStringList keys = {ConfigKey::TBenz, ConfigKey::TGas, ConfigKey::TRisult, ConfigKey::TIsto};
    return keys;
}

QString BlockSectionKey(int block)
{
    for (const BlockSection& s : BlockSections)
        if (s.block == block)
            return *s.key;
    return QString();
}

int SectionBlock(const QString& key)
{
    for (const BlockSection& s : BlockSections)
        if (*s.key == key)
            return s.block;
    return -1;
}

std::optional<QStringList> ReadConfigFileLines(const QString& path) { return ReadAnsiLines(path); }

std::optional<QString> firstValueAfterKey(const QStringList& lines, const QString& key)
{
    const qsizetype k = lines.indexOf(key);
    if (k < 0 || k + 1 >= lines.size())
        return std::nullopt;
    return lines[k + 1];
}

// The search starts at the last line that has a successor. With fewer than two lines the start is
// negative and the loop does not run.
std::optional<QString> lastValueAfterKey(const QStringList& lines, const QString& key)
{
    // A key on the last line has no value; an earlier occurrence still counts.
    for (qsizetype k = lines.size() - 2; k >= 0; --k)
        if (lines[k] == key)
            return lines[k + 1];
    return std::nullopt;
}

QByteArray BuildConfigFrame(quint8 command, const QByteArray& payload, quint8 status)
{
    QByteArray frame;
    frame.append(char(EcuReplyFirstByte));
    frame.append(char(EcuReplySecondByte));
    // The length is one byte: a two-byte payload gives 6 in a frame of eight bytes, and 251 bytes
    // is the longest payload it can express.
    frame.append(char(quint8(payload.size() + 4)));
    frame.append(char(command));
    frame.append(char(status));
    frame.append(payload);
    // Has to come last, since the checksum is computed over head and payload together.
    frame.append(char(ComputeXorChecksum(frame)));
    return frame;
}

QByteArray ConfigFramePayload(const QString& hexLine)
{
    // Without this an 11-digit line would ask mid for -1 characters, which means the rest of the
    // line. Twelve digits give an empty payload, fourteen one byte.
    if (hexLine.size() < FrameHeadDigits + FrameTailDigits)
        return QByteArray();
    return HexToBytes(hexLine.mid(FrameHeadDigits, hexLine.size() - FrameHeadDigits - FrameTailDigits));
}

ConfigFileSection hexSection(const QString& key, const QByteArray& bytes)
{
    return {key, {BytesToHex(bytes)}};
}

ConfigFileSection noteSection(const QString& note)
{
    // CR LF has to be reduced first; replacing LF first would turn it into two CRs and double the
    // line breaks.
    QStringList lines = SplitLinesAtCrOrCrLf(QString(note).replace(QStringLiteral("\r\n"), QStringLiteral("\r"))
                                                 .replace(QLatin1Char('\n'), QLatin1Char('\r')));
    if (lines.isEmpty())
        lines.append(QString());
    for (QString& line : lines)
        if (line.startsWith(QLatin1Char('[')))
            line.prepend(QLatin1Char(' '));
    return {ConfigKey::Note, lines};
}

QString BuildConfigInfoLine(const QString& programName, const QString& versionText, const QDateTime& created,
                            const QString& systemDescription)
{
    return singleLine(programName + versionText + QStringLiteral(" , file created ")
                      + created.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + QStringLiteral(" OS: ")
                      + systemDescription);
}

ConfigFileSection infoSection(const QString& infoLine) { return {ConfigKey::Info, {singleLine(infoLine)}}; }

QByteArray FormatConfigFile(const QList<ConfigFileSection>& sections)
{
    QByteArray bytes;
    for (const ConfigFileSection& s : sections) {
        bytes += EncodeAnsiText(s.key) + "\r\n";
        // A section without values still gets an empty line; otherwise the readers would take the
        // next key as its value.
        const QStringList values = s.valueLines.isEmpty() ? QStringList {QString()} : s.valueLines;
        for (const QString& line : values)
            bytes += EncodeAnsiText(line) + "\r\n";
    }
    return bytes;
}

bool WriteConfigFile(const QString& path, const QList<ConfigFileSection>& sections, QString* error)
{
    return SaveFileBytes(path, FormatConfigFile(sections), error);
}
