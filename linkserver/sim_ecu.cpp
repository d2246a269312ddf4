/*
 * Plays the gas ECU at the far end of the link: a request frame and a clock time go in, and a
 * reply frame with its delay comes out. Each request first moves the engine model and the timers
 * up to that time, then meets the configured faults, and only then reaches the boot loader or the
 * application, depending on the current mode. Nearly all state sits in one block store, with the
 * map, axis, trim and adaptive tables beside it, and the learning steps and the write commands
 * change the same data. The constructor fills in defaults and keeps a copy of them, which a
 * successful restart out of the boot loader puts back, so whatever should survive such a restart
 * must be in that copy or in the flash image.
 */
#include "sim_ecu.h"

#include "sim_blocks.h"
#include "sim_frames.h"

#include "link/ecu_block.h"
#include "link/ecu_frame.h"
#include "sample_data/sample_identities.h"
#include "base/hex.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>

namespace {

using namespace simblk;

// 552 is 24 x 23, the lengths of the two axes below.
constexpr int kMapSize = 552;
constexpr int kRpmVectorSize = 128;
constexpr int kInjVectorSize = 180;
// 15 load rows of 8 rpm columns, as obdCell numbers them.
constexpr int kObdTableSize = 120;
// 15 load rows of 16 rpm columns, as adaptiveCell numbers them. It is also twice kObdTableSize,
// which is why these tables travel in two halves.
constexpr int kAdaptiveTableSize = 240;
// One bit for each adaptive cell: 240 / 8.
constexpr int kLockBitsSize = 30;

// Breakpoints must rise and stay below the vector's size, because axisToVector walks from one to
// the next.
constexpr int kRpmAxis[24] = {0, 8, 11, 13, 16, 19, 22, 25, 28, 31, 35, 39,
                              43, 47, 52, 57, 62, 68, 74, 80, 87, 94, 102, 110};
constexpr int kInjTimeAxis[23] = {0, 8, 12, 16, 20, 24, 28, 32, 36, 40, 45, 50,
                                  56, 62, 69, 77, 86, 96, 107, 119, 132, 147, 163};

// Axis breakpoints to the lookup vector: entry x names the segment covering x.
template <std::size_t N>
QByteArray axisToVector(const int (&axis)[N], int size)
{
    QByteArray v(size, '\0');
    // Each segment runs from its own breakpoint up to, but not including, the next. With the rpm
    // axis, positions 0 to 7 hold 0, 8 to 10 hold 1, and 11 and 12 hold 2.
    for (std::size_t e = 1; e < N; ++e) {
        for (int x = axis[e - 1]; x < axis[e] && x < size; ++x)
            v[x] = static_cast<char>(e - 1);
    }
    // The last segment has no end breakpoint and fills the rest of the vector: for rpm, positions
    // 110 to 127 hold 23.
    for (int x = axis[N - 1]; x < size; ++x)
        v[x] = static_cast<char>(N - 1);
    return v;
}

QByteArray toBytes(const sample_data::IdentityBytes& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()));
}

// The firing order procedure 4 reports for a cylinder count.
QByteArray firingOrder(int cylinders)
{
    switch (cylinders) {
    case 6: return QByteArray::fromHex("000402050103");
    case 8: return QByteArray::fromHex("0007030206050401");
    case 4: return QByteArray::fromHex("00020301");
    // Other counts get plain ascending order. A count of 0 gives an empty array, which
    // runProcedure then fills up with indexes.
    default: {
        QByteArray order;
        for (int i = 0; i < cylinders; ++i)
            order.append(static_cast<char>(i));
        return order;
    }
    }
}

// Reads a byte as 0 to 255, so 0xFF is 255 and not -1. A position outside the array reads as 0,
// which lets callers take fields from short data without a check of their own.
int u8(const QByteArray& b, int i)
{
    return i >= 0 && i < b.size() ? static_cast<quint8>(b[i]) : 0;
}

// Keys of the configuration files and what each one holds.
struct StartImageKey {
    const char* key;
    int block; // -1: not a block
};

// Keys must be in upper case, because loadStartImage converts the file's section names to upper
// case before it looks them up.
constexpr StartImageKey kBlockKeys[] = {
    {"[COLL]", Production},       {"[BLK_1]", Live},           {"[BLK_2]", Settings},
    {"[BLK_3]", GasParam},        {"[BLK_6]", ExtSettings},    {"[RIT_COM]", ChangeoverDelay},
    {"[COM_GAS]", CompGas},       {"[COM_RID]", CompReducer},  {"[COM_PRESS]", CompPressure},
    {"[COM_SMAG]", CompDuty},     {"[EMULA_LAMBDA]", Emulation}, {"[OBD_DATA]", Obd},
    {"[OBD_DATA_DAT2]", ObdSettings2}, {"[ERROR_ECU]", Errors}, {"[FREEZE_FRAME]", FreezeFrame},
    {"[BLK_DINST]", InstallerLog}, {"[COM_MULTIAIR]", CompMultiAir}, {"[OBD_DATA_VAR]", ObdPidValues},
    {"[OBD_DATA_DAT3]", ObdSettings3}, {"[OBD_ERR]", ObdErrors}, {"[OBD_INFO_ERR]", ObdInfoErrors},
};

// The data bytes of a reply frame line: after the 5 head bytes, without the
// checksum.
QByteArray frameData(const QString& hexLine)
{
    // A frame of 8 bytes yields 2 data bytes. Anything under 6 bytes, including the empty text of
    // a missing section, yields an empty array.
    const QByteArray frame = HexToBytes(hexLine.trimmed());
    if (frame.size() < 6)
        return {};
    return frame.mid(5, frame.size() - 6);
}

} // namespace

// Turns the dictionary's blocks into layouts by writing each field as "type,position,scale" and
// handing the joined text to the common field parser. A field that cannot be parsed gives an empty
// list. Too few blocks still returns the layouts found and reports the shortage only through the
// error text, which may be null.
QList<SimBlockLayout> SimEcu::layoutsFromBlocks(const QList<EcuBlock>& blocks, QString* error)
{
    QList<SimBlockLayout> layouts;
    for (int b = 0; b < blocks.size(); ++b) {
        const EcuBlock& src = blocks[b];
        SimBlockLayout l;
        // A block's place in the list is its number, and the write command is chosen by that
        // number, so the dictionary's order matters.
        l.index = b;
        l.name = src.Name;
        l.readFrame = HexToBytes(src.RequestFrame);
        l.writeCommand = simWriteCommandOfBlock(b);
        // The three lists run in parallel. Cutting at the shortest keeps every index below valid
        // in all of them.
        const qsizetype n = std::min({src.FieldTypes.size(), src.FieldPositions.size(), src.FieldScales.size()});
        QStringList entries;
        for (qsizetype i = 0; i < n; ++i)
            entries << QStringLiteral("%1,%2,%3").arg(src.FieldTypes[i]).arg(src.FieldPositions[i]).arg(src.FieldScales[i]);
        if (!parseSimFieldList(entries.join(QLatin1Char(';')), l.fields)) {
            if (error)
                *error = QStringLiteral("block %1 has a field the ECU cannot lay out").arg(b);
            return {};
        }
        layouts.append(l);
    }
    if (layouts.size() < kSimBlockCount && error)
        *error = QStringLiteral("the dictionary has %1 blocks, the ECU needs %2").arg(layouts.size()).arg(kSimBlockCount);
    return layouts;
}

