#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// The ECU configuration file (presets, saved configurations, the temporary
// file of a firmware update, trace companions): key lines in square brackets,
// each followed by its value; every value but "[INFO]" and "[NOTE]" is one
// line of upper-case hex, mostly an ECU reply frame. Every line ends CR LF.

namespace ConfigKey {
inline const QString Info = QStringLiteral("[INFO]");
inline const QString Note = QStringLiteral("[NOTE]");
inline const QString Fw = QStringLiteral("[FW]");
inline const QString Coll = QStringLiteral("[COLL]");
inline const QString Blk1 = QStringLiteral("[BLK_1]");
inline const QString Blk2 = QStringLiteral("[BLK_2]");
inline const QString Blk3 = QStringLiteral("[BLK_3]");
inline const QString Blk5 = QStringLiteral("[BLK_5]");
inline const QString Blk6 = QStringLiteral("[BLK_6]");
inline const QString Map0 = QStringLiteral("[MAP_0]");
inline const QString Map1 = QStringLiteral("[MAP_1]");
inline const QString Map2 = QStringLiteral("[MAP_2]");
inline const QString Map3 = QStringLiteral("[MAP_3]");
inline const QString Map4 = QStringLiteral("[MAP_4]");
inline const QString RitCom = QStringLiteral("[RIT_COM]");
inline const QString ComGas = QStringLiteral("[COM_GAS]");
inline const QString ComRid = QStringLiteral("[COM_RID]");
inline const QString ComPress = QStringLiteral("[COM_PRESS]");
inline const QString ComSmag = QStringLiteral("[COM_SMAG]");
inline const QString EmulaLambda = QStringLiteral("[EMULA_LAMBDA]");
inline const QString TBenz = QStringLiteral("[TBenz]");
inline const QString TGas = QStringLiteral("[TGas]");
inline const QString TRisult = QStringLiteral("[TRisult]");
inline const QString TIsto = QStringLiteral("[TIsto]");
inline const QString TBenzExt = QStringLiteral("[TBenzExt]");
inline const QString TGasExt = QStringLiteral("[TGasExt]");
inline const QString TRisultExt = QStringLiteral("[TRisultExt]");
inline const QString TIstoExt = QStringLiteral("[TIstoExt]");
inline const QString BitBloccaMappa = QStringLiteral("[BitBloccaMappa]");
inline const QString ObdData = QStringLiteral("[OBD_DATA]");
inline const QString ObdDataDat2 = QStringLiteral("[OBD_DATA_DAT2]");
inline const QString ErrorEcu = QStringLiteral("[ERROR_ECU]");
inline const QString FreezeFrame = QStringLiteral("[FREEZE_FRAME]");
inline const QString VetRpm0 = QStringLiteral("[VET_RPM_0]");
inline const QString VetRpm1 = QStringLiteral("[VET_RPM_1]");
inline const QString VetTinj0 = QStringLiteral("[VET_TINJ_0]");
inline const QString VetTinj1 = QStringLiteral("[VET_TINJ_1]");
inline const QString BlkDinst = QStringLiteral("[BLK_DINST]");
inline const QString ComMultiAir = QStringLiteral("[COM_MULTIAIR]");
inline const QString ObdDataVar = QStringLiteral("[OBD_DATA_VAR]");
inline const QString ObdDataDat3 = QStringLiteral("[OBD_DATA_DAT3]");
inline const QString ObdErr = QStringLiteral("[OBD_ERR]");
inline const QString ObdInfoErr = QStringLiteral("[OBD_INFO_ERR]");
} // namespace ConfigKey

// The 43 sections in the order both writers write them.
const QStringList& ConfigFileSectionKeys();
// The four sections the second edition's save from the ECU leaves out.
const QStringList& ObdTableSectionKeys();
// The section that holds a block's reply frame ("[FW]" for block 0, "[COLL]"
// for block 5, "[BLK_6]" for block 15 ...); "" for a number that is no block.
QString BlockSectionKey(int block);
// The block a section holds, or -1.
int SectionBlock(const QString& key);

// Frame lengths of the fixed-shape sections.
inline constexpr int MapChunkCount = 5;
inline constexpr int MapChunkSize = 110;   // chunks 0..3; chunk 4 holds 112
inline constexpr int LastMapChunkSize = 112;
inline constexpr int MapBytes = 552;
inline constexpr int RpmVectorHalf = 64;
inline constexpr int InjTimeVectorHalf = 90;
inline constexpr int MapDescriptorBytes = 16;

// The lines of a configuration file split at CR LF or a lone CR; nothing when
// the file cannot be read.
std::optional<QStringList> ReadConfigFileLines(const QString& path);

// The line after the first (or last) line equal to the key; nothing when the
// key is missing or on the last line.
std::optional<QString> firstValueAfterKey(const QStringList& lines, const QString& key);
std::optional<QString> lastValueAfterKey(const QStringList& lines, const QString& key);

// A reply frame as the files hold it: 42 01 LL command status payload XOR,
// LL = payload + 4.
QByteArray BuildConfigFrame(quint8 command, const QByteArray& payload, quint8 status = 0x00);
// The payload of a frame line: the line less its first 10 and last 2 hex
// digits, converted; empty when the line is shorter than 12 digits or not hex.
QByteArray ConfigFramePayload(const QString& hexLine);

// One section to write: the key and its value lines (one for all but [NOTE]).
struct ConfigFileSection {
    QString key;
    QStringList valueLines;
};

// A hex value section.
ConfigFileSection hexSection(const QString& key, const QByteArray& bytes);
// The "[NOTE]" value: one line per note line. A note line that starts with
// "[" would be taken for a key by the readers, so it gets a blank in front.
ConfigFileSection noteSection(const QString& note);
// The "[INFO]" line: entry 0 of the first language, the version text, " ",
// ", file created ", date and time, " OS: " and the system description.
QString BuildConfigInfoLine(const QString& programName, const QString& versionText, const QDateTime& created,
                            const QString& systemDescription);
ConfigFileSection infoSection(const QString& infoLine);

// The file's bytes: every line in the ANSI code page, each ending CR LF.
QByteArray FormatConfigFile(const QList<ConfigFileSection>& sections);
// Writes the whole file to a temporary file beside it and renames it into
// place, so an earlier file survives a failed write. False (and the reason)
// when it cannot be written.
bool WriteConfigFile(const QString& path, const QList<ConfigFileSection>& sections, QString* error = nullptr);
