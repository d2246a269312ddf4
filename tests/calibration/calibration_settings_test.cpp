/*
 * Checks how the calibration settings file is read, how the pressure axis is centred and how
 * numbers in data files are parsed. A line has the form key=LPG value=CNG value, and the loader
 * changes the settings it is given in place, so a value that cannot be used leaves the field as it
 * was. Tests therefore start from marker values such as -1 or 7 to tell untouched from set. The
 * last test runs over the shipped files and alters one value at a time to show that each key
 * reaches a setting in its own column.
 */
#include "pages/calibration/calibration_settings_file.h"
#include "support/test_paths.h"

#include "support/recording_prompts.h"
#include "scramble_writer.h"
#include "base/clock.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A settings file in a temporary folder, read for one column.
class SettingsFile : public ::testing::Test {
protected:
    // Truncating matters because several tests write the same path repeatedly, and a shorter text
    // must not keep the tail of a longer one. The file is closed when the function returns, so the
    // content is on disk before the loader opens it.
    QString write(const QByteArray& content)
    {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("MRLXTun.Txt"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        return path;
    }
    // The start settings are passed by value: the loader changes this copy and the caller's own
    // object stays available for comparison.
    CalibrationSettings read(const QByteArray& content, bool cng, CalibrationSettings start = {})
    {
        LoadCalibrationSettings(write(content), cng, start, clock, prompts);
        return start;
    }

    QTemporaryDir dir;
    FakeClock clock;
    RecordingPrompts prompts;
};

// A line needs a usable number in the chosen column, otherwise the field keeps its -1. With
// 750=900=1200 the CNG column is still 900 and the extra value is ignored. A line with a single
// value serves LPG but gives CNG nothing.
TEST_F(SettingsFile, KeysMatchExactlyAndTheColumnFollowsTheFuel)
{
    struct Case {
        const char* line;
        bool cng;
        qint32 rpm;
    };
    const Case cases[] = {
        {"Rpm minimi=750=900", false, 750},
        {"Rpm minimi=750=900", true, 900},
        {"Rpm minimi = 750 = 900", false, -1}, // a blank before "=" makes another key
        {"Rpm minimi=  750  =  900  ", false, 750},
        {"Rpm minimi=  750  =  900  ", true, 900},
        {"rpm minimi=750=900", false, -1},
        {"RPM MINIMI=750=900", false, -1},
        {"Rpm minimi=750=900=1200", true, 900},
        {"Rpm minimi=750", true, -1},          // no CNG value: the line is skipped
        {"Rpm minimi=fast=900", false, -1},    // no number
        {"Rpm minimi==900", false, -1},
        {"Rpm minimi=1e20=900", false, -1},    // outside the field
        {"Rpm minimi=750.5=900", false, 750},  // halves to even
        {"", false, -1},
    };
    for (const Case& c : cases) {
        CalibrationSettings start;
        start.RpmMinimi = -1;
        const CalibrationSettings s = read(QByteArray(c.line) + "\r\n", c.cng, start);
        EXPECT_EQ(s.RpmMinimi, c.rpm) << c.line << (c.cng ? " CNG" : " LPG");
    }
}

// Dot and comma are both accepted, whatever the locale. Whole-number fields round halves to even,
// so 10.5 gives 10 and 11.5 gives 12. The one-byte field takes 255 but refuses 256 and -1, which
// leave the starting 7 and do not wrap around.
TEST_F(SettingsFile, NumbersByFieldTypeInEitherDecimalFormAndLocale)
{
    struct Case {
        const char* locale;
        const char* file;
        double wait;
        qint32 samples;
        quint8 allCylinders;
    };
    const Case cases[] = {
        {"C", "Attesa minimo ms=2500.5=0\r\nNum Campioni minimo=10.5=0\r\nAttiva tutti i Cil=1=0\r\n", 2500.5, 10, 1},
        {"de_DE", "Attesa minimo ms=2500,5=0\r\nNum Campioni minimo=11.5=0\r\nAttiva tutti i Cil=255=0\r\n", 2500.5,
         12, 255},
        {"de_DE", "Attesa minimo ms=2500.5=0\r\nNum Campioni minimo=11,5=0\r\nAttiva tutti i Cil=256=0\r\n", 2500.5,
         12, 7},
        {"C", "Attiva tutti i Cil=-1=0\r\n", 0, 0, 7},
    };
    // The default locale belongs to the whole process. It is kept here and put back after the
    // loop, so later tests do not run under de_DE.
    const QLocale saved;
    for (const Case& c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        CalibrationSettings start;
        start.AttivaTuttiICil = 7;
        const CalibrationSettings s = read(c.file, false, start);
        EXPECT_DOUBLE_EQ(s.AttesaMinimoMs, c.wait) << c.file;
        EXPECT_EQ(s.NumCampioniMinimo, c.samples) << c.file;
        EXPECT_EQ(s.AttivaTuttiICil, c.allCylinders) << c.file;
    }
    QLocale::setDefault(saved);
}

TEST_F(SettingsFile, EveryKeyFillsItsFieldAndTheLaterLineWins)
{
    // The misspelt words are part of the keys, and keys match exactly, so correcting them here
    // would make the lines unknown. TEMP taratura appears twice with 60 and then 65 to show that
    // the later line wins.
    const QByteArray file = "TEMP taratura=60=55\r\n"
                            "Max cicli sotto tollorenza non in tolleranza=4=5\r\n"
                            "Tolleranza in correzine minimo %=3=6\r\n"
                            "Disabilita Centraggio Compensazione=1=1\r\n"
                            "MediaPress_Soh_Offset=70=80\r\n"
                            "MediaRpm_Soh_Offset=120=130\r\n"
                            "Freq Campioni corr minimo ms=12.25=1\r\n"
                            "TEMP taratura=65=55\r\n"
                            "some other text\r\n";
    const CalibrationSettings s = read(file, false);
    EXPECT_EQ(s.TempTaratura, 65);
    EXPECT_EQ(s.MaxCicliSottoTolleranzaNonInTolleranza, 4);
    EXPECT_EQ(s.TolleranzaInCorrezioneMinimoPct, 3);
    EXPECT_EQ(s.DisabilitaCentraggioCompensazione, 1);
    EXPECT_EQ(s.MediaPressSohOffset, 70);
    EXPECT_EQ(s.MediaRpmSohOffset, 120);
    EXPECT_DOUBLE_EQ(s.FreqCampioniCorrMinimoMs, 12.25);
}

// Unlike the other settings, these two do not carry over from an earlier read. The earlier 300 and
// 200 become 100 and 50 when the file does not name them, and also when there is no file, which
// raises no prompt.
TEST_F(SettingsFile, TheSohOffsetsTakeTheirDefaultsAtEveryRead)
{
    CalibrationSettings earlier;
    earlier.MediaRpmSohOffset = 300;
    earlier.MediaPressSohOffset = 200;
    earlier.TempTaratura = 45;
    const CalibrationSettings s = read("TEMP taratura=60=60\r\n", false, earlier);
    EXPECT_EQ(s.MediaRpmSohOffset, 100);
    EXPECT_EQ(s.MediaPressSohOffset, 50);

    // No file: only the two offsets change.
    CalibrationSettings missing = earlier;
    LoadCalibrationSettings(QDir(dir.path()).filePath(QStringLiteral("none.txt")), false, missing, clock, prompts);
    EXPECT_EQ(missing.TempTaratura, 45);
    EXPECT_EQ(missing.MediaRpmSohOffset, 100);
    EXPECT_EQ(missing.MediaPressSohOffset, 50);
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(SettingsFile, AScrambledFileReadsAsItsPlainLinesAWrongHeaderSetsNothing)
{
    // The two columns differ for both keys, so 55 and 900 show that the CNG column was read after
    // decoding.
    const QByteArray plain = "TEMP taratura=60=55\r\nRpm minimi=750=900\r\n";
    ScrambleWriter writer(7);
    const std::optional<QByteArray> scrambled = writer.encodeFile(plain);
    ASSERT_TRUE(scrambled);
    const CalibrationSettings cng = read(*scrambled, true);
    EXPECT_EQ(cng.TempTaratura, 55);
    EXPECT_EQ(cng.RpmMinimi, 900);

    // The stored lines of another header: no line holds a key.
    QByteArray other = *scrambled;
    // Replaces just the first stored line, up to its line end. The remaining lines are still
    // scrambled, so the loader finds no key in them, while the offset default of 100 is applied as
    // at any read.
    other.replace(0, other.indexOf("\r\n"), writer.encodeLine(QStringLiteral("LINECODEX")).value().toLatin1());
    CalibrationSettings start;
    start.TempTaratura = 45;
    start.MediaRpmSohOffset = 300;
    const CalibrationSettings s = read(other, false, start);
    EXPECT_EQ(s.TempTaratura, 45);
    EXPECT_EQ(s.RpmMinimi, 0);
    EXPECT_EQ(s.MediaRpmSohOffset, 100);
}

// 15 columns: axis 0, 200, .. 2800 and the given corrections, then the
// enable flag and the centre column.
QList<qint32> compensationTable(int firstZeroColumn)
{
    QList<qint32> v;
    for (int k = 0; k < 15; ++k)
        v << 200 * k << (k == firstZeroColumn ? 0 : 5 + k);
    v << 0 << 3;
    return v;
}

QList<qint32> axisOf(const QList<qint32>& v)
{
    QList<qint32> axis;
    for (int k = 0; k < 15; ++k)
        axis << v[2 * k];
    return axis;
}

// The whole axis moves by the mean pressure less the midpoint between the zero column and the one
// before it. Zero at column 6: midpoint of 1000 and 1200 is 1100, so 1450 shifts by 350 to 1350
// and 1550. Zero at column 3: midpoint of 400 and 600 is 500, so 700 shifts by 200. Without a
// zero, column 6 is used.
TEST(PressureCentring, TheMiddleBeforeTheFirstZeroColumnMovesOntoTheMeanPressure)
{
    struct Case {
        int zeroColumn; // -1: none
        qint32 pressure;
        qint32 column5, column6;
    };
    const Case cases[] = {{6, 1450, 1350, 1550}, {-1, 1450, 1350, 1550}, {3, 700, 1200, 1400}};
    for (const Case& c : cases) {
        QList<qint32> v = compensationTable(c.zeroColumn);
        // Copied before the call, to show that centring moves the axis and leaves the corrections
        // alone.
        const QList<qint32> corrections = [&] {
            QList<qint32> r;
            for (int k = 0; k < 15; ++k)
                r << v[2 * k + 1];
            return r;
        }();
        ASSERT_TRUE(centerPressureAxis(v, c.pressure)) << c.zeroColumn;
        EXPECT_EQ(v[10], c.column5) << c.zeroColumn;
        EXPECT_EQ(v[12], c.column6) << c.zeroColumn;
        for (int k = 0; k < 15; ++k)
            EXPECT_EQ(v[2 * k + 1], corrections[k]);
        EXPECT_EQ(v[30], 1);
        EXPECT_EQ(v[31], c.zeroColumn < 0 ? 6 : c.zeroColumn);
    }
}

TEST(PressureCentring, ALowPressureClipsPointsAtZero)
{
    QList<qint32> v = compensationTable(6);
    // The midpoint is 1100 and 300 - 1100 = -800. Columns 0 to 4 would end at 0 or below and are
    // held at 0, column 5 becomes 200, and the last column goes from 2800 to 2000.
    ASSERT_TRUE(centerPressureAxis(v, 300)); // shift -800
    EXPECT_EQ(axisOf(v).mid(0, 6), (QList<qint32> {0, 0, 0, 0, 0, 200}));
    EXPECT_EQ(v[28], 2000);
}

TEST(PressureCentring, TablesItCannotCentreStayAsLoaded)
{
    // A zero in the first column has no column before it, so there is no midpoint to move.
    QList<qint32> zeroFirst = compensationTable(0);
    const QList<qint32> before = zeroFirst;
    EXPECT_FALSE(centerPressureAxis(zeroFirst, 1450));
    EXPECT_EQ(zeroFirst, before);

    // 31 values lack the last one, the centre column at index 31. The call must refuse before
    // changing anything.
    QList<qint32> shortTable = compensationTable(6).mid(0, 31);
    const QList<qint32> shortBefore = shortTable;
    EXPECT_FALSE(centerPressureAxis(shortTable, 1450));
    EXPECT_EQ(shortTable, shortBefore);
}

// Blanks around a number are dropped but a blank inside it is an error. The words nan and inf are
// refused as well, although Qt's own conversion accepts them.
TEST(DataFileNumbers, DotOrCommaNothingElse)
{
    EXPECT_EQ(parseDataFileNumber(QStringLiteral(" 2.5 ")), 2.5);
    EXPECT_EQ(parseDataFileNumber(QStringLiteral("2,5")), 2.5);
    EXPECT_EQ(parseDataFileNumber(QStringLiteral("-40")), -40.0);
    for (const char* bad : {"", " ", "x", "1.2.3", "nan", "inf", "1 000"})
        EXPECT_FALSE(parseDataFileNumber(QString::fromLatin1(bad))) << bad;
}

} // namespace

namespace {

TEST_F(SettingsFile, TheShippedFilesSetEveryKeyInBothColumns)
{
    for (const char* relative : {"install/lng/MRLXTun.Txt", "install/second/lng/ZntrTun.Txt"}) {
        const QString path = QDir(sourcePath()).filePath(QString::fromLatin1(relative));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << relative;
        const QList<QByteArray> lines = f.readAll().split('\n');
        EXPECT_EQ(lines.size(), 43) << relative; // 42 lines and the end
        CalibrationSettings lpg, cng;
        LoadCalibrationSettings(path, false, lpg, clock, prompts);
        LoadCalibrationSettings(path, true, cng, clock, prompts);
        EXPECT_EQ(lpg.TempTaratura, 50);
        EXPECT_EQ(cng.TempTaratura, 45);
        EXPECT_EQ(lpg.RpmMinimi, 500);
        EXPECT_EQ(lpg.MaxCicliSottoTolleranzaNonInTolleranza, 5);
        EXPECT_EQ(lpg.TolleranzaInCorrezioneMinimoPct, 5);
        EXPECT_EQ(lpg.SogliaTerzoSetPct, 30);
        EXPECT_EQ(cng.DisabilitaCentraggioCompensazione, 1);
        EXPECT_DOUBLE_EQ(cng.AttesaMinimoMs, 5000);

        // Each key's value changed in one column changes that column's
        // settings only: every key is read, each from its own column.
        f.seek(0);
        // The file is read again from the start for editing, as the first read left the position
        // at its end. The copies written to the temporary folder must load like the originals
        // before they serve as the base.
        const QByteArray content = f.readAll();
        const CalibrationSettings base[2] = {read(content, false), read(content, true)};
        ASSERT_EQ(base[0], lpg) << relative;
        ASSERT_EQ(base[1], cng) << relative;
        const QList<QByteArray> rows = content.split('\n');
        for (int row = 0; row < rows.size(); ++row) {
            // Trimming takes off the carriage return, which is put back when the edited row is
            // joined. Rows without exactly two values are skipped.
            const QList<QByteArray> fields = rows[row].trimmed().split('=');
            if (fields.size() != 3)
                continue;
            for (int column = 1; column <= 2; ++column) {
                QList<QByteArray> changed = fields;
                const double value = fields[column].toDouble();
                // Picks a value that surely differs: 50 becomes 51, 0 becomes 1, and 1 becomes 0,
                // so a switch stays within 0 and 1.
                changed[column] = QByteArray::number(value == 1 ? 0 : value + 1);
                QList<QByteArray> edited = rows;
                edited[row] = changed.join('=') + '\r';
                const QByteArray text = edited.join('\n');
                const bool cngColumn = column == 2;
                // A difference proves that the key is known and reaches a field. The second check
                // proves that the other fuel does not see the change.
                EXPECT_NE(read(text, cngColumn), base[cngColumn])
                    << relative << ": " << fields[0].toStdString() << " column " << column;
                EXPECT_EQ(read(text, !cngColumn), base[!cngColumn])
                    << relative << ": " << fields[0].toStdString() << " column " << column;
            }
        }
    }
}

} // namespace
