/*
 * Checks whether an ECU's firmware counts as at least as new as a reference firmware of its
 * family. The tests build identifications from version, date and family, turn one into the hex
 * line that follows a feature key in the dictionary, and ask checkFirmwareFeatureInLines about
 * lines held in memory. The last test goes through CheckFirmwareFeature instead, which takes the
 * dictionary's path from the shared state and reads the file.
 */
#include "link/firmware_feature.h"

#include "link/ecu_frame.h"
#include "base/hex.h"
#include "transaction_fixture.h"

namespace {

// A 38-byte identification: BCD version and date, then "code family
// generation " padded with NULs. The year's high byte 0x20 is a blank, so the
// family is the third blank-separated word (no other byte may be 0x20).
QByteArray identification(int major, int minor, int day, int month, int year, const QByteArray& family)
{
    // Two decimal digits become two hex digits: 12 gives 1 * 16 + 2 = 0x12. A year takes two such
    // bytes, so 2021 is stored as 0x20 0x21.
    auto bcd = [](int v) { return static_cast<char>(((v / 10) % 10) * 16 + v % 10); };
    QByteArray id;
    id.append(bcd(major));
    id.append(bcd(minor));
    id.append(bcd(day));
    id.append(bcd(month));
    id.append(bcd(year / 100));
    id.append(bcd(year % 100));
    QByteArray name = "KT311 " + family + " HW5_INJ ";
    // Six BCD bytes, 28 of text and 4 NULs make up the 38. With Zn4ObdPerc the words take 6 + 10 +
    // 9 = 25 bytes and three NULs fill the rest; a family name can have at most 13 letters.
    name.append(QByteArray(28 - name.size(), '\0'));
    return id + name + QByteArray(4, '\0');
}

QString referenceLine(const QByteArray& id)
{
    // A reference is a whole reply frame in hex, with the zero byte that a reply carries ahead of
    // its data, not the bare identification.
    return BytesToHex(BuildEcuFrame(EcuReplyFirstByte, EcuReplySecondByte, CMD_READ_MEM1, QByteArray(1, '\0') + id));
}

const QByteArray kReference = identification(1, 5, 12, 3, 2021, "Zn4ObdPerc");

QStringList dictionaryWith(const QString& key, const QByteArray& reference)
{
    return {QStringLiteral("[MSG]"), QStringLiteral("x"), key, referenceLine(reference), QStringLiteral("[END]")};
}

} // namespace

TEST(FirmwareFeature, SameOrNewerFirmwareOfTheFamilyHasTheFeature)
{
    struct Case {
        const char* name;
        QByteArray ecu;
        bool expected;
    };
    // Major decides first, then minor, year, month and day; a field counts only when those before
    // it are equal. So minor 4 of 2025 loses to minor 5 of 2021, and day 31 of month 2 is earlier
    // than day 12 of month 3.
    const Case cases[] = {
        {"same version and date", identification(1, 5, 12, 3, 2021, "Zn4ObdPerc"), true},
        {"a day earlier", identification(1, 5, 11, 3, 2021, "Zn4ObdPerc"), false},
        {"a day later", identification(1, 5, 13, 3, 2021, "Zn4ObdPerc"), true},
        {"earlier month, later day", identification(1, 5, 31, 2, 2021, "Zn4ObdPerc"), false},
        {"later month, earlier day", identification(1, 5, 1, 4, 2021, "Zn4ObdPerc"), true},
        {"later year", identification(1, 5, 1, 1, 2022, "Zn4ObdPerc"), true},
        {"earlier year", identification(1, 5, 31, 12, 2020, "Zn4ObdPerc"), false},
        {"older minor, later date", identification(1, 4, 1, 1, 2025, "Zn4ObdPerc"), false},
        {"newer minor, earlier date", identification(1, 6, 1, 1, 2000, "Zn4ObdPerc"), true},
        {"newer major", identification(2, 0, 1, 1, 2000, "Zn4ObdPerc"), true},
        {"older major", identification(0, 9, 1, 1, 2030, "Zn4ObdPerc"), false},
        {"other family", identification(9, 9, 1, 1, 2030, "TorvObdPerc"), false},
        {"too short to name a family", QByteArray("\x01\x05\x12\x03", 4), false},
    };
    const QStringList lines = dictionaryWith(FeatureTester, kReference);
    for (const Case& c : cases)
        EXPECT_EQ(checkFirmwareFeatureInLines(lines, c.ecu, FeatureTester), c.expected) << c.name;
}

