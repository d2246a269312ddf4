/*
 * Checks the tests made before a configuration goes into an ECU, and the comparison of the
 * pressure sensor with its preset. The file's "[FW]" line and the reply held in block 0 are built
 * from readable names by the same helper, so a case sets file and ECU by name and access level.
 * The sensor tests write straight into block 3 of the state and vary the mode, the session state
 * and the preset. No frame is sent: results come from the state and from small files in the
 * scratch folder.
 */
#include "config_io_fixture.h"

#include "config/load_checks.h"

namespace {

// The "[FW]" line of an identification whose name is the given text.
QString identificationNamed(const char* name)
{
    QByteArray id = QByteArray::fromHex("060509032023");
    // Pads the name with zeros to 28 bytes, which with 6 before and 4 after makes 38 bytes of
    // data. leftJustified does not cut, so a longer name would shift the bytes behind it.
    id += QByteArray(name).leftJustified(28, '\0');
    id += QByteArray(4, '\0');
    return BytesToHex(BuildConfigFrame(0x21, id));
}

QByteArray ecuIdentificationNamed(const char* name)
{
    const QByteArray frame = HexToBytes(identificationNamed(name));
    // Drops the five leading bytes and the last one, leaving the data as the ECU's reply holds it:
    // a frame of n bytes gives n - 6.
    return frame.mid(5, frame.size() - 6);
}

class CanLoadTest : public ConfigIoTest {
protected:
    // The smallest file the check needs, with an empty line after Blk2. Calls with the same name
    // write to the same path, so a file must be used before the next call replaces it.
    QString fileWith(const QString& fw, const QString& name = QStringLiteral("car.cmx"))
    {
        return writeFile(name, {ConfigKey::Info, QStringLiteral("x"), ConfigKey::Fw, fw, ConfigKey::Blk2, QString()});
    }
};

// The rule goes by the group of the names, not by equal names: an HW3 file may enter an HW5 ECU
// but not a 48P one. The full access level passes even without an identification, and 80 hex
// digits, or 40 bytes, are the shortest line accepted at standard level.
TEST_F(CanLoadTest, FilesGoOnlyIntoEcusOfTheirGroup)
{
    const char* marlix = "KT305 Marlix HW3_INJ ";
    const char* zn4 = "KT311 Zn4ObdPerc HW5_INJ ";
    const char* torv = "KT311 TorvObdPerc 48P_INJ ";
    const struct {
        const char* what;
        QString fw;
        const char* ecu;
        qint32 level;
        bool allowed;
    } cases[] = {
        {"HW3 file into an HW5 ECU", identificationNamed(marlix), zn4, AccessLevelStandard, true},
        {"HW3 file into a 48P ECU", identificationNamed(marlix), torv, AccessLevelStandard, false},
        {"48P file into a 48P ECU", identificationNamed(torv), torv, AccessLevelAdvanced, true},
        {"79 digits", identificationNamed(zn4).left(79), zn4, AccessLevelStandard, false},
        {"80 digits", identificationNamed(zn4).left(80), zn4, AccessLevelStandard, true},
        {"no identification", QString(), zn4, AccessLevelStandard, false},
        {"unknown name", identificationNamed("KT999 Other HW5_INJ "), zn4, AccessLevelStandard, false},
        {"level 4420, other group", identificationNamed(torv), zn4, AccessLevelFull, true},
        {"level 4420, no identification", QString(), zn4, AccessLevelFull, true},
    };
    for (const auto& c : cases) {
        state.shell.AccessLevel = c.level;
        // Block 0 plays the connected ECU, so it is set anew for each case before the check reads
        // it.
        state.link.EcuBlocks[0].LastReply = ecuIdentificationNamed(c.ecu);
        EXPECT_EQ(CanLoadConfigurationFile(state, fileWith(c.fw)), c.allowed) << c.what;
    }
}

// The file is of the wrong group for this ECU, so it passes by its name alone. The ending is
// matched in exact case: p.xmx goes through, while p.XMX is treated as an ordinary file and
// refused.
TEST_F(CanLoadTest, PresetsAndTheTemporaryFileAlwaysGoAndAnEcuNeverSeenRefusesTheRest)
{
    const QString torvFile = identificationNamed("KT311 TorvObdPerc 48P_INJ ");
    state.link.EcuBlocks[0].LastReply = ecuIdentificationNamed("KT311 Zn4ObdPerc HW5_INJ ");
    EXPECT_TRUE(CanLoadConfigurationFile(state, fileWith(torvFile, QStringLiteral("p.xmx"))));
    EXPECT_FALSE(CanLoadConfigurationFile(state, fileWith(torvFile, QStringLiteral("p.XMX"))));
    EXPECT_TRUE(CanLoadConfigurationFile(state, fileWith(torvFile, QStringLiteral("mx.tmp"))));

    const QString zn4File = fileWith(identificationNamed("KT311 Zn4ObdPerc HW5_INJ "));
    // Accepted first, so that the refusal below can come from nothing but the emptied block 0.
    EXPECT_TRUE(CanLoadConfigurationFile(state, zn4File));
    state.link.EcuBlocks[0].LastReply = QByteArray(35, '\0');
    EXPECT_FALSE(CanLoadConfigurationFile(state, zn4File));
    EXPECT_FALSE(CanLoadConfigurationFile(state, dir.filePath(QStringLiteral("missing.cmx"))));
}

TEST_F(CanLoadTest, AFileWithLineFeedsAloneIsStillRead)
{
    state.link.EcuBlocks[0].LastReply = ecuIdentificationNamed("KT311 Zn4ObdPerc HW5_INJ ");
    const QByteArray text = "[INFO]\nx\n[FW]\n" + identificationNamed("KT305 Marlix HW3_INJ ").toLatin1() + "\n";
    EXPECT_TRUE(CanLoadConfigurationFile(state, dir.writeBytes(QStringLiteral("lf.cmx"), text)));
}

// A listing is a key line followed by names, codes and preset tags, each split at the bar and
// matched by position.
TEST_F(CanLoadTest, PressureSensorTypesComeFromTheConfigurationLines)
{
    const QList<PressureSensorType> expected {
        {QStringLiteral("PS-A std"), 0, QStringLiteral("06 TORVIN LPG")},
        {QStringLiteral("PS-A 4 bar"), 1, QStringLiteral("10 TORVIN LPG LOWPR")},
        {QStringLiteral("PS-B CNG"), 2, QStringLiteral("02 TORVIN CNG")},
    };
    EXPECT_EQ(ReadPressureSensorTypes(state.startup.config.ConfigLines), expected);
    const QString key = QStringLiteral("[Tipo sensore pressione]");
    const QList<PressureSensorType> none {{QStringLiteral("no"), 0, QStringLiteral("x")}};
    // A listing of a single name yields the placeholder record, not its own entry, whereas a
    // listing cut short or absent yields nullopt.
    EXPECT_EQ(ReadPressureSensorTypes({key, QStringLiteral("one"), QStringLiteral("1"), QStringLiteral("t")}), none);
    EXPECT_EQ(ReadPressureSensorTypes({key, QStringLiteral("one")}), std::nullopt) << "cut before its codes";
    EXPECT_EQ(ReadPressureSensorTypes({}), std::nullopt);
    // A later listing with a code that is no number leaves the earlier one.
    const QStringList twice {key, QStringLiteral("A|B"), QStringLiteral("1|2"), QStringLiteral("a|b"),
                             key, QStringLiteral("C|D"), QStringLiteral("1|x"), QStringLiteral("c|d")};
    // The second listing has the code "x", so neither of its entries is taken, not even C with its
    // valid code 1.
    const QList<PressureSensorType> first {{QStringLiteral("A"), 1, QStringLiteral("a")},
                                           {QStringLiteral("B"), 2, QStringLiteral("b")}};
    EXPECT_EQ(ReadPressureSensorTypes(twice), first);
}

TEST_F(CanLoadTest, SensorDiscrepancyByModeAndSessionState)
{
    // Mode 2 looks the sensor up in this list, so it must be built before the cases run.
    FillPressureSensorTypes(state);
    // A reference into the block, so assigning to it changes what HasSensorDiscrepancy reads.
    qint32& sensor = state.link.EcuBlocks[3].Values[47];
    // Copied before the cases overwrite the value; mode 1 is measured against it.
    const qint32 presetSensor = sensor; // the ECU started from the LPG preset
    const struct {
        const char* what;
        qint32 mode;
        qint32 sessionState;
        qint32 ecuSensor;
        bool discrepancy;
    } cases[] = {
        {"mode 2, the third listed code", 2, SessionStates::Online, 2, false},
        {"mode 2, a code not listed", 2, SessionStates::Offline, 9, true},
        {"mode 1, as the preset", 1, SessionStates::Executing, presetSensor, false},
        {"mode 1, other than the preset", 1, SessionStates::Online, presetSensor + 1, true},
        {"mode 1 while connecting", 1, SessionStates::Connecting, presetSensor + 1, false},
        {"mode 1 while calibrating", 1, SessionStates::Calibration, presetSensor + 1, false},
        {"mode 0", 0, SessionStates::Online, 9, false},
    };
    // Mode 2 asks whether the code is listed (0, 1 and 2 are, 9 is not) and mode 1 whether it
    // equals the preset's. While connecting or calibrating, a differing code is not reported in
    // mode 1.
    for (const auto& c : cases) {
        state.startup.config.SensorDiscrepancyMode = c.mode;
        state.session.SessionState = c.sessionState;
        sensor = c.ecuSensor;
        EXPECT_EQ(HasSensorDiscrepancy(state), c.discrepancy) << c.what;
    }
    // A list not built yet counts as a discrepancy.
    state.configFiles.PressureSensorTypesBuilt = false;
    // The same mode, session and code as the first case, which found no discrepancy; the cleared
    // flag alone turns the answer.
    state.startup.config.SensorDiscrepancyMode = 2;
    state.session.SessionState = SessionStates::Online;
    sensor = 2;
    EXPECT_TRUE(HasSensorDiscrepancy(state));
}

// Covers a path that does not exist and a file without the block. In both, sensor 0 agrees with
// the preset and sensor 1 is a discrepancy.
TEST_F(CanLoadTest, AMissingOrUnreadablePresetComparesAsZero)
{
    state.startup.config.PresetConfigIndexes.clear();
    state.startup.config.SensorDiscrepancyMode = 1;
    state.session.SessionState = SessionStates::Online;
    qint32& sensor = state.link.EcuBlocks[3].Values[47];
    for (const QString& preset : {QStringLiteral("/nowhere/missing.xmx"),
                                  writeFile(QStringLiteral("noblock.xmx"), {ConfigKey::Info, QStringLiteral("x")})}) {
        // Both preset paths are set, so the result does not depend on which fuel's preset is
        // consulted.
        state.startup.config.DefaultLpgPresetPath = preset;
        state.startup.config.DefaultCngPresetPath = preset;
        sensor = 0;
        EXPECT_FALSE(HasSensorDiscrepancy(state)) << preset.toStdString();
        sensor = 1;
        EXPECT_TRUE(HasSensorDiscrepancy(state)) << preset.toStdString();
    }
}

} // namespace