// Builds the two command lookups from the layouts, leaving out blocks whose command is negative.
// The defaults must be loaded before the start image is taken, or a later restore would bring back
// empty tables.
SimEcu::SimEcu(QList<SimBlockLayout> layouts)
    : blocks_(std::move(layouts))
{
    for (int b = 0; b < blocks_.layouts().size(); ++b) {
        const SimBlockLayout& l = blocks_.layout(b);
        if (l.readCommand() >= 0)
            readCommandToBlock_.insert(l.readCommand(), b);
        if (l.writeCommand >= 0)
            writeCommandToBlock_.insert(l.writeCommand, b);
    }
    loadDefaults();
    rememberStartImage();
}

// Takes a copy of the blocks and tables as they stand. Called again after a file is loaded, so
// that a restart returns to the file's values and not to the built-in ones.
void SimEcu::rememberStartImage()
{
    startImage_.blocks = blocks_;
    // The order here must match the pointer list in restoreStartImage, since tables are paired by
    // position alone.
    startImage_.tables = {fuelMap_, descriptor_, rpmVector_, injVector_, obdPetrol_, obdGas_, obdResult_,
                          obdHisto_, adaptGas_, adaptPetrol_, adaptHisto_, adaptResult_, adaptLock_};
}

void SimEcu::restoreStartImage()
{
    if (startImage_.blocks)
        blocks_ = *startImage_.blocks;
    QByteArray* targets[] = {&fuelMap_, &descriptor_, &rpmVector_, &injVector_, &obdPetrol_, &obdGas_, &obdResult_,
                             &obdHisto_, &adaptGas_, &adaptPetrol_, &adaptHisto_, &adaptResult_, &adaptLock_};
    // Bounded by the saved list, so with nothing saved the current tables stay as they are.
    for (qsizetype k = 0; k < startImage_.tables.size(); ++k)
        *targets[k] = startImage_.tables[k];
}

// Sets only the listed fields, given as index and value pairs; the block's other fields keep what
// they had.
void SimEcu::setBlockValues(int block, std::initializer_list<std::pair<int, double>> values)
{
    for (const auto& [index, value] : values)
        blocks_.setValue(block, index, value);
}

void SimEcu::loadDefaults()
{
    // The identity comes first because the flash image built at the end copies it.
    setIdentity(toBytes(sample_data::identityBytes(sample_data::S5)));

    // Field 2 is the flag field tested elsewhere: 0x04 for the OBD link, 0x20 for adaptive
    // learning, 0x40 for the erase command. At 0, all three start switched off.
    setBlockValues(Settings, {{0, 0}, {1, 0}, {2, 0}, {3, 12}, {4, 3}, {5, 0}, {6, 0}, {7, 40}, {9, 100}});
    // Field 1 is the cylinder count that procedure 4 reads, here 4.
    setBlockValues(GasParam, {{0, 4}, {1, 4}, {2, 35}, {3, 7500}, {4, 1}, {5, 0}, {6, 2000}, {7, 1500},
                              {8, 3000}, {13, 1}, {14, 1}, {15, 1}, {16, 1}, {25, 1}, {26, 0},
                              {27, 0}, {28, 200}, {29, 400}, {30, 600}, {31, 800}, {32, 1023},
                              {33, 0}, {34, 200}, {35, 65535}, {36, 2000}, {37, 1638375}, {38, 1},
                              {39, 600}, {40, 3000}, {41, 0}, {42, 1}, {43, 0}, {44, 10}, {45, 20},
                              {46, 0}, {47, 1}, {48, 5}, {49, 30}, {50, 0}, {51, 5}, {52, 20},
                              {53, 5}, {54, 2000}, {55, 0}, {56, 40}});
    setBlockValues(Production, {{0, 666}, {1, 1280}, {2, 12}, {3, 23}, {4, 281}, {5, 32774}, {6, 4}, {7, 4}});
    const int temps[8] = {-20, 0, 10, 20, 30, 40, 50, 60};
    // One delay at every temperature, as the page's delay list sets them.
    const int delays[8] = {5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000};
    for (int k = 0; k < 8; ++k) {
        blocks_.setValue(ChangeoverDelay, 2 * k, temps[k]);
        blocks_.setValue(ChangeoverDelay, 2 * k + 1, delays[k]);
    }
    // Fills only the even fields, the breakpoints: -20 to 120 for the first two blocks, 400 to
    // 3200, 0 to 14000 and 200 to 3000 for the others.
    for (int k = 0; k < 15; ++k) {
        blocks_.setValue(CompReducer, 2 * k, -20 + 10 * k);
        blocks_.setValue(CompGas, 2 * k, -20 + 10 * k);
        blocks_.setValue(CompPressure, 2 * k, 400 + 200 * k);
        blocks_.setValue(CompDuty, 2 * k, 1000 * k);
        blocks_.setValue(CompMultiAir, 2 * k, 200 + 200 * k);
    }
    setBlockValues(CompPressure, {{30, 1}, {31, 6}});
    setBlockValues(CompDuty, {{31, 4}});
    // The first field repeats 0x0171, the first code the simulated car has stored.
    setBlockValues(FreezeFrame, {{0, 0x0171}, {1, 0x40}, {2, 130}, {3, 0x0C}, {4, 0x80}, {5, 0}});
    const int emulationRpm[12] = {800, 1200, 1600, 2000, 2500, 3000, 3500, 4000, 4500, 5000, 5500, 6000};
    for (int i = 0; i < 12; ++i)
        blocks_.setValue(Emulation, i, emulationRpm[i]);
    setBlockValues(Emulation, {{12, 300}, {13, 500}, {14, 700}, {15, 900}});
    for (int i = 16; i < 64; ++i)
        blocks_.setValue(Emulation, i, 127);
    setBlockValues(Emulation, {{64, 1000}, {65, 40}, {66, 5}, {67, 40}, {68, 5}});
    // Fields 14 to 17 spell the address 00 00 07 E8, which updateObdBlocks compares with the car's
    // own. Fields 18 to 25 are the eight PID slots it polls.
    setBlockValues(Obd, {{1, 11}, {14, 0x00}, {15, 0x00}, {16, 0x07}, {17, 0xE8}, {18, 0x03}, {19, 0x06},
                         {20, 0x07}, {23, 0x15}, {24, 0x04}, {25, 0x01}, {82, 5}, {83, 8},
                         {84, 0xBE}, {85, 0x3E}, {86, 0xB8}, {87, 0x11}});
    setBlockValues(ObdSettings2, {{1, 3}, {2, 3000}, {3, 65535}, {4, 65535}});
    const int rowValues[15] = {2, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5};
    for (int i = 0; i < 15; ++i)
        blocks_.setValue(ObdSettings2, 30 + i, rowValues[i]);
    // Fields 78 to 85 read 0 2 3 1 4 5 6 7: the four-cylinder firing order followed by plain
    // indexes, exactly as runProcedure would write them. Fields 1 and 5 are the petrol time limit
    // and its enable bit for applyStrategyBits.
    setBlockValues(ExtSettings, {{0, 1000}, {1, 4800}, {2, 960}, {3, -10}, {4, 5}, {5, 0x01},
                                 {15, 3}, {16, 3}, {17, 3}, {18, 3}, {47, 6}, {70, 40}, {71, 127},
                                 {72, 41}, {73, 0}, {74, 200}, {75, 480}, {76, 2}, {77, 0},
                                 {78, 0}, {79, 2}, {80, 3}, {81, 1}, {82, 4}, {83, 5}, {84, 6},
                                 {85, 7}, {86, 1600}, {87, 400}});
    for (int i = 0; i < 8; ++i)
        blocks_.setValue(ExtSettings, 6 + i, i);
    for (int i = 0; i < blocks_.fieldCount(InstallerLog); ++i)
        blocks_.setValue(InstallerLog, i, 0xFF);
    // The first eight slots repeat the PIDs in Obd fields 18 to 25. writeBlock keeps the two lists
    // equal afterwards, so they have to start equal.
    setBlockValues(ObdSettings3, {{0, 0x03}, {1, 0x06}, {2, 0x07}, {5, 0x15}, {6, 0x04}, {7, 0x01},
                                  {8, 0x05}, {9, 0x0C}});
    const int bitmaps[12] = {0xBE, 0x3E, 0xB8, 0x11, 0x80, 0x00, 0xA0, 0x01, 0x44, 0x00, 0x80, 0x00};
    for (int i = 0; i < 12; ++i)
        blocks_.setValue(ObdSettings3, 20 + i, bitmaps[i]);
    setBlockValues(ObdErrors, {{0, 0x01}, {2, 0x0300}, {14, 0x0420}});

    fuelMap_ = QByteArray(kMapSize, char(100));
    // As applyStrategyBits reads it, byte 0 (0x37) gives an upper limit of 5500 rpm, byte 7 (0x30)
    // a threshold of 2400 rpm and byte 8 (0x28) a lower limit of 4000 rpm. The codes in byte 15
    // are 0, so none of those rules is active yet.
    descriptor_ = QByteArray::fromHex("3702050F000010302828000003000000");
    rpmVector_ = axisToVector(kRpmAxis, kRpmVectorSize);
    injVector_ = axisToVector(kInjTimeAxis, kInjVectorSize);
    obdPetrol_ = obdGas_ = obdResult_ = obdHisto_ = QByteArray(kObdTableSize, '\0');
    adaptGas_ = adaptPetrol_ = adaptHisto_ = adaptResult_ = QByteArray(kAdaptiveTableSize, '\0');
    adaptLock_ = QByteArray(kLockBitsSize, '\0');
    // Starts as erased flash, all 0xFF, with only the identity in place. restart reads the
    // identity back from this address.
    flash_ = QByteArray(kFlashSize, char(0xFF));
    flash_.replace(static_cast<int>(kIdentityAddress - kFlashBase), identity_.size(), identity_);
    updateInfoErrors();
}

