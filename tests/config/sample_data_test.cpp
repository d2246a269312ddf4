/*
 * Compares the sample data with fixed expectations and with the code that has to read them back.
 * The identity frames are checked against hex written out here and then looked up in the sample
 * message dictionary, and the shipped install files are compared byte for byte with a fresh run of
 * the generator. The preset tests run once for LPG and once for CNG: they read the shipped preset
 * from the install tree, decode its block sections and compare the values with the sample values
 * for that fuel. A change to the generators therefore needs the install files written again before
 * these tests pass.
 */
#include "sample_files.h"
#include "support/test_paths.h"
#include "sample_identities.h"
#include "sample_presets.h"
#include "sample_values.h"

#include "config/config_file.h"
#include "link/block_codec.h"
#include "link/ecu_frame.h"
#include "base/hex.h"
#include "base/line_reader.h"

#include "config_test_support.h"

#include <QDir>
#include <QFile>

namespace {

using namespace sample_data;

QByteArray hexFrame(const IdentityFrame& f)
{
    // The size is passed because the frames hold zero bytes; without it QByteArray would stop
    // copying at the first one.
    return QByteArray(reinterpret_cast<const char*>(f.data()), static_cast<qsizetype>(f.size()));
}

TEST(SampleIdentities, FramesAsTheCatalogueGivesThem)
{
    // The third byte counts the frame less two bytes: in the S5 frame 2A is 42, and the frame has
    // 44 bytes.
    const struct {
        SampleIdentity id;
        const char* frame;
    } cases[] = {
        {S5, "42012A21000605090320234B54333131205A6E344F626450657263204857355F494E4A20000000000000001B"},
        {S8, "42012A21000605090320234B5433313120546F72764F626450657263203438505F494E4A2000000000000052"},
        {S3, "42012A21000105120620194B54333035204D61726C6978204857335F494E4A20000000000000000000000075"},
        {S5N, "42012A21000210150120214B54333131205A6E344E4F4F626450657263204857355F494E4A20000000000017"},
        {S5old, "42012A21000604141120224B54333131205A6E344F626450657263204857355F494E4A200000000000000014"},
        {S5new, "42012A21000606010220244B54333131205A6E344F626450657263204857355F494E4A200000000000000016"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BytesToHex(hexFrame(identityFrame(c.id))), QString::fromLatin1(c.frame)) << c.id.id;
}

TEST(SampleIdentities, MessageDictionaryAcceptsTheSameIdentities)
{
    const LinkData link = sampleLink();
    for (const SampleIdentity& s : {S5, S8, S3, S5N}) {
        const QByteArray frame = hexFrame(identityFrame(s));
        // FirmwareIdList and FirmwareKinds run in parallel, so the position of the frame in the
        // first picks its generation in the second. The assertion stops the test before a position
        // of -1 is used.
        const qsizetype k = link.FirmwareIdList.indexOf(frame);
        ASSERT_GE(k, 0) << s.id;
        EXPECT_EQ(link.FirmwareKinds.value(k), s.generation) << s.id;
    }
}

TEST(SampleData, InstallFilesAreWhatTheGeneratorWrites)
{
    QString error;
    const auto files = generateSampleFiles(sourcePath(), &error);
    ASSERT_TRUE(files) << error.toStdString();
    const QDir install(sourcePath("/install"));
    // The walk goes over the generated files, so each of them must exist in the install tree. The
    // contents are compared inside EXPECT_TRUE, which keeps a mismatch from printing both files in
    // full.
    for (auto it = files->cbegin(); it != files->cend(); ++it) {
        QFile file(install.filePath(it.key()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << it.key().toStdString();
        EXPECT_TRUE(file.readAll() == it.value())
            << it.key().toStdString() << " differs: run tools/sample_data's torvin_sample_data " << sourcePath().toStdString();
    }
}

TEST(SampleData, AxisVectorsFollowTheAxes)
{
    QByteArray axis;
    // The axis points are 0, 5, 10 up to 115. Entry n of the vector is the index of the last point
    // not above n: 4 still belongs to point 0, 5 starts point 1, 114 is in point 22, and from 115
    // to the end the index stays at 23.
    for (int k = 0; k < 24; ++k)
        axis.append(char(5 * k));
    const QByteArray v = axisToVector(axis, 128);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[4], 0);
    EXPECT_EQ(v[5], 1);
    EXPECT_EQ(v[114], 22);
    EXPECT_EQ(v[115], 23);
    EXPECT_EQ(v[127], 23);
    const QByteArray inj = axisToVector(sampleInjTimeAxis(), 180);
    // The index steps to 22 at 163 and keeps that value up to the last of the 180 entries.
    EXPECT_EQ(inj[162], 21);
    EXPECT_EQ(inj[163], 22);
    EXPECT_EQ(inj[179], 22);
}

// The reply length the field list lays out: the last field's end and the checksum.
qsizetype replyLength(const EcuBlock& b)
{
    // Five bytes come before the first field, so a block without fields still gives a reply of 6
    // bytes with its checksum.
    qsizetype end = 5;
    for (qsizetype i = 0; i < b.FieldTypes.size(); ++i) {
        const qsizetype size = b.FieldTypes[i].endsWith(QLatin1Char('W')) ? 2 : 1;
        // Field positions count from 1, so a two-byte field at 6 ends at 6 + 2 - 1 = 7 and the
        // reply has 8 bytes. Taking the maximum means the fields need not be listed in the order
        // of their positions.
        end = std::max(end, qsizetype(b.FieldPositions[i]) + size - 1);
    }
    return end + 1;
}

class SamplePresetTest : public ::testing::TestWithParam<Fuel> {
protected:
    QString presetPath() const
    {
        return sourcePath("/install/lng/")
            + (GetParam() == Fuel::Lpg ? DefaultLpgPresetName : DefaultCngPresetName) + QStringLiteral(".xmx");
    }
    LinkData link = sampleLink();
};

TEST_P(SamplePresetTest, SectionsReadBackInto22BlockImages)
{
    const auto lines = ReadConfigFileLines(presetPath());
    ASSERT_TRUE(lines);
    ASSERT_EQ(link.EcuBlocks.size(), 22);
    for (int b = 0; b < 22; ++b) {
        const auto line = lastValueAfterKey(*lines, BlockSectionKey(b));
        ASSERT_TRUE(line) << b;
        const QByteArray image = HexToBytes(*line);
        // A copy, so that overwriting its values below leaves the block in link as it was.
        EcuBlock block = link.EcuBlocks[b];
        const QByteArray request = HexToBytes(block.RequestFrame);
        // request[3] is read below, so a shorter request has to end the test here.
        ASSERT_GE(request.size(), 4) << b;
        EXPECT_EQ(image.size(), replyLength(block)) << "block " << b;
        // The length byte leaves out two bytes of the frame, as in the identity frames.
        EXPECT_EQ(quint8(image[2]), image.size() - 2) << b;
        EXPECT_EQ(image[3], request[3]) << b; // the reply carries the read command
        // The image ends with its own checksum, so the XOR over the whole of it comes to 0.
        EXPECT_EQ(ComputeXorChecksum(image), 0) << b;
        EXPECT_EQ(EncodeBlockValues(block).size(), image.size() - 6) << b;

        // The marker value replaces what the sample link already holds. A field the decoder left
        // alone would keep -12345 and fail the comparison, instead of passing on its old value.
        std::fill(block.Values.begin(), block.Values.end(), -12345);
        decodeBlockReplyQuietly(image, block, link, 0.0f);
        EXPECT_EQ(block.Values, sampleBlockValues(b, block.FieldTypes.size(), GetParam())) << "block " << b;
    }
}

TEST_P(SamplePresetTest, FixedSectionsAndWhatTheLoaderNeeds)
{
    const auto lines = ReadConfigFileLines(presetPath());
    ASSERT_TRUE(lines);
    QStringList keys;
    for (const QString& l : *lines)
        if (l.startsWith(QLatin1Char('[')))
            keys.append(l);
    // The section keys are collected in file order, so a missing, doubled or misplaced section
    // fails here.
    EXPECT_EQ(keys, ConfigFileSectionKeys());

    auto frame = [&](const QString& key) { return HexToBytes(firstValueAfterKey(*lines, key).value_or(QString())); };
    EXPECT_EQ(frame(ConfigKey::Fw), hexFrame(identityFrame(S5)));
    EXPECT_EQ(ConfigFramePayload(BytesToHex(frame(ConfigKey::Blk5))), sampleMapDescriptor());
    QByteArray map;
    for (const QString& key : {ConfigKey::Map0, ConfigKey::Map1, ConfigKey::Map2, ConfigKey::Map3, ConfigKey::Map4})
        map += ConfigFramePayload(BytesToHex(frame(key)));
    EXPECT_EQ(map, sampleFuelMap());
    // The rpm vector of 128 entries is split over two sections; their payloads must be joined in
    // this order to give it back.
    EXPECT_EQ(ConfigFramePayload(BytesToHex(frame(ConfigKey::VetRpm0))) + ConfigFramePayload(BytesToHex(frame(ConfigKey::VetRpm1))),
              axisToVector(sampleRpmAxis(), 128));
    EXPECT_EQ(ConfigFramePayload(BytesToHex(frame(ConfigKey::VetTinj0))).size()
                  + ConfigFramePayload(BytesToHex(frame(ConfigKey::VetTinj1))).size(),
              180);
    for (const QString& key : ObdTableSectionKeys()) {
        EXPECT_EQ(frame(key).size(), 127) << key.toStdString();
        // 7D is 125, the 127 bytes of the frame less two.
        EXPECT_TRUE(BytesToHex(frame(key)).startsWith(QStringLiteral("42017D"))) << key.toStdString();
    }
    EXPECT_EQ(frame(ConfigKey::TRisultExt).size(), 240);
    EXPECT_EQ(frame(ConfigKey::BitBloccaMappa).size(), 30);
    // The loader's minimum data lengths for a preset.
    EXPECT_GE(frame(ConfigKey::Blk2).size() - 6, 8);
    // The 6 bytes taken off are the five in front of the data and the checksum behind them.
    EXPECT_GE(frame(ConfigKey::Blk3).size() - 6, 22);
    EXPECT_GE(frame(ConfigKey::Blk6).size() - 6, 28);
    EXPECT_GE(frame(ConfigKey::ObdData).size() - 6, 25);

    const auto values = [&](int block) {
        EcuBlock b = link.EcuBlocks[block];
        // Decodes into a copy of the block, so one lookup leaves nothing behind for the next.
        decodeBlockReplyQuietly(frame(BlockSectionKey(block)), b, link, 0.0f);
        return b.Values;
    };
    const bool cng = GetParam() == Fuel::Cng;
    // Bit 0x20 must be set in the CNG preset and clear in the LPG one.
    EXPECT_EQ(values(3)[33] & 0x20, cng ? 0x20 : 0);
    EXPECT_EQ(values(15)[47], cng ? 2 : 6); // the id in the preset's name
}

INSTANTIATE_TEST_SUITE_P(Fuels, SamplePresetTest, ::testing::Values(Fuel::Lpg, Fuel::Cng));

} // namespace
