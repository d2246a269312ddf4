/*
 * Gives the calibration phases their common access to ECU blocks, page texts, the log and the
 * correction indicator. A block read decodes the reply into the session's copy, blockValue and
 * setBlockValue work on that copy alone, and a block write encodes it and sends it back. A value
 * set here therefore reaches the ECU only with a later write, and a read in between replaces it.
 * The engine and key tests also use the last decoded copy, so live data must be read before they
 * are asked.
 */
#include "pages/calibration/calibration_steps.h"

#include "pages/calibration/calibration_data.h"

#include "link/block_codec.h"
#include "link/ecu_exchange.h"
#include "link/ecu_frame.h"
#include "link/link_client.h"
#include "link/map_data.h"
#include "session/session_download_step.h"
#include "base/line_reader.h"
#include "base/numbers.h"
#include "config/core_context.h"
#include "base/waits.h"
#include "forms/frm_autotuning_ops.h"
#include "forms/forms.h"

#include <algorithm>

namespace {

// 42 01 N 31 status, then the 16 descriptor bytes and the checksum.
constexpr int DescriptorDataStart = 5;
// 5 bytes of head, the 16 descriptor bytes and 1 checksum byte make a reply of 22 bytes.
constexpr int DescriptorReplyLength = DescriptorDataStart + MapDescriptorLength + 1;

constexpr int LiveSpeed = 32;
constexpr int LiveFlags = 37;

} // namespace

QString tuneText(CoreContext& state, int n)
{
    return dictionaryText(state, state.forms.FrmAutoTuning->OffsetLinguaTune() + n);
}

QString dictionaryText(CoreContext& state, int entry)
{
    return state.language.LanguageDictionary.currentText(entry);
}

QString phaseProgressText(CoreContext& state, qint32 phase)
{
    // Phase 7 is the full run: phase 3 gives 42.86 and shows 43 %, phase 7 shows 100 %.
    const qint32 percent = roundHalfEvenToInt(100.0 / 7.0 * phase);
    return dictionaryText(state, CalibrationStepEntry) + QLatin1Char(' ') + QString::number(percent)
           + QStringLiteral(" %");
}

void showPhaseProgress(CoreContext& state)
{
    const qint32 phase = state.calibration.AutoCalPhase;
    state.forms.FrmAutoTuning->SetLblCalStep(phaseProgressText(state, phase));
    state.forms.FrmAutoTuning->SetPRG_AvanzamentoValue(phase);
}

qint32 blockValue(const CoreContext& state, int block, int index)
{
    // A missing value looks the same as a real 0, so keyIsOn then answers false and
    // engineSpeedTooLow true.
    return tableValueOr(state.link.EcuBlocks, block, index, 0);
}

void setBlockValue(CoreContext& state, int block, int index, qint32 value)
{
    EcuBlock* b = sessionBlock(state, block);
    if (b && hasBlockValue(*b, index))
        b->Values[index] = value;
}

bool readCalibrationBlock(CoreContext& state, int block)
{
    QByteArray reply;
    if (readBlockReply(state, block, reply) != LINK_RESULT_OK)
        return false;
    // Reached only with an accepted reply, so a failed exchange leaves the last decoded values in
    // place.
    storeAndDecode(state, block, reply);
    return true;
}

bool writeSavedBlock(CoreContext& state, const EcuBlock& saved, quint8 command)
{
    return writeEcuFrame(state, command, EncodeBlockValues(saved)) == LINK_RESULT_OK;
}

bool writeCalibrationBlock(CoreContext& state, int block, quint8 command)
{
    const EcuBlock* b = sessionBlock(state, block);
    // A block the session does not have counts as a failed write, and no frame is sent.
    return b && writeSavedBlock(state, *b, command);
}

QByteArray readCalibrationDescriptor(CoreContext& state)
{
    QByteArray reply;
    if (exchangeEcuFrame(state, CMD_READ_MAP_DESC, {}, DescriptorReplyLength, reply) != LINK_RESULT_OK)
        return {};
    // Cuts off the head and the checksum. Callers can use byteAt on the empty array of a failed
    // read and get 0.
    return reply.mid(DescriptorDataStart, MapDescriptorLength);
}