// Loads what it can from a configuration file on top of the current values. Sections that are
// missing or of the wrong size are skipped without an error; false means only that the file could
// not be opened.
bool SimEcu::loadStartImage(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    const QStringList lines = QString::fromLatin1(file.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")));
    // The last occurrence of a key counts, as for the program's loaders.
    QMap<QString, QString> values;
    // The value is the line after its key, so a key on the last line has none and the loop stops
    // one short.
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const QString key = lines[i].trimmed();
        if (key.startsWith(QLatin1Char('[')) && key.endsWith(QLatin1Char(']')))
            values[key.toUpper()] = lines[i + 1];
    }
    for (const StartImageKey& k : kBlockKeys) {
        const auto it = values.constFind(QString::fromLatin1(k.key));
        if (it == values.constEnd() || !blocks_.hasBlock(k.block))
            continue;
        const QByteArray data = frameData(*it);
        // Only an exact fit is taken, so a file made for another block layout cannot shift the
        // fields.
        if (data.size() == blocks_.data(k.block).size())
            blocks_.writeData(k.block, data);
    }
    // The map is stored in five pieces that are joined in order. A missing piece adds nothing, the
    // total then falls short of 552 and the whole map is left alone.
    QByteArray map;
    for (int c = 0; c < 5; ++c)
        map += frameData(values.value(QStringLiteral("[MAP_%1]").arg(c)));
    if (map.size() == kMapSize)
        fuelMap_ = map;
    const QByteArray desc = frameData(values.value(QStringLiteral("[BLK_5]")));
    // applyStrategyBits reads up to byte 15, so 16 bytes are needed.
    if (desc.size() == 16)
        descriptor_ = desc;
    const QByteArray rpm = frameData(values.value(QStringLiteral("[VET_RPM_0]"))) + frameData(values.value(QStringLiteral("[VET_RPM_1]")));
    if (rpm.size() == kRpmVectorSize)
        rpmVector_ = rpm;
    const QByteArray inj = frameData(values.value(QStringLiteral("[VET_TINJ_0]"))) + frameData(values.value(QStringLiteral("[VET_TINJ_1]")));
    if (inj.size() == kInjVectorSize)
        injVector_ = inj;
    // These sections hold whole reply frames as tableReply builds them: 5 head bytes, 1 leading
    // byte, 120 cells and the checksum make 127. Skipping 6 bytes lands on the first cell.
    auto table = [&](const char* key, QByteArray& target) {
        const QByteArray frame = HexToBytes(values.value(QString::fromLatin1(key)).trimmed());
        if (frame.size() == 127)
            target = frame.mid(6, kObdTableSize);
    };
    table("[TBENZ]", obdPetrol_);
    table("[TGAS]", obdGas_);
    table("[TRISULT]", obdResult_);
    table("[TISTO]", obdHisto_);
    // These sections hold the plain table bytes with no frame around them.
    auto bare = [&](const char* key, QByteArray& target, int size) {
        const QByteArray bytes = HexToBytes(values.value(QString::fromLatin1(key)).trimmed());
        if (bytes.size() == size)
            target = bytes;
    };
    bare("[TBENZEXT]", adaptPetrol_, kAdaptiveTableSize);
    bare("[TGASEXT]", adaptGas_, kAdaptiveTableSize);
    bare("[TRISULTEXT]", adaptResult_, kAdaptiveTableSize);
    bare("[TISTOEXT]", adaptHisto_, kAdaptiveTableSize);
    bare("[BITBLOCCAMAPPA]", adaptLock_, kLockBitsSize);
    // The live block is the engine's, whatever the file held.
    rememberStartImage();
    return true;
}

