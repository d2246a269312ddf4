/*
 * Reads calibration settings from a text file and prepares a pressure compensation table from a
 * preset. Settings lines are looked up in one key table, whose member pointers decide how a parsed
 * number is rounded, range-checked and stored. For the pressure table, a hex line from the preset
 * is first checked as if it were an ECU reply, then decoded into the block, and last its axis is
 * shifted onto a measured mean. The checks come before the changes they guard, so unusable input
 * leaves the earlier values standing.
 */
#include "pages/calibration/calibration_settings_file.h"

#include "config/config_file.h"
#include "config/config_sections.h"
#include "link/block_codec.h"
#include "base/hex.h"
#include "base/numbers.h"
#include "config/presets.h"
#include "config/core_context.h"
#include "pages/calibration/calibration_data.h"
#include "base/text_file.h"

#include <QLocale>

#include <cmath>
#include <limits>
#include <variant>

namespace {

using WholeField = qint32 CalibrationSettings::*;
using RealField = double CalibrationSettings::*;
using ByteField = quint8 CalibrationSettings::*;

// Ties a file key to one member of the settings. The pointer type held in the variant selects the
// conversion in storeSetting, so another setting of these three types needs only another table
// row.
struct SettingKey {
    const char* key;
    std::variant<WholeField, RealField, ByteField> field;
};

using S = CalibrationSettings;
// In the order the reader tests them; the misspelt keys are the file's own.
const SettingKey kSettingKeys[] = {
    {"TEMP taratura", &S::TempTaratura},
    {"Rpm minimi", &S::RpmMinimi},
    {"Attesa minimo ms", &S::AttesaMinimoMs},
    {"Num Campioni minimo", &S::NumCampioniMinimo},
    {"Freq Campioni minimo ms", &S::FreqCampioniMinimoMs},
    {"Attiva tutti i Cil", &S::AttivaTuttiICil},
    {"PassaABenzinaQuandoTariIlMinimo", &S::PassaABenzinaQuandoTariIlMinimo},
    {"Rpm Massimo", &S::RpmMassimo},
    {"DeltaVisualizzazioneRPMMax", &S::DeltaVisualizzazioneRPMMax},
    {"Attesa massimo ms", &S::AttesaMassimoMs},
    {"Num Campioni massimo", &S::NumCampioniMassimo},
    {"Freq Campioni massimo ms", &S::FreqCampioniMassimoMs},
    {"Prima attesa ms", &S::PrimaAttesaMs},
    {"Attesa corr inj ms", &S::AttesaCorrInjMs},
    {"Num Campioni corr inj", &S::NumCampioniCorrInj},
    {"Freq Campioni corr inj ms", &S::FreqCampioniCorrInjMs},
    {"Cicli in tolleranza inj", &S::CicliInTolleranzaInj},
    {"Max cicli non in tolleranza inj", &S::MaxCicliNonInTolleranzaInj},
    {"Tolleranza in correzione inj %", &S::TolleranzaInCorrezioneInjPct},
    {"Step di Correzione inj %", &S::StepDiCorrezioneInjPct},
    {"Massima correzione inj us", &S::MassimaCorrezioneInjUs},
    {"Rpm ritorno minimo", &S::RpmRitornoMinimo},
    {"Attesa ritorno minimo ms", &S::AttesaRitornoMinimoMs},
    {"Attesa corr minimo ms", &S::AttesaCorrMinimoMs},
    {"Num Campioni corr minimo", &S::NumCampioniCorrMinimo},
    {"Freq Campioni corr minimo ms", &S::FreqCampioniCorrMinimoMs},
    {"Cicli in tolleranza minimo", &S::CicliInTolleranzaMinimo},
    {"Max cicli non in tolleranza minimo", &S::MaxCicliNonInTolleranzaMinimo},
    {"Max cicli sotto tollorenza non in tolleranza", &S::MaxCicliSottoTolleranzaNonInTolleranza},
    {"Tolleranza in correzine minimo %", &S::TolleranzaInCorrezioneMinimoPct},
    {"Step di Correzione minimo %", &S::StepDiCorrezioneMinimoPct},
    {"Massima correzione minimo us", &S::MassimaCorrezioneMinimoUs},
    {"Massima Correzione us", &S::MassimaCorrezioneUs},
    {"Minima correzione us", &S::MinimaCorrezioneUs},
    {"Soglia Rilascio %", &S::SogliaRilascioPct},
    {"Soglia Secondo Set %", &S::SogliaSecondoSetPct},
    {"Soglia Terzo Set %", &S::SogliaTerzoSetPct},
    {"Smagrimento Terzo Set %", &S::SmagrimentoTerzoSetPct},
    {"Smagrimento Rilascio %", &S::SmagrimentoRilascioPct},
    {"Disabilita Centraggio Compensazione", &S::DisabilitaCentraggioCompensazione},
    {"MediaPress_Soh_Offset", &S::MediaPressSohOffset},
    {"MediaRpm_Soh_Offset", &S::MediaRpmSohOffset},
};

// Both offsets also have a row in the key table, so a line in the file replaces these defaults.
constexpr qint32 DefaultPressSohOffset = 50;
constexpr qint32 DefaultRpmSohOffset = 100;

// Stores the value when it fits the field; false leaves the field alone.
bool storeSetting(CalibrationSettings& settings, const SettingKey& key, double value)
{
    // std::visit picks the overload for the field's type; a type added to the variant without an
    // overload here does not compile.
    struct Store {
        CalibrationSettings& s;
        double v;
        bool operator()(RealField f) const
        {
            s.*f = v;
            return true;
        }
        bool operator()(WholeField f) const
        {
            const double r = roundHalfEven(v);
            // The test is made on the rounded double because casting a double outside the range of
            // qint32 is undefined.
            if (r < std::numeric_limits<qint32>::min() || r > std::numeric_limits<qint32>::max())
                return false;
            s.*f = static_cast<qint32>(r);
            return true;
        }
        bool operator()(ByteField f) const
        {
            const double r = roundHalfEven(v);
            // Rounding comes before the test: 255.4 becomes 255 and is stored, 255.6 becomes 256
            // and is refused, -0.4 becomes 0 and is stored.
            if (r < 0 || r > 255)
                return false;
            s.*f = static_cast<quint8>(r);
            return true;
        }
    };
    return std::visit(Store {settings, value}, key.field);
}

void applySettingLine(const QString& line, bool UseCng, CalibrationSettings& settings)
{
    // The split keeps empty pieces and returns at least one, so parts[0] exists even for an empty
    // line.
    const QStringList parts = line.split(QLatin1Char('='));
    const QString& key = parts[0];
    const SettingKey* match = nullptr;
    for (const SettingKey& k : kSettingKeys) {
        if (key == QLatin1String(k.key)) {
            match = &k;
            break;
        }
    }
    // "Rpm minimi=800=900" splits into the key, 800 and 900: piece 1 is the LPG value, piece 2 the
    // CNG value.
    const int column = UseCng ? 2 : 1;
    if (!match || parts.size() <= column)
        return;
    if (const std::optional<double> value = parseDataFileNumber(parts[column]))
        storeSetting(settings, *match, *value);
}

} // namespace

