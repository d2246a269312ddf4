// The sensor page's list building (the two pressure-sensor tables) and the
// pressure-sensor check over any configuration lines and preset file.
#include "fuzz_support.h"

#include "config/load_checks.h"
#include "pages/changeover/sensor_page.h"
#include "program/program_state.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

// Two separate parts share the input: as configuration lines it feeds the list building, as a
// preset file the sensor check. The lists built in the loop are local and never reach the state
// used afterwards.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Edition edition = makeFirstEdition();
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QStringList lines = fuzz::linesOf(bytes);

    for (bool fullExists : {false, true}) {
        const SensorListFill fill = scanSensorLists(lines, QStringLiteral(","), QStringLiteral("off"), fullExists);
        fuzz::require(fill.errors >= 0, "a negative error count");
        // Only bites when a full table already exists: then a full list may come from nothing but
        // its own key, so the lines must contain that key. With fullExists false, any source is
        // accepted.
        fuzz::require(!fullExists || !fill.pressureFull || lines.contains(QStringLiteral("[Tipo sensore pressione full]")),
                      "the normal key replaced an existing full table");
        // A table is either absent or has at least one sensor, so callers can tell "not found"
        // from the optional alone.
        for (const auto* table : {&fill.pressure, &fill.pressureFull})
            fuzz::require(!*table || !(*table)->isEmpty(), "an empty pressure-sensor table");
        // Lists that the scan did not find keep their default contents, so the fixed fill also
        // runs over partly filled lists.
        SensorLists lists;
        for (int k = 0; k < SensorComboCount; ++k)
            if (fill.scanned[k])
                lists[k] = *fill.scanned[k];
        ConfigData config;
        // An absent table is passed as an empty list, a case the fill has to cope with.
        fillFixedSensorLists(lists, {QStringLiteral("."), QStringLiteral("off"), QStringLiteral("on"), &config},
                             fill.pressure.value_or(QList<PressureSensorType> {}),
                             fill.pressureFull.value_or(QList<PressureSensorType> {}));
    }

    FakeClock clock(1000.0);
    SilentPrompts prompts;
    ProgramState state(edition, clock, prompts);
    fuzz::loadSampleDictionary(state.link);
    // Both presets point to the same file, so the check reads the input whichever of the two it
    // picks.
    state.startup.config.DefaultLpgPresetPath = fuzz::writeScratch(QStringLiteral("preset.xmx"), bytes);
    state.startup.config.DefaultCngPresetPath = state.startup.config.DefaultLpgPresetPath;
    state.session.SessionState = 2;
    for (qint32 mode : {1, 2, 3}) {
        state.startup.config.SensorDiscrepancyMode = mode;
        HasSensorDiscrepancy(state);
    }
    // The loop left the mode at 3, so it is set again. Here the result counts: whatever the preset
    // holds, mode 2 must report a discrepancy, because this state has had no sensor table built.
    state.startup.config.SensorDiscrepancyMode = 2;
    fuzz::require(HasSensorDiscrepancy(state), "mode 2 found a sensor before the table was built");
    return 0;
}