// Stores the identity at its fixed length, cut or padded with zeros, mirrors it into the Id block
// and derives the boot loader generation from the name inside it. The flash image is not touched;
// callers that bring in a new identity copy it there themselves.
void SimEcu::setIdentity(const QByteArray& identity)
{
    identity_ = identity.left(sample_data::IdentityLength);
    identity_.append(QByteArray(static_cast<int>(sample_data::IdentityLength) - identity_.size(), '\0'));
    blocks_.writeData(Id, identity_);
    // The name is the 28 bytes from offset 6, the same slice restart checks for being blank. A
    // name with neither mark counts as the HW5 generation.
    const QByteArray name = identity_.mid(6, 28);
    if (name.contains("HW3_INJ"))
        bootGeneration_ = sample_data::GenerationHw3;
    else if (name.contains("48P_INJ"))
        bootGeneration_ = sample_data::Generation48P;
    else
        bootGeneration_ = sample_data::GenerationHw5;
}

// Looks the sample up without regard to case. An unknown name returns false and changes nothing.
bool SimEcu::setSampleIdentity(const QString& name)
{
    for (const auto& s : sample_data::AllIdentities) {
        if (name.compare(QLatin1String(s.id.data(), static_cast<int>(s.id.size())), Qt::CaseInsensitive) == 0) {
            setIdentity(toBytes(sample_data::identityBytes(s)));
            // The flash must follow, because a restart from the boot loader takes its identity
            // from there and would otherwise bring back the previous one.
            flash_.replace(static_cast<int>(kIdentityAddress - kFlashBase), identity_.size(), identity_);
            return true;
        }
    }
    return false;
}

int SimEcu::generation() const
{
    return bootGeneration_;
}

// Switches the mode directly, without a request. Flash, blocks and counters stay as they are.
void SimEcu::enterBootLoader()
{
    boot_ = true;
}

// The two modes answer the same command differently: the boot loader puts its generation in the
// status byte and sends no data, while the application sends status 0 and the full identity.
QByteArray SimEcu::identificationFrame() const
{
    if (boot_)
        return simReplyFrame(CMD_READ_MEM1, static_cast<quint8>(bootGeneration_));
    return simReplyFrame(CMD_READ_MEM1, 0x00, identity_);
}

// Sets the first value of rows 1 and 21, counted as in setErrorRow; their second values are left
// alone.
void SimEcu::raiseSampleErrors()
{
    blocks_.setValue(Errors, 0, 1);
    blocks_.setValue(Errors, 20, 2);
}

// Rows count from 1, and the second values lie 32 fields after the first: row 1 is fields 0 and
// 32. The check on the larger index covers both writes.
bool SimEcu::setErrorRow(int row, int first, int second)
{
    if (row < 1 || row + 31 >= blocks_.fieldCount(Errors))
        return false;
    blocks_.setValue(Errors, row - 1, first);
    blocks_.setValue(Errors, row + 31, second);
    return true;
}

// With a scale of 0.1 a 1000 ms delay becomes 100 ms; a scale of 0 removes it.
int SimEcu::scaled(int ms) const
{
    return static_cast<int>(std::lround(ms * delayScale_));
}

// Brings the engine, the car and all timers up to the given time. The first call only sets the
// clock, so its elapsed time is 0, yet it still runs one step to give the live values a valid
// start.
void SimEcu::advanceTo(qint64 nowMs)
{
    if (nowMs_ < 0)
        nowMs_ = nowMs;
    qint64 dt = nowMs - nowMs_;
    // Requests come faster than the engine changes: time is gathered until
    // a few milliseconds have passed.
    if (dt < kMinStepMs && liveValid_)
        return;
    liveValid_ = true;
    nowMs_ = nowMs;
    // Only the change from key off to key on cycles the engine's power, and it does so before the
    // first step, so that the step already sees the fresh state.
    if (inputs_.keyOn && !lastKeyOn_)
        engine_.powerCycle();
    lastKeyOn_ = inputs_.keyOn;
    // Steps of at most 100 ms keep the timers of the model exact enough;
    // a long gap is crossed in bigger steps rather than thousands of them.
    const qint64 stepMs = std::max<qint64>(100, dt / 600);
    // Runs at least once, even for a gap of 0. A gap of up to 60 s uses steps of 100 ms; ten
    // minutes uses 600 steps of 1 s.
    do {
        const qint64 s = std::min(dt, stepMs);
        dt -= s;
        engine_.step(blocks_, inputs_, rpmVector_, injVector_, s);
        car_.setRpm(engine_.rpm());
        obdTimerMs_ += s;
        // The timer restarts at 0 and drops the excess, so a long step refreshes the OBD blocks
        // once and not once for every 100 ms in it.
        if (obdTimerMs_ >= 100) {
            obdTimerMs_ = 0;
            updateObdBlocks();
        }
        // Learning needs 2 s without a break: whenever the link field reads 0, the time gathered
        // so far is lost. The adaptive timer below works the same way with the engine's own
        // conditions.
        obdLearnTimerMs_ = blocks_.intValue(Obd, 0) >= 1 ? obdLearnTimerMs_ + s : 0;
        if (obdLearnTimerMs_ >= 2000) {
            obdLearnTimerMs_ = 0;
            learnObd();
        }
        learnTimerMs_ = engine_.learningConditions() ? learnTimerMs_ + s : 0;
        if (learnTimerMs_ >= 2000) {
            learnTimerMs_ = 0;
            learnAdaptive();
        }
        // -1 means that no erase is running. updateObdBlocks starts the timer at 0, and after a
        // second the command bit is dropped, which shows the tool that the erase is over and
        // allows the next one.
        if (milTimerMs_ >= 0) {
            milTimerMs_ += s;
            if (milTimerMs_ >= 1000) {
                blocks_.setValue(Settings, 2, blocks_.intValue(Settings, 2) & ~0x40);
                milTimerMs_ = -1;
            }
        }
    } while (dt > 0);
    // Done once, after the last step, so the bits reflect the speed the engine ended up with.
    applyStrategyBits();
}

