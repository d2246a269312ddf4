#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <QtGlobal>

// One ECU block as the message dictionary describes it, with its last decoded
// values and reply. Copies are always whole records (arrays and texts).
struct EcuBlock {
    qint32 MessageId = 0;
    QString Name;
    // Milliseconds of the microsecond clock in the logger's copies, 0 after
    // every decode. 64-bit so a long uptime cannot wrap the sample times.
    qint64 SampleTime = 0;
    QStringList FieldTypes;       // "UB", "SB", "UW", "SW", "SL"
    QList<qint32> FieldPositions; // 1-based positions in the whole reply frame
    QList<qint32> FieldScales;    // decoded value = raw value x scale
    QList<qint32> Values;
    QString RequestFrame;         // hex text of the frame that reads the block
    QByteArray LastReply;
    bool CyclicRead = false;
};

// The block table has one record per "[MSG]" entry of the message
// dictionary; the program addresses the blocks by these indices.
inline constexpr int EcuBlockCount = 22;

namespace EcuBlockIndex {
inline constexpr int Identification = 0;
inline constexpr int LiveData = 1;
inline constexpr int Settings = 2;
inline constexpr int GasParameters = 3;
inline constexpr int ErrorList = 4;
inline constexpr int ProductionData = 5;
inline constexpr int ChangeoverDelays = 6;
inline constexpr int ReducerTempCompensation = 7;
inline constexpr int GasTempCompensation = 8;
inline constexpr int PressureCompensation = 9;
inline constexpr int FreezeFrame = 10;
inline constexpr int LambdaEmulation = 11;
inline constexpr int ObdData = 12;
inline constexpr int LeanOutCompensation = 13;
inline constexpr int ObdSettings2 = 14;
inline constexpr int ExtendedSettings = 15;
inline constexpr int MultiAirCompensation = 16;
inline constexpr int InstallerLog = 17;
inline constexpr int ObdPidValues = 18;
inline constexpr int ObdSettings3 = 19;
inline constexpr int ObdErrors = 20;
inline constexpr int ObdInfoErrors = 21;
}

// Gives every field array n elements; new values are 0, kept ones stay.
inline void resizeBlockFields(EcuBlock& block, qsizetype n)
{
    block.FieldTypes.resize(n);
    block.FieldPositions.resize(n, 0);
    block.FieldScales.resize(n, 0);
    block.Values.resize(n, 0);
}

// Values read from data that may be short: a field the block does not have
// reads as the fallback instead of past the end.
inline bool hasBlockValue(const EcuBlock& block, qsizetype index)
{
    return index >= 0 && index < block.Values.size();
}

inline qint32 blockValueOr(const EcuBlock& block, qsizetype index, qint32 fallback = 0)
{
    return hasBlockValue(block, index) ? block.Values[index] : fallback;
}

inline qint32 tableValueOr(const QList<EcuBlock>& blocks, qsizetype blockIndex, qsizetype valueIndex,
                           qint32 fallback = 0)
{
    if (blockIndex < 0 || blockIndex >= blocks.size())
        return fallback;
    return blockValueOr(blocks[blockIndex], valueIndex, fallback);
}
