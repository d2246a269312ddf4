// The program's own saved configuration cut short, loaded into the ECU and
// offline: a file that ends inside a line is damaged, one that ends at a line
// end reads as an older file without the later sections.
#include "config_io_fixture.h"

#include "config/config_load.h"
#include "config/config_save.h"
#include "link/ecu_frame.h"
#include "session/offline_config_load.h"
#include "support/config_value_lines.h"

#include <QRandomGenerator>

namespace {

bool isHexSection(const QString& key) { return key != ConfigKey::Info && key != ConfigKey::Note; }

// What an offline load may change.
struct Images {
    QList<QList<qint32>> values;
    QList<QByteArray> replies;
    QByteArray map, rpmVector, descriptor, lockBits, petrolSamples;

    bool operator==(const Images&) const = default;
};

Images imagesOf(const ProgramState& s)
{
    Images i;
    for (const EcuBlock& b : s.link.EcuBlocks) {
        i.values.append(b.Values);
        i.replies.append(b.LastReply);
    }
    i.map = s.map.FuelMap;
    i.rpmVector = s.map.RpmAxisVector;
    i.descriptor = s.map.MapDescriptor;
    i.lockBits = s.tables.AdaptiveLockBits;
    i.petrolSamples = s.tables.AdaptivePetrolSamples;
    return i;
}

class CutConfigurationFile : public ConfigIoTest {
protected:
    void SetUp() override
    {
        // Adaptive tables of the file's own, so an offline load shows.
        state.tables.AdaptivePetrolSamples = QByteArray(AdaptiveTableLength, '\x05');
        state.tables.AdaptiveLockBits = QByteArray(AdaptiveLockBitsLength, '\x11');
        const QString saved = dir.filePath(QStringLiteral("saved.cmx"));
        ASSERT_EQ(SaveEcuToConfigurationFile(state, saved), EcuSaveResult::Saved);
        whole = ScratchFolder::readBytes(saved);
        lines = configValueLines(whole);
        ASSERT_EQ(lines.size(), ConfigFileSectionKeys().size());
        state.tables = EcuTablesData();
        sim->forget();
    }

    // The ECU load of a user's file (the family check runs for its name).
    bool loadIntoEcu(const QString& path)
    {
        state.link.PendingRequest = LoadWholeRequest;
        sim->forget();
        prompts.shown.clear();
        return LoadConfigurationFileToEcu(state, path, false);
    }
    bool loadOffline(const QString& path)
    {
        prompts.shown.clear();
        return LoadConfigurationFileOffline(state, LoadWholeRequest, path);
    }
    QString cutFile(const QByteArray& bytes) { return dir.writeBytes(QStringLiteral("cut.cmx"), bytes); }
    // The same file with one value line cut to its first half, the rest whole.
    QString shortenedLine(const ConfigValueLine& v)
    {
        QByteArray bytes = whole;
        bytes.remove(v.from + v.length / 2, v.length - v.length / 2);
        return dir.writeBytes(QStringLiteral("short.cmx"), bytes);
    }
    QByteArray whole;
    QList<ConfigValueLine> lines;
};

TEST_F(CutConfigurationFile, CutInsideAnyValueLineItIsRefusedAsDamagedBeforeAnythingIsSent)
{
    int cuts = 0;
    for (const ConfigValueLine& v : lines) {
        if (v.length < 2)
            continue; // an empty line cannot be cut inside
        SCOPED_TRACE(v.key.toStdString());
        ++cuts;
        const QString cut = cutFile(whole.left(v.from + v.length / 2));
        EXPECT_TRUE(loadIntoEcu(cut)) << "refused, not failed";
        EXPECT_EQ(shownTexts(), QStringList {QStringLiteral("S24")});
        EXPECT_TRUE(sim->frames.isEmpty());
        EXPECT_TRUE(sim->setModes.isEmpty());

        const Images before = imagesOf(state);
        EXPECT_FALSE(loadOffline(cut));
        EXPECT_EQ(shownTexts(), QStringList {QStringLiteral("S24")});
        EXPECT_TRUE(imagesOf(state) == before) << "the offline images changed";
    }
    EXPECT_GT(cuts, lines.size() * 3 / 4);
}

TEST_F(CutConfigurationFile, AHexLineCutShortInsideTheFileIsRefusedWhetherTheLoadSendsItOrNot)
{
    for (const ConfigValueLine& v : lines) {
        if (v.length < 2 || !isHexSection(v.key))
            continue;
        SCOPED_TRACE(v.key.toStdString());
        const QString path = shortenedLine(v);
        EXPECT_TRUE(loadIntoEcu(path));
        EXPECT_EQ(shownTexts(), QStringList {QStringLiteral("S24")});
        EXPECT_TRUE(sim->frames.isEmpty());

        const Images before = imagesOf(state);
        EXPECT_FALSE(loadOffline(path));
        EXPECT_EQ(shownTexts(), QStringList {QStringLiteral("S24")});
        EXPECT_TRUE(imagesOf(state) == before) << "the offline images changed";
    }
}

TEST_F(CutConfigurationFile, CutAtALineEndItLoadsAsAnOlderFileWithoutTheLaterSections)
{
    const qsizetype half = middleValueLine(lines, whole.size());
    ASSERT_GT(half, 0);
    for (qsizetype k = half; k < lines.size(); ++k) {
        SCOPED_TRACE(lines[k].key.toStdString());
        const QString cut = cutFile(whole.left(lines[k].end()));
        EXPECT_TRUE(loadIntoEcu(cut));
        EXPECT_TRUE(prompts.shown.isEmpty());
        EXPECT_EQ(sim->count(CMD_STORE), 1);

        state.map.FuelMap.fill('\0');
        // Half an axis vector still gets the axes' own warning offline.
        EXPECT_TRUE(loadOffline(cut));
        EXPECT_FALSE(shownTexts().contains(QStringLiteral("S24")));
        EXPECT_EQ(state.map.FuelMap, sim->ecu->fuelMap());
    }
}

// A file without an identification line is no file of another family: the
// family's message would send the installer looking for another ECU.
TEST_F(CutConfigurationFile, AFileOfRandomBytesIsDamagedNotOfAnotherFamily)
{
    QRandomGenerator random(20261);
    QByteArray noise(4096, '\0');
    for (char& c : noise)
        c = char(random.bounded(256));
    for (const QByteArray& bytes : {noise, noise + "\r\n"}) {
        const QString path = dir.writeBytes(QStringLiteral("noise.cmx"), bytes);
        EXPECT_TRUE(loadIntoEcu(path));
        EXPECT_EQ(shownTexts(), QStringList {QStringLiteral("S24")});
        EXPECT_TRUE(sim->frames.isEmpty());
        EXPECT_FALSE(loadOffline(path));
        EXPECT_EQ(shownTexts(), QStringList {QStringLiteral("S24")});
    }
}

} // namespace