// Our own rules for the live strategy bits, from the descriptor's strategy
// codes and thresholds and the engine's speed and petrol time.
void SimEcu::applyStrategyBits()
{
    const auto byte = [&](int i) { return i < descriptor_.size() ? static_cast<quint8>(descriptor_[i]) : 0; };
    const double rpm = engine_.rpm();
    const quint8 codes = byte(15);
    // The bits are cleared first and set again only where a rule holds; otherwise a bit would stay
    // on after its condition had passed. 0x60 and 0x50 cover exactly the bits set below.
    int p37 = blocks_.intValue(Live, 37) & ~0x60;
    int p44 = blocks_.intValue(Live, 44) & ~0x50;
    if ((codes & 0x31) && rpm < byte(7) * 50.0)
        p37 |= 0x40;
    // Both ends belong to the range: with the default descriptor, 4000 and 5500 rpm are inside.
    const bool inRange = rpm >= byte(8) * 100.0 && rpm <= byte(0) * 100.0;
    if ((codes & 0x42) && inRange)
        p37 |= 0x20;
    if ((codes & 0x80) && inRange)
        p44 |= 0x40;
    if ((blocks_.intValue(ExtSettings, 5) & 0x01) && blocks_.intValue(Live, 15) > blocks_.intValue(ExtSettings, 1))
        p44 |= 0x10;
    blocks_.setValue(Live, 37, p37);
    blocks_.setValue(Live, 44, p44);
}

// Refreshes everything the ECU shows of the car: the link state, the polled PIDs and, when the
// flag asks for it, the erasing of the car's codes.
void SimEcu::updateObdBlocks()
{
    const int flags = blocks_.intValue(Settings, 2);
    // The command bit stays set for about a second, so the idle timer is what keeps the codes from
    // being erased again at each refresh. This comes before the link check, so an erase works
    // without a live link too.
    if ((flags & 0x40) && milTimerMs_ < 0) {
        // The erase command: the ECU sends $04 to the car.
        car_.clearDtcs();
        milTimerMs_ = 0;
        updateInfoErrors();
    }
    QByteArray address;
    for (int i = 14; i <= 17; ++i)
        address.append(static_cast<char>(blocks_.intValue(Obd, i)));
    // The link is up only with OBD enabled, the key on, a car present and the configured address
    // equal to the one that answers.
    const bool live = (flags & 0x04) && inputs_.keyOn && car_.kind() != SimCar::Kind::None
                      && address == car_.answeringAddress();
    if (!live) {
        // Only the link field drops to 0. The PID bytes keep their last values until the link is
        // up again.
        blocks_.setValue(Obd, 0, 0);
        return;
    }
    blocks_.setValue(Obd, 0, 1);
    // Slot k fills the four fields from 26 + 4k. Slot 1 covers fields 30 to 33, so field 32 is its
    // third byte; it is overwritten after the loop and must stay after it. An unsupported PID
    // gives four zeros.
    for (int k = 0; k < 8; ++k) {
        const auto d = car_.pidData(blocks_.intValue(Obd, 18 + k));
        for (int j = 0; j < 4; ++j)
            blocks_.setValue(Obd, 26 + 4 * k + j, d ? u8(*d, j) : 0);
    }
    // Byte C of the short-term trim's slot carries the ECU's own figure.
    blocks_.setValue(Obd, 32, meanObdCorrection());
    // Sixteen slots of four bytes, from field 3 to field 66. PID 0 marks an empty slot here and
    // gives zeros without asking the car.
    for (int s = 0; s < 16; ++s) {
        const int pid = blocks_.intValue(ObdSettings3, s);
        const auto d = pid ? car_.pidData(pid) : std::nullopt;
        for (int j = 0; j < 4; ++j)
            blocks_.setValue(ObdPidValues, 4 * s + 3 + j, d ? u8(*d, j) : 0);
    }
}

// Averages all 120 cells as signed percentages, including those still at 0. A sum of 180 gives
// 1.5, which rounds to 2; halves round away from zero.
int SimEcu::meanObdCorrection() const
{
    int sum = 0;
    for (int i = 0; i < kObdTableSize; ++i)
        sum += static_cast<qint8>(u8(obdResult_, i));
    return static_cast<int>(std::lround(double(sum) / kObdTableSize));
}

// Load band and rpm column as the tool works them out: 64 load units and
// 512 rpm a step, minus one.
int SimEcu::obdCell() const
{
    // A load of 300 gives 4 - 1 = row 3, and 2000 rpm gives 3 - 1 = column 2, so the cell is 3 * 8
    // + 2 = 26. Low values that would give -1 are held at 0.
    const int row = std::clamp(static_cast<int>(inputs_.load / 64.0) - 1, 0, 14);
    const int col = std::clamp(static_cast<int>(engine_.rpm() / 512.0) - 1, 0, 7);
    return row * 8 + col;
}

// Takes one learning sample from the car's short-term trim. Nothing is learned when the car does
// not support PID 06 or OBD is switched off.
void SimEcu::learnObd()
{
    const auto trim = car_.pidData(0x06);
    if (!trim || !(blocks_.intValue(Settings, 2) & 0x04))
        return;
    // The raw byte is centred on 128: 128 is 0 %, 0 is -100 %, and 141 is 10.2 %, rounded to 10.
    const int percent = static_cast<int>(std::lround(u8(*trim, 0) / 128.0 * 100.0 - 100.0));
    const int cell = obdCell();
    // On petrol the trim is recorded as it is, replacing the cell's previous sample.
    if (!engine_.onGas()) {
        obdPetrol_[cell] = static_cast<char>(std::clamp(percent, -128, 127));
        return;
    }
    // On gas the correction moves only one point toward the trim at each call. With a steady trim
    // of 10 %, a cell at 0 needs ten calls, about 20 s, to reach it.
    const int now = static_cast<qint8>(u8(obdResult_, cell));
    const int next = now + (percent > now ? 1 : percent < now ? -1 : 0);
    obdResult_[cell] = static_cast<char>(std::clamp(next, -128, 127));
}

// Replaces a whole table, cut or padded with zeros to 120 cells so that cell indexes stay valid.
// The pointer list must follow the order of the ObdTable values, as must the one in obdTable.
void SimEcu::seedObdTable(ObdTable table, const QByteArray& cells)
{
    QByteArray bytes = cells.left(kObdTableSize);
    bytes.append(QByteArray(kObdTableSize - bytes.size(), '\0'));
    QByteArray* targets[] {&obdPetrol_, &obdGas_, &obdResult_, &obdHisto_};
    *targets[int(table)] = bytes;
}

// Returns a reference to the live table, so its contents change as learning goes on; copy it to
// compare before and after.
const QByteArray& SimEcu::obdTable(ObdTable table) const
{
    const QByteArray* targets[] {&obdPetrol_, &obdGas_, &obdResult_, &obdHisto_};
    return *targets[int(table)];
}

