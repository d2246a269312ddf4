// The stand-in's own files, any bytes in each (the first byte chooses):
// its settings file "linkserver.ini", the control file, and the start image
// and message dictionary the simulated ECU is made from. Each reader ends,
// and an ECU made from them answers request frames.
#include "fuzz_stand_in.h"
#include "fuzz_support.h"

#include "server_settings.h"
#include "stand_in.h"

#include "link/ecu_frame.h"

#include <QTemporaryFile>

#include <cmath>

namespace {

// A few reads and a procedure, so what the file set is used.
void exchangeSomeFrames(SimEcu& ecu, const QByteArray& bytes)
{
    qint64 now = 0;
    for (int command : {0x21, 0x22, 0x23, 0x24, 0x27, 0x2E, 0x3A, 0x1B, 0x64, 0x30}) {
        now += 20;
        ecu.handle(BuildEcuFrame(0x41, 0x02, quint8(command), bytes.left(2)), now);
    }
}

// A file of its own for each input: the settings reader keeps what it read
// of a path while the file's time and size stay the same.
ServerSettings readSettingsFile(const QByteArray& bytes)
{
    QTemporaryFile file(fuzz::scratchPath(QStringLiteral("linkserver-XXXXXX.ini")));
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        fuzz::fail("cannot write the settings file");
    file.close();
    return readServerSettings(file.fileName());
}

void readSettings(const QByteArray& bytes)
{
    const ServerSettings s = readSettingsFile(bytes);
    fuzz::require(s.wireBaud >= 0 && s.latencyMs >= 0 && s.restartDelayMs >= 0, "a negative wire setting");
    fuzz::require(std::isfinite(s.delayScale) && s.delayScale >= 0.0 && s.delayScale <= 100.0,
                  "a delay scale out of range");
    fuzz::require(s.faults.splitPauseMs >= 0 && s.faults.splitPauseMs <= 10000, "a split pause out of range");
    for (auto it = s.portDevices.cbegin(); it != s.portDevices.cend(); ++it)
        fuzz::require(it.key() >= 1 && it.key() <= 255 && !it.value().isEmpty(), "a port mapping out of range");
    SimEcu ecu = fuzz::sampleSimEcu();
    ecu.inputs() = s.engine;
    ecu.car().setKind(s.car);
    ecu.setDelayScale(s.delayScale);
    ecu.setRestartDelayMs(s.restartDelayMs);
    applyControlLines(s.ecuLines, ecu);
    exchangeSomeFrames(ecu, bytes);
}

void applyControl(const QByteArray& bytes)
{
    SimEcu ecu = fuzz::sampleSimEcu();
    applyControlLines(QString::fromUtf8(bytes), ecu);
    exchangeSomeFrames(ecu, bytes);
}

// What makeSimulatedEcu does with the start image, on a copy of the
// sample ECU: the dictionary is read once, not for every input.
void loadStartImage(const QByteArray& bytes)
{
    SimEcu ecu = fuzz::sampleSimEcu();
    QString error;
    if (!ecu.loadStartImage(fuzz::writeScratch(QStringLiteral("start.xmx"), bytes), &error))
        fuzz::require(!error.isEmpty(), "a start image refused without a reason");
    exchangeSomeFrames(ecu, bytes);
}

void makeEcu(const QByteArray& bytes)
{
    QString error;
    std::unique_ptr<SimEcu> ecu = makeSimulatedEcu(fuzz::writeScratch(QStringLiteral("SetObd.ini"), bytes), QString(),
                                                   ServerSettings {}, &error);
    if (ecu)
        exchangeSomeFrames(*ecu, bytes);
    else
        fuzz::require(!error.isEmpty(), "no simulated ECU and no reason");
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
    if (size == 0)
        return 0;
    const QByteArray bytes = fuzz::bytesOf(data + 1, size - 1);
    switch (data[0] % 4) {
    case 0:
        readSettings(bytes);
        break;
    case 1:
        applyControl(bytes);
        break;
    case 2:
        loadStartImage(bytes);
        break;
    default:
        makeEcu(bytes);
        break;
    }
    return 0;
}