TEST(FirmwareFeature, OnlyTheEntryOfTheEcusFamilyCounts)
{
    // Both entries use the same key. FamilyB at 2.0 would satisfy FamilyA's 1.0 but needs 3.0, so
    // the answer has to come from its own entry; FamilyC has none.
    const QStringList lines = {FeatureTester, referenceLine(identification(1, 0, 1, 1, 2010, "FamilyA")),
                               FeatureTester, referenceLine(identification(3, 0, 1, 1, 2024, "FamilyB"))};
    EXPECT_TRUE(checkFirmwareFeatureInLines(lines, identification(2, 0, 1, 1, 2021, "FamilyA"), FeatureTester));
    EXPECT_FALSE(checkFirmwareFeatureInLines(lines, identification(2, 0, 1, 1, 2021, "FamilyB"), FeatureTester));
    EXPECT_FALSE(checkFirmwareFeatureInLines(lines, identification(9, 0, 1, 1, 2021, "FamilyC"), FeatureTester));
}

TEST(FirmwareFeature, KeysMatchExactlyAndUnusableEntriesAnswerNo)
{
    // Newer than kReference in version and date, so a no can only come from the key or the entry.
    const QByteArray ecu = identification(2, 0, 1, 1, 2022, "Zn4ObdPerc");
    struct Case {
        const char* name;
        QStringList lines;
    };
    const Case cases[] = {
        {"other letter case", dictionaryWith(QStringLiteral("[tester]"), kReference)},
        {"blank after the bracket", dictionaryWith(QStringLiteral("[TESTER] "), kReference)},
        {"another feature", dictionaryWith(FeatureEuro6, kReference)},
        {"key on the last line", {QStringLiteral("[MSG]"), FeatureTester}},
        {"reference too short", {FeatureTester, QStringLiteral("42012A210001")}},
        {"reference not hex", {FeatureTester, QStringLiteral("42012A2100ZZ")}},
        {"no entries", {}},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(checkFirmwareFeatureInLines(c.lines, ecu, FeatureTester)) << c.name;
}

TEST(FirmwareFeature, ADateThatIsNotDecimalAnswersNo)
{
    QByteArray ecu = identification(1, 5, 12, 3, 2021, "Zn4ObdPerc");
    // The version equals the reference's, so the year has to be read, and its low byte 2A is not a
    // decimal number.
    ecu[5] = static_cast<char>(0x2A); // "202A"
    EXPECT_FALSE(checkFirmwareFeatureInLines(dictionaryWith(FeatureTester, kReference), ecu, FeatureTester));
    // The version alone decides without reading the date.
    ecu[0] = 2;
    EXPECT_TRUE(checkFirmwareFeatureInLines(dictionaryWith(FeatureTester, kReference), ecu, FeatureTester));
}

class FirmwareFeatureFileTest : public TransactionTest {};

TEST_F(FirmwareFeatureFileTest, TheMessageDictionaryIsReadAtEveryCall)
{
    const QByteArray ecu = identification(1, 5, 12, 3, 2021, "Zn4ObdPerc");
    // The path is set before the test writes the file; the answer until then is no, without a
    // message box.
    state.startup.paths.MessageDictionaryPath = dir.filePath(QStringLiteral("SetObd.ini"));
    EXPECT_FALSE(CheckFirmwareFeature(state, ecu, FeatureEuro6));

    writeFile(QStringLiteral("SetObd.ini"), (dictionaryWith(FeatureEuro6, kReference).join(QStringLiteral("\r\n")) +
                                             QStringLiteral("\r\n"))
                                                .toLatin1());
    EXPECT_TRUE(CheckFirmwareFeature(state, ecu, FeatureEuro6));
    EXPECT_FALSE(CheckFirmwareFeature(state, ecu, FeatureCancErrSel));

    // Replacing the file must turn the yes into a no at the next call; an answer kept from the
    // earlier call would fail here.
    writeFile(QStringLiteral("SetObd.ini"), "[MSG]\r\n");
    EXPECT_FALSE(CheckFirmwareFeature(state, ecu, FeatureEuro6));
    EXPECT_TRUE(prompts.shown.isEmpty());
}