// Rebuilds the block from the car's stored codes. Field 0 is 0x09 with codes and 0x08 without,
// field 1 is the count, and all 14 code fields are written so that erased codes do not linger.
void SimEcu::updateInfoErrors()
{
    const QList<quint16> codes = car_.storedDtcs();
    blocks_.setValue(ObdInfoErrors, 0, 0x08 | (codes.isEmpty() ? 0 : 0x01));
    blocks_.setValue(ObdInfoErrors, 1, codes.size());
    for (int i = 0; i < 14; ++i)
        blocks_.setValue(ObdInfoErrors, 2 + i, i < codes.size() ? codes[i] : 0);
}

// The ECU learns in the cell the tool finds from the live block it sends:
// the load band (64, or 128 with the turbo bit) and the rpm column.
int SimEcu::adaptiveCell() const
{
    // Without this live bit the sample goes to cell 0.
    if (!(blocks_.intValue(Live, 37) & 0x01))
        return 0;
    const int step = (blocks_.intValue(GasParam, 33) & 0x40) ? 128 : 64;
    // A live load of 300 gives row 3 with the step of 64 and row 1 with 128.
    const int row = std::clamp(blocks_.intValue(Live, 48) / step - 1, 0, 14);
    // The tool reads parameter 32 as rpm once decoded; the store holds its raw field.
    const int rpm = static_cast<int>(std::lround(engine_.rpm()));
    // Columns are 256 rpm wide at low speed and 512 wide above. The formulas meet at 2816 rpm,
    // where both give column 8: 2815 / 256 - 2 and 2816 / 512 + 3. Column 15 starts at 6144 rpm.
    const int col = std::clamp(rpm >= 2816 ? rpm / 512 + 3 : rpm / 256 - 2, 0, 15);
    return row * 16 + col;
}

// Adds one sample to the petrol, gas and count tables for the current cell, provided the adaptive
// flag is on and the cell is not locked.
void SimEcu::learnAdaptive()
{
    if (!(blocks_.intValue(Settings, 2) & 0x20))
        return;
    const int cell = adaptiveCell();
    // Cells are packed eight to a byte, lowest bit first: cell 50 is bit 2 of byte 6. A locked
    // cell is not counted either.
    if (cell / 8 < adaptLock_.size() && (u8(adaptLock_, cell / 8) >> (cell % 8)) & 1)
        return;
    for (QByteArray* t : {&adaptPetrol_, &adaptGas_, &adaptHisto_})
        if (t->size() < 240)
            t->append(QByteArray(240 - t->size(), '\0'));
    // A petrol sample in tenths of a millisecond of petrol time, kept while
    // the petrol samples are locked.
    int petrol = u8(adaptPetrol_, cell);
    // With the lock bit set, a stored sample is used again. An empty cell still needs a figure for
    // the gas sample, so the live time is used but not stored. A live value of 4800 becomes 48,
    // and the lower limit of 1 keeps 0 free to mean no sample.
    if (!(blocks_.intValue(Settings, 5) & 0x08) || petrol == 0)
        petrol = std::clamp(blocks_.intValue(Live, 15) / 100, 1, 255);
    if (!(blocks_.intValue(Settings, 5) & 0x08))
        adaptPetrol_[cell] = static_cast<char>(petrol);
    // Gas time is petrol time changed by the set deviation: 48 with a deviation of 10 gives 52.8,
    // stored as 53.
    const int gas = std::clamp(static_cast<int>(std::lround(petrol * (100.0 + inputs_.gasDeviation) / 100.0)), 1, 255);
    adaptGas_[cell] = static_cast<char>(gas);
    // The counter stops at 255, since one more would wrap to 0 and make a well-used cell look
    // empty.
    const int h = u8(adaptHisto_, cell);
    if (h < 255)
        adaptHisto_[cell] = static_cast<char>(h + 1);
}

// Entry point for each request. A default SimAnswer stands for silence, which is different from a
// refusal frame.
SimAnswer SimEcu::handle(const QByteArray& requestFrame, qint64 nowMs)
{
    // Time advances before the request is even parsed, so the engine keeps running while the ECU
    // stays silent, is busy or receives a bad frame.
    advanceTo(nowMs);
    const auto request = parseSimRequest(requestFrame);
    if (!request)
        return {};
    if (faults_.silentCommands.contains(request->command) || nowMs < busyUntilMs_)
        return {};
    // A negative limit switches this fault off and 0 silences the ECU from the start. Refusals
    // count as answered frames too.
    if (faults_.silentAfterFrames >= 0 && framesAnswered_ >= faults_.silentAfterFrames)
        return {};
    if (faults_.refusedCommands.contains(request->command)) {
        ++framesAnswered_;
        return {true, simRefusal(request->command), 0};
    }
    SimAnswer a = boot_ ? answerBootLoader(request->command, request->data)
                        : answerApplication(request->command, request->data);
    // The restart's own reply still goes out; it is the requests after it that meet silence until
    // the delay has passed.
    if (request->command == CMD_RESTART && a.answered && restartDelayMs_ > 0)
        busyUntilMs_ = nowMs + restartDelayMs_;
    // Checked after the command has run: the restart really happened and only its reply is
    // withheld.
    if (request->command == CMD_RESTART && faults_.restartReplyLost)
        return {};
    if (a.answered) {
        ++framesAnswered_;
        // Cuts the finished frame to the configured number of bytes, so the command has taken full
        // effect although its reply arrives damaged.
        const auto cut = faults_.shortReply.constFind(request->command);
        if (cut != faults_.shortReply.constEnd())
            a.frame = a.frame.left(*cut);
    }
    return a;
}

// Answers while in the boot loader. Commands it does not know get silence, where the application
// would send a refusal.
SimAnswer SimEcu::answerBootLoader(int command, const QByteArray& data)
{
    if (command == CMD_READ_MEM1) {
        // Each identification request uses up one of the silent turns that restart set, after
        // which answers resume.
        if (restartSilentLeft_ > 0) {
            --restartSilentLeft_;
            return {};
        }
        return {true, identificationFrame(), 0};
    }
    // Production is the one block that can still be read in this mode. Its command comes from the
    // layout, so it cannot be a case of the switch.
    if (blocks_.hasBlock(Production) && command == blocks_.layout(Production).readCommand())
        return readBlock(Production);
    switch (command) {
    case CMD_ENTER_BOOT:
        return {true, simAck(command), 0};
    case CMD_ERASE_FLASH:
        // A silent erase leaves the flash as it was, because the return comes before the fill.
        if (faults_.eraseSilent)
            return {};
        // The identity is wiped along with the rest, so a restart stays in the boot loader until a
        // name has been written again.
        flash_.fill(char(0xFF));
        return {true, simAck(command), scaled(1000)};
    case CMD_WRITE_FLASH:
        return flashWrite(data);
    case CMD_RESTART:
        return restart();
    default:
        return {};
    }
}

