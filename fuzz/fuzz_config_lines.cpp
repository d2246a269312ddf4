// The configuration lines file and everything read from its keys: start-up
// settings, smoothing factors, translation lists, the sensor type tables and
// the injector test file (which has the same form).
#include "fuzz_support.h"

#include "pages/map/axes_editing.h"
#include "pages/map/simplified_map.h"
#include "pages/compensation/lambda_settings.h"
#include "config/config_lines.h"
#include "config/type_tables.h"

#include <QDir>

namespace {

// Demands at least one record before the lookups run. Their results are dropped, since a type may
// rightly be absent; they only have to cope with whatever records the file gave.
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
    // The same config is passed on through the steps below, so later ones work on what earlier
    // ones stored: the type tables feed the lambda lists, and the smooth positions come from its
    // EasyPower fields.
    LoadConfigurationKeys(lines, config);

    LinkData link;
    fuzz::loadSampleDictionary(link);
    LoadSmoothingFactors(lines, config, link);
    // The range must hold for whatever the lines say, including a missing or unreadable factor.
    fuzz::require(config.LambdaSmoothing >= 1 && config.LambdaSmoothing <= 10 && config.PressureSmoothing >= 1 &&
                      config.PressureSmoothing <= 10,
                  "a smoothing factor outside 1..10");

    // The codes include zero, a negative and the largest qint32, so a lookup that uses the code as
    // an index or adds to it is put under strain.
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

    // The lambda page's six lists, and its picks on every list item.
    const LambdaLists lambda =
        lambdaLists(lines, config.LambdaSensorTypes, {QStringLiteral("off"), QStringLiteral("on"), {"a", "b", "c"}});
    fuzz::require(!lambda.probeTypes.isEmpty() && lambda.emulation.size() == 2, "a lambda list lost its fixed items");
    QList<EcuBlock> blocks(EcuBlockCount);
    // Every block gets 90 values of 0x35, so the picks below start from known, non-zero contents.
    for (EcuBlock& b : blocks)
        b.Values = QList<qint32>(90, 0x35);
    if (lambda.filter)
        for (qsizetype k = 0; k < lambda.filter->size(); ++k) {
            // A pick may leave block 11 alone, which passes. Otherwise its first patch must fit
            // one byte.
            const LambdaPick pick = pickFilter(blocks, int(k));
            fuzz::require(!pick.block11 || (pick.block11->first().value >= 0 && pick.block11->first().value <= 255),
                          "a filter pick beyond its byte");
        }
    if (lambda.delay)
        for (const QString& item : *lambda.delay) {
            const LambdaPick pick = pickDelay(blocks, item, QStringLiteral("."));
            // The delay is checked against 65535 rather than 255, as it may fill a whole word.
            fuzz::require(!pick.block11 || (pick.block11->first().value >= 0 && pick.block11->first().value <= 65535),
                          "a delay pick beyond its word");
        }
    // Runs one position past the last type to try a selection outside the table, but never beyond
    // 40 positions: 3 types give 0 to 3, 60 types give 0 to 39.
    for (int position = 0; position < std::min<int>(int(lambda.probeTypes.size()) + 1, 40); ++position) {
        const LambdaPick pick = pickProbeType(blocks, config.LambdaSensorTypes, position);
        // Here all patches are checked, not just the first, since one pick can change several
        // cells.
        if (pick.block11)
            for (const ParamPatch& p : *pick.block11)
                fuzz::require(p.value >= 0 && p.value <= 255, "a probe type level or cell beyond its byte");
    }

    const QString injectorTest = fuzz::writeScratch(QStringLiteral("InjTest.txt"), bytes);
    // The same bytes are now read as an injector test file into the config already filled above,
    // so the injector table is checked again afterwards.
    ReadInjectorTestFile(injectorTest, clock, prompts, config);
    checkTable(config.InjectorTypes);

    // A key without a preset is skipped; one that is found must hold only indexes from 0 to
    // InjTimeComboCount - 1.
    for (const char* key : {"[TInjStandard]", "[TInjRestricted]"})
        if (const auto preset = ReadInjTimePreset(lines, QString::fromLatin1(key)))
            for (const int index : *preset)
                fuzz::require(index >= 0 && index < InjTimeComboCount, "a preset index outside the combo");
    SimplifiedLive live;
    PescaTolleranze(lines, live);
    const SmoothPositions positions = smoothPositions(config.EasyPowerSmoothIndex, config.EasyPowerSmoothDefault, 32);
    // The remainder must be exactly 1, which also rejects negative odd positions: 7 passes, while
    // 8 and -3 (remainder -1) fail.
    fuzz::require(positions.fullPower % 2 == 1 && positions.releaseDefault % 2 == 1, "an even smooth position");

    // Takes whole groups of three from the first 30 lines: with 7 lines the groups start at 0 and
    // 3, and the last line is left out.
    for (qsizetype i = 0; i + 2 < std::min<qsizetype>(lines.size(), 30); i += 3)
        SplitOptionLists(lines[i], lines[i + 1], lines[i + 2]);
    // Raw lines go to the number parsers and the name encoder; the results are dropped, as any
    // text only has to be survived.
    for (qsizetype i = 0; i < std::min<qsizetype>(lines.size(), 30); ++i) {
        parseWholeNumber(lines[i]);
        parseHexNumber(lines[i]);
        firmwareNameHex(lines[i].toLatin1());
    }
    return 0;
}