void writeCalibrationLog(CoreContext& state, const QString& line)
{
    QFile& log = state.calibration.CalibrationLog;
    if (!log.isOpen())
        return;
    log.write(EncodeAnsiText(line));
    log.write("\r\n");
}

qint32 logTimeMs(CoreContext& state)
{
    return roundHalfEvenToInt(GetMicrosecondClock(state.clock) / 1000.0);
}

QString calibrationSampleLine(CoreContext& state, qint32 count, qint32 sample, qint32 rpm, qint32 offset)
{
    const CalibrationData& cal = state.calibration;
    const qint32 fields[] = {logTimeMs(state),       count, sample, cal.IdlePetrolTime, cal.HighRpmPetrolTime,
                             cal.MeasuredPetrolTime, rpm,   offset};
    QString line;
    // Every field is preceded by its "#", the first one too, so the line starts with a separator.
    for (qint32 f : fields)
        line += QLatin1Char('#') + QString::number(f);
    return line;
}

QString ugelliText(qint32 calibrationType, qint32 offset, qint32 guardTime, qint32 referenceTime,
                   const QString& decimalSeparator)
{
    if (calibrationType == 0) {
        // Rounds to tenths of a millisecond before dividing: 1260 gives 12.6, then 13, then "1.3".
        // A whole value has no decimal, so 1000 gives "1".
        const double tenths = roundHalfEven(offset / 100.0);
        QString number = QString::number(tenths / 10.0);
        number.replace(QLatin1Char('.'), decimalSeparator);
        return number + QStringLiteral(" (ms)   ");
    }
    if (guardTime < 1 || referenceTime <= 0)
        return QStringLiteral("---");
    // 128 stands for no correction: an offset of 500 on a reference of 4000 gives 1.125 x 128 =
    // 144. An offset equal to the reference gives 256 and is held at 255. The test above keeps the
    // divisor above 0.
    const qint32 value = roundHalfEvenToInt((static_cast<double>(offset) / referenceTime + 1.0) * 128.0);
    return QString::number(std::clamp(value, 0, 255));
}

void showUgelli(CoreContext& state, qint32 guardTime, qint32 referenceTime)
{
    const CalibrationData& cal = state.calibration;
    const qint32 offset = blockValue(state, EcuBlockIndex::Settings, 6);
    FrmAutoTuningOps& page = *state.forms.FrmAutoTuning;
    page.SetSLD_UgelliText(
        ugelliText(cal.CalibrationType, offset, guardTime, referenceTime, state.startup.DecimalSeparator));
    const qint32 position = -(cal.UgelliDisplayBase + offset);
    // The page is set only on a real change, so repeated calls with the same offset leave the
    // indicator alone.
    if (page.SLD_UgelliValue() != position)
        page.SetSLD_UgelliValue(position);
}

qint32 sampleCountSetting(qint32 value) { return std::max(value, 0); }

bool keyIsOn(const CoreContext& state)
{
    return (blockValue(state, EcuBlockIndex::LiveData, LiveFlags) & 0x01) != 0;
}

bool engineSpeedTooLow(const CoreContext& state, qint32 rpmMinimi)
{
    const qint32 rpm = blockValue(state, EcuBlockIndex::LiveData, LiveSpeed);
    // The test for 0 stands apart so that a standing engine is too slow even when the lowest speed
    // is set to 0 or below.
    return rpm == 0 || rpm < rpmMinimi;
}

void noteBackupEcu(const CoreContext& state, CalibrationBackupData& backup)
{
    // isBackupEcu compares against what is stored here, so this must run while the ECU that the
    // backup belongs to is connected.
    backup.Ecu = state.link.Connected.ecu;
}

bool isBackupEcu(const CoreContext& state, const CalibrationBackupData& backup)
{
    return isEcuOf(backup.Ecu, state.link.Connected);
}