// Stores one block of 128 bytes after checking its length and address; the replacement has the
// same length, so the flash image never changes size.
SimAnswer SimEcu::flashWrite(const QByteArray& data)
{
    // Counts every write request from 0, including silent and refused ones, so the fault's index
    // refers to requests and not to blocks stored.
    const int k = flashWrites_++;
    if (k == faults_.flashWriteSilentAt)
        return {};
    if (data.size() != 4 + 128)
        return {true, simRefusal(CMD_WRITE_FLASH), 0};
    // The address is the three bytes after the first, highest first: 01 02 00 means 0x010200. The
    // first data byte is not used.
    const quint32 address = (static_cast<quint32>(u8(data, 1)) << 16) | (static_cast<quint32>(u8(data, 2)) << 8)
                            | static_cast<quint32>(u8(data, 3));
    if (address < kFlashBase || address + 128 > kFlashBase + kFlashSize)
        return {true, simRefusal(CMD_WRITE_FLASH), 0};
    flash_.replace(static_cast<int>(address - kFlashBase), 128, data.mid(4));
    return {true, simAck(CMD_WRITE_FLASH), 0};
}

// Leaves the boot loader only if the flash holds a name and no fault forbids it. The reply is the
// same acknowledgement either way, so the tool learns the outcome from the next identification.
SimAnswer SimEcu::restart()
{
    const QByteArray id = flash_.mid(static_cast<int>(kIdentityAddress - kFlashBase), identity_.size());
    const QByteArray name = id.mid(6, 28);
    // All 0xFF is the state after an erase; a name of all zeros counts as blank as well.
    const bool blank = name.count(char(0xFF)) == name.size() || name.count('\0') == name.size();
    flashWrites_ = 0;
    restartSilentLeft_ = faults_.restartSilentCount;
    if (!blank && !faults_.restartIntoBoot) {
        // The restore must come before setIdentity: the saved blocks include the Id block as it
        // was then, which would otherwise overwrite the identity just read from flash.
        restoreStartImage();
        setIdentity(id);
        boot_ = false;
        engine_.powerCycle();
    }
    return {true, simAck(CMD_RESTART), 0};
}

// Answers in normal running. Block commands are looked up first, through the tables the
// constructor built, and the fixed commands follow in the switch; what remains is refused.
SimAnswer SimEcu::answerApplication(int command, const QByteArray& data)
{
    if (command == CMD_READ_MEM1)
        return {true, identificationFrame(), 0};
    const auto read = readCommandToBlock_.constFind(command);
    // A block read carries no data. The same command with data goes on to the write lookup and the
    // switch.
    if (read != readCommandToBlock_.constEnd() && data.isEmpty())
        return readBlock(*read);
    const auto write = writeCommandToBlock_.constFind(command);
    if (write != writeCommandToBlock_.constEnd())
        return writeBlock(*write, command, data);
    switch (command) {
    case CMD_ENTER_BOOT:
        boot_ = true;
        // Starts the count afresh, so the silent write fault refers to this programming session.
        flashWrites_ = 0;
        return {true, simAck(command), 0};
    case CMD_ERASE_FLASH:
    case CMD_WRITE_FLASH:
        return {true, simRefusal(command), 0};
    // Here a restart only cycles the engine's power; blocks and tables keep their values, unlike a
    // restart out of the boot loader.
    case CMD_RESTART:
        engine_.powerCycle();
        return {true, simAck(command), 0};
    case CMD_OBD_REQUEST:
        return obdRequest(data);
    case CMD_READ_MAP:
        return readChunk(command, fuelMap_, data);
    case CMD_WRITE_MAP:
        return writeChunk(command, fuelMap_, data);
    case CMD_READ_MAP_DESC:
        return {true, simReplyFrame(command, 0x00, descriptor_), 0};
    case CMD_WRITE_MAP_DESC:
        if (data.size() != descriptor_.size())
            return {true, simRefusal(command), 0};
        descriptor_ = data;
        return {true, simAck(command), 0};
    case CMD_READ_RPM_AXIS:
        return readChunk(command, rpmVector_, data);
    case CMD_WRITE_RPM_AXIS:
        return writeChunk(command, rpmVector_, data);
    case CMD_READ_TINJ_AXIS:
        return readChunk(command, injVector_, data);
    case CMD_WRITE_TINJ_AXIS:
        return writeChunk(command, injVector_, data);
    case CMD_CLEAR_ERRORS:
        for (int i = 0; i < blocks_.fieldCount(Errors); ++i)
            blocks_.setValue(Errors, i, 0);
        return {true, simAck(command), 0};
    // Writes have already taken effect when they were acknowledged, so only the time for storing
    // is simulated.
    case CMD_STORE:
        return {true, simAck(command), scaled(200)};
    case CMD_RUN_PROCEDURE:
        return runProcedure(data);
    case CMD_READ_OBD_PETROL:
        return tableReply(command, 0, obdPetrol_);
    case CMD_READ_OBD_GAS:
        return tableReply(command, 0, obdGas_);
    case CMD_READ_OBD_RESULT:
        return tableReply(command, 0, obdResult_);
    case CMD_READ_OBD_HISTO:
        return tableReply(command, 0, obdHisto_);
    case CMD_RESET_OBD_PETROL:
        obdPetrol_.fill('\0');
        return {true, simAck(command), 0};
    case CMD_RESET_OBD_GAS:
        obdGas_.fill('\0');
        return {true, simAck(command), 0};
    case CMD_RESET_OBD_HISTO:
        obdHisto_.fill('\0');
        return {true, simAck(command), 0};
    // The whole table comes in one request, without the leading byte that the read reply carries.
    case CMD_WRITE_OBD_RESULT:
        if (data.size() != kObdTableSize)
            return {true, simRefusal(command), 0};
        obdResult_ = data;
        return {true, simAck(command), 0};
    case CMD_READ_ADAPT_GAS:
        return adaptiveRead(command, adaptGas_, data);
    case CMD_READ_ADAPT_PETROL:
        return adaptiveRead(command, adaptPetrol_, data);
    case CMD_READ_ADAPT_HISTO:
        return adaptiveRead(command, adaptHisto_, data);
    case CMD_READ_ADAPT_RESULT:
        return adaptiveRead(command, adaptResult_, data);
    case CMD_WRITE_ADAPT_RESULT:
        return adaptiveWrite(command, adaptResult_, data);
    case CMD_WRITE_ADAPT_PETROL:
        return adaptiveWrite(command, adaptPetrol_, data);
    case CMD_RESET_ADAPT_GAS:
        adaptGas_.fill('\0');
        return {true, simAck(command), 0};
    case CMD_RESET_ADAPT_PETROL:
        adaptPetrol_.fill('\0');
        return {true, simAck(command), 0};
    case CMD_RESET_ADAPT_HISTO:
        adaptHisto_.fill('\0');
        return {true, simAck(command), 0};
    case CMD_WRITE_ADAPT_LOCK:
        if (data.size() != kLockBitsSize)
            return {true, simRefusal(command), 0};
        adaptLock_ = data;
        return {true, simAck(command), 0};
    case CMD_READ_ADAPT_LOCK:
        return {true, simReplyFrame(command, 0x00, adaptLock_), 0};
    default:
        return {true, simRefusal(command), 0};
    }
}