std::optional<double> parseDataFileNumber(const QString& text)
{
    QString t = text.trimmed();
    // "0,5" is read as 0.5, while a number with a thousands separator such as "1.234,5" turns into
    // "1.234.5" and is rejected.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // The conversion accepts texts such as "inf" and "nan", which must not reach the rounding and
    // range tests.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

void applyCalibrationSettingLines(const QStringList& lines, bool UseCng, CalibrationSettings& settings)
{
    for (const QString& line : lines)
        applySettingLine(line, UseCng, settings);
}

void LoadCalibrationSettings(const QString& path, bool UseCng, CalibrationSettings& settings, Clock& clock,
                             UserPrompts& prompts)
{
    // Set before the read, so the defaults hold even when the file yields no lines.
    settings.MediaRpmSohOffset = DefaultRpmSohOffset;
    settings.MediaPressSohOffset = DefaultPressSohOffset;
    const std::optional<QStringList> lines = ReadDataFileLines(path, clock, prompts);
    if (lines)
        applyCalibrationSettingLines(*lines, UseCng, settings);
}

void LoadCalibrationSettings(CoreContext& state, const QString& path, bool UseCng)
{
    LoadCalibrationSettings(path, UseCng, state.calibration.Settings, state.clock, state.prompts);
}

namespace {

constexpr int ReplyHeadLength = 5; // 42 01 length command status
constexpr int ReplyLengthByte = 2;
constexpr int ReplyCommandByte = 3;
constexpr int RequestCommandByte = 3;

int fieldBytes(BlockFieldType type)
{
    switch (type) {
    case BlockFieldType::UW:
    case BlockFieldType::SW: return 2;
    case BlockFieldType::SL: return 5; // read word-swapped from the byte after its position
    default: return 1;
    }
}

bool everyFieldFits(const EcuBlock& block, qsizetype replyLength)
{
    const QList<BlockFieldType> types = blockFieldTypesOf(block);
    // A block with fewer positions than field types is refused, which also keeps the index in the
    // loop below within the list.
    if (block.FieldPositions.size() < types.size())
        return false;
    for (qsizetype i = 0; i < types.size(); ++i) {
        const qint32 position = block.FieldPositions[i];
        // Positions count from 1, so a two-byte field at position 6 takes indexes 5 and 6 and
        // needs 7 bytes. An SL field at position 10 needs 14 bytes: its own position and the four
        // after it.
        if (position < 1 || position - 1 + fieldBytes(types[i]) > replyLength)
            return false;
    }
    return true;
}

} // namespace

QByteArray presetBlockReply(const EcuBlock& block, const QString& line)
{
    const QByteArray reply = HexToBytes(line);
    const QByteArray request = HexToBytes(block.RequestFrame);
    // Both sizes are tested first because the fixed indexes below would otherwise run past the
    // end.
    if (reply.size() <= ReplyHeadLength || request.size() <= RequestCommandByte)
        return {};
    // The length byte leaves out two bytes of the frame: a line of 40 bytes must carry 38 here.
    const bool lengthHolds = quint8(reply[ReplyLengthByte]) + 2 == reply.size();
    const bool sameBlock = reply[ReplyCommandByte] == request[RequestCommandByte];
    if (!lengthHolds || !sameBlock || !everyFieldFits(block, reply.size()))
        return {};
    return reply;
}

bool LoadDefaultPressureCompensation(const QString& path, EcuBlock& block, const LinkData& link)
{
    QString line;
    // A missing line counts as success and leaves the block with the values it already had.
    if (!ReadLineAfterKey(path, ConfigKey::ComPress, line))
        return true;
    const QByteArray reply = presetBlockReply(block, line);
    if (reply.isEmpty())
        return false;
    // The block is changed only from here on, after the reply has passed all checks.
    block.LastReply = reply;
    decodeBlockReplyQuietly(reply, block, link, 0.0f);
    return true;
}

bool centerPressureAxis(QList<qint32>& values, qint32 meanPressure)
{
    constexpr int Columns = 15;
    // 15 pairs of axis point and correction take 30 values; the enable flag and the centre column
    // make 32.
    constexpr int MinimumValues = 2 * Columns + 2;
    if (values.size() < MinimumValues)
        return false;
    int zeroColumn = 6;
    for (int k = 0; k < Columns; ++k) {
        if (values[2 * k + 1] == 0) {
            zeroColumn = k;
            break;
        }
    }
    // Column 0 has no column before it to centre between.
    if (zeroColumn == 0)
        return false;
    // Worked in 64 bits so that sums of 32-bit values cannot overflow before the clamp.
    const qint64 c = values[2 * zeroColumn - 2];
    const qint64 b = static_cast<qint64>(roundHalfEven((double(values[2 * zeroColumn]) - double(c)) / 2.0));
    // With points 1000 and 1200 around the centre, b is 100; a mean of 1300 gives a shift of 200,
    // the points become 1200 and 1400 and their middle is 1300. One shift for all columns keeps
    // their spacing, except where the clamp cuts in.
    const qint64 shift = qint64(meanPressure) - c - b;
    for (int k = 0; k < Columns; ++k) {
        const qint64 moved = qint64(values[2 * k]) + shift;
        values[2 * k] = static_cast<qint32>(std::clamp<qint64>(moved, 0, std::numeric_limits<qint32>::max()));
    }
    // Flag and centre column are addressed from the end of the list, so they stay the last two
    // values in a table longer than 32.
    values[values.size() - 1] = zeroColumn;
    values[values.size() - 2] = 1;
    return true;
}

bool CenterPressureCompensation(CoreContext& state, std::optional<qint32> meanPressure, EcuBlock& table)
{
    const StartupPaths& paths = state.startup.paths;
    const QString preset = GetPresetFilePath(state.startup.config, state.link, paths.LanguageFolder,
                                             paths.PresetSuffix);
    if (!LoadDefaultPressureCompensation(preset, table, state.link))
        return false;
    // The result is not passed on: a table whose axis cannot be shifted keeps its points, and the
    // call still returns true. When the preset has no line for the table, the values already in
    // the block are shifted.
    if (meanPressure)
        centerPressureAxis(table.Values, *meanPressure);
    return true;
}
