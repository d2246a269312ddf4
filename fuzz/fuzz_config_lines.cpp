// The configuration lines file and everything read from its keys: start-up
// settings, smoothing factors, translation lists, the sensor type tables and
// the injector test file (which has the same form).
#include "fuzz_support.h"

#include "map/axes_editing.h"
#include "map/simplified_map.h"
#include "startup/config_lines.h"
#include "startup/type_tables.h"

#include <QDir>

namespace {

void checkTable(const QList<TypeRecord>& table)
{
    fuzz::require(!table.isEmpty(), "a type table lost its records");
    FindTypeIndex(table, 1);
    FindLambdaTypeIndex(table, 1);
    TypeTableComboItems(table);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString path = fuzz::writeScratch(QStringLiteral("ConfigScObd.ini"), bytes);
    FakeClock clock(1000.0);
    SilentPrompts prompts;

    const QStringList lines = LoadConfigurationLines(path, clock, prompts);
    ConfigData config;
    config.ConfigLines = lines;
    LoadConfigurationKeys(lines, config);

    LinkData link;
    fuzz::loadSampleDictionary(link);
    LoadSmoothingFactors(lines, config, link);
    fuzz::require(config.LambdaSmoothing >= 1 && config.LambdaSmoothing <= 10 && config.PressureSmoothing >= 1 &&
                      config.PressureSmoothing <= 10,
                  "a smoothing factor outside 1..10");

    for (const qint32 code : {0, 1, 6, -1, 0x7FFFFFFF})
        for (const bool cng : {false, true})
            ReadInjectorCorrectionList(lines, code, cng);
    ReadConfigIndexList(lines, 0);
    ReadConfigIndexList(lines, 47);

    LeggiTipo_Inj_SensLevel_Lambda(lines, fuzz::scratchPath(QString()), config, prompts);
    checkTable(config.InjectorTypes);
    checkTable(config.GasLevelSensorTypes);
    checkTable(config.SecondGasLevelSensorTypes);
    checkTable(config.LambdaSensorTypes);
    checkTable(config.TemperatureSensorTypes);
    for (const qint32 level : {4369, 4386, 4420})
        for (const bool cng : {false, true})
            InjectorComboIdsOf(BuildInjectorComboItems(config.InjectorTypes, level, cng, QStringLiteral(" LPG"),
                                                       QStringLiteral(" CNG")));

    const QString injectorTest = fuzz::writeScratch(QStringLiteral("InjTest.txt"), bytes);
    ReadInjectorTestFile(injectorTest, clock, prompts, config);
    checkTable(config.InjectorTypes);

    for (const char* key : {"[TInjStandard]", "[TInjRestricted]"})
        if (const auto preset = ReadInjTimePreset(lines, QString::fromLatin1(key)))
            for (const int index : *preset)
                fuzz::require(index >= 0 && index < InjTimeComboCount, "a preset index outside the combo");
    SimplifiedLive live;
    PescaTolleranze(lines, live);
    const SmoothPositions positions = smoothPositions(config.EasyPowerSmoothIndex, config.EasyPowerSmoothDefault, 32);
    fuzz::require(positions.fullPower % 2 == 1 && positions.releaseDefault % 2 == 1, "an even smooth position");

    for (qsizetype i = 0; i + 2 < std::min<qsizetype>(lines.size(), 30); i += 3)
        SplitOptionLists(lines[i], lines[i + 1], lines[i + 2]);
    for (qsizetype i = 0; i < std::min<qsizetype>(lines.size(), 30); ++i) {
        parseWholeNumber(lines[i]);
        parseHexNumber(lines[i]);
        firmwareNameHex(lines[i].toLatin1());
    }
    return 0;
}