// The error information is rebuilt at the moment of reading, so it matches the car's codes even
// when nothing else has refreshed it.
SimAnswer SimEcu::readBlock(int block)
{
    if (block == ObdInfoErrors)
        updateInfoErrors();
    return {true, blocks_.replyFrame(block), 0};
}

SimAnswer SimEcu::writeBlock(int block, int command, const QByteArray& data)
{
    if (data.isEmpty())
        return {true, simRefusal(command), 0};
    // The old bytes must be taken before the write, since applyBlock2Write is given them along
    // with the new contents.
    const QByteArray before = blocks_.data(block);
    blocks_.writeData(block, data);
    if (block == Settings)
        EngineModel::applyBlock2Write(blocks_, before);
    // Block 12's PID slots and block 19's first eight are one list.
    if (block == Obd) {
        // Copies with setValue and not through writeBlock, so the two lists do not trigger each
        // other in turn.
        for (int i = 0; i < 8; ++i)
            blocks_.setValue(ObdSettings3, i, blocks_.intValue(Obd, 18 + i));
    } else if (block == ObdSettings3) {
        for (int i = 0; i < 8; ++i)
            blocks_.setValue(Obd, 18 + i, blocks_.intValue(ObdSettings3, i));
    }
    return {true, simAck(command), 0};
}

// The request is the offset, low byte first, and a length. For the 552-byte map, 00 02 28 asks for
// 40 bytes from 512 and ends exactly at the limit; one more would be refused.
SimAnswer SimEcu::readChunk(int command, const QByteArray& source, const QByteArray& data)
{
    if (data.size() != 3)
        return {true, simRefusal(command), 0};
    const int offset = u8(data, 0) | (u8(data, 1) << 8);
    const int length = u8(data, 2);
    // The answer carries the status before the bytes: a longer chunk fits in no frame.
    const int mostInOneAnswer = EcuFrameMaxData - 1;
    if (length == 0 || length > mostInOneAnswer || offset + length > source.size())
        return {true, simRefusal(command), 0};
    return {true, simReplyFrame(command, 0x00, source.mid(offset, length)), 0};
}

// Uses the same three-byte header, followed by exactly as many bytes as it announces. The replaced
// range has the same length, so the target keeps its size.
SimAnswer SimEcu::writeChunk(int command, QByteArray& target, const QByteArray& data)
{
    if (data.size() < 3)
        return {true, simRefusal(command), 0};
    const int offset = u8(data, 0) | (u8(data, 1) << 8);
    const int length = u8(data, 2);
    if (length == 0 || data.size() != 3 + length || offset + length > target.size())
        return {true, simRefusal(command), 0};
    target.replace(offset, length, data.mid(3));
    return {true, simAck(command), 0};
}

// Runs procedures 1 to 4 and replies with a result code and always 8 detail bytes, cut or padded
// with zeros. An empty request counts as procedure -1 and is refused.
SimAnswer SimEcu::runProcedure(const QByteArray& data)
{
    const int procedure = data.isEmpty() ? -1 : u8(data, 0);
    if (procedure < 1 || procedure > 4)
        return {true, simRefusal(CMD_RUN_PROCEDURE), 0};
    // Indexed by procedure number, so entry 0 is only a filler.
    const int delays[5] = {0, 1500, 2000, 2000, 2000};
    const int rc = faults_.procedureResult.value(procedure, 0);
    QByteArray results = faults_.procedureDetails.value(procedure, QByteArray(8, '\0')).left(8);
    results.append(QByteArray(8 - results.size(), '\0'));
    // Only a successful procedure 4 changes settings: it puts the firing order for the configured
    // cylinder count into ExtSettings. With the permutation fault, 0 2 3 1 becomes 0 2 3 3.
    if (procedure == 4 && rc == 0) {
        const int c = std::clamp(blocks_.intValue(GasParam, 1), 0, 8);
        QByteArray order = firingOrder(c);
        // The last injector becomes the one before it (beyond the count for one cylinder).
        if (faults_.sequenceNotPermutation && !order.isEmpty())
            order[order.size() - 1] = order.size() > 1 ? order[order.size() - 2] : static_cast<char>(c);
        blocks_.setValue(ExtSettings, 77, faults_.sequenceImpossible ? 1 : 0);
        // Positions beyond the cylinder count get their own index, so four cylinders give 0 2 3 1
        // 4 5 6 7.
        for (int i = 0; i < 8; ++i)
            blocks_.setValue(ExtSettings, 78 + i, i < order.size() ? u8(order, i) : i);
    }
    // The signed cast keeps negative results in one byte: -1 is sent as 0xFF.
    return {true, simReplyFrame(CMD_RUN_PROCEDURE, static_cast<quint8>(static_cast<qint8>(rc)), results),
            scaled(delays[procedure])};
}

// Sends a leading byte and the cells in one frame. The short table fault drops the frame's last
// byte after it is built, so the checksum is what goes missing.
SimAnswer SimEcu::tableReply(int command, int head, const QByteArray& cells) const
{
    QByteArray body;
    body.append(static_cast<char>(head));
    body.append(cells);
    QByteArray frame = simReplyFrame(command, 0x00, body);
    if (faults_.shortTables)
        frame.chop(1);
    return {true, frame, 0};
}

// The data byte picks the half and is returned as the leading byte. Half 1 is cells 120 to 239,
// which starts in the middle of a row, at row 7, column 8.
SimAnswer SimEcu::adaptiveRead(int command, const QByteArray& table, const QByteArray& data) const
{
    const int half = data.isEmpty() ? -1 : u8(data, 0);
    // An empty request leaves half at -1, and the size test refuses it.
    if (data.size() != 1 || half > 1)
        return {true, simRefusal(command), 0};
    return tableReply(command, half, table.mid(half * kObdTableSize, kObdTableSize));
}

// Takes the half number and then 120 cells, and leaves the other half as it is.
SimAnswer SimEcu::adaptiveWrite(int command, QByteArray& table, const QByteArray& data)
{
    const int half = data.isEmpty() ? -1 : u8(data, 0);
    if (data.size() != 1 + kObdTableSize || half < 0 || half > 1)
        return {true, simRefusal(command), 0};
    table.replace(half * kObdTableSize, kObdTableSize, data.mid(1));
    return {true, simAck(command), 0};
}

// The car builds the complete reply frame, so it is passed on unchanged, with the key state
// deciding together with the request what the car says.
SimAnswer SimEcu::obdRequest(const QByteArray& data)
{
    return {true, car_.answer(data, inputs_.keyOn), 0};
}
