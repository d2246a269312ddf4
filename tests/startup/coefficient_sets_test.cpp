/*
 * Checks the reading of coefficient files, alone and as a folder. Valid files are built as lists
 * of lines, and the refusal cases damage one such list in a single place. ReadCoefficientFile must
 * fill the whole set or leave the caller's set alone, and LoadCoefficientSets must pass over files
 * it refuses and return the rest in name order.
 */
#include "config/coefficient_sets.h"

#include "data_test_files.h"

namespace {

// Each cell is base + column - row, so swapped indices give a different number. For base 100, row
// 22, column 23 this is 100 + 23 - 22 = 101.
QStringList mapRows(int base, int columns = 24)
{
    QStringList rows;
    for (int r = 0; r < 23; ++r) {
        QStringList row;
        for (int col = 0; col < columns; ++col)
            row.append(QString::number(base + col - r));
        rows.append(row.join(QLatin1Char(',')));
    }
    return rows;
}

// Passing 23 for mapColumns makes the rows of the first map one value short, while the second map
// keeps 24.
QStringList coefficientFile(int id, int mapColumns = 24)
{
    return QStringList {QStringLiteral("[note]"), QStringLiteral("Sample [set]"), QStringLiteral("[id]"),
                        QString::number(id), QStringLiteral("[div_fact]"), QStringLiteral("100"),
                        QStringLiteral("[x_max_retta]"), QStringLiteral("156"), QStringLiteral("[x_min_retta]"),
                        QStringLiteral("0"), QStringLiteral("[m_mappa]")}
        + mapRows(100, mapColumns) + QStringList {QStringLiteral("[q_mappa]")} + mapRows(0)
        + QStringList {QStringLiteral("[m_retta]"), QStringLiteral("100,100,100,100,100,100,100,100,100,7"),
                       QStringLiteral("[q_retta]"), QStringLiteral("0,0,0,0,0,0,0,0,0")};
}

using CoefficientSetsTest = DataFileTest;

TEST_F(CoefficientSetsTest, ReadsAValidFile)
{
    CoefficientSet s;
    ASSERT_TRUE(ReadCoefficientFile(writeLines(QStringLiteral("a.coe"), coefficientFile(6)), s));
    // Brackets inside the note do not turn the line into a section heading.
    EXPECT_EQ(s.Note, QStringLiteral("Sample [set]"));
    EXPECT_EQ(s.Id, 6);
    EXPECT_EQ(s.DivFactor, 100);
    EXPECT_EQ(s.XMaxLine, 156);
    EXPECT_EQ(s.MMap[0][0], 100);
    EXPECT_EQ(s.MMap[22][23], 101); // row 22, column 23
    // The second map has base 0, so row 3, column 1 is 0 + 1 - 3 = -2, which also covers a
    // negative number.
    EXPECT_EQ(s.QMap[3][1], -2);
    // The line holds ten values, nine times 100 and then a 7. The extra one does not make the file
    // invalid, and index 8 still reads the ninth value.
    EXPECT_EQ(s.MLine[8], 100);
}

TEST_F(CoefficientSetsTest, InvalidFilesAreRefused)
{
    QStringList twiceNote = coefficientFile(6);
    twiceNote << QStringLiteral("[note]") << QStringLiteral("again");
    QStringList noId = coefficientFile(6);
    // Removes the heading but leaves the number 6 below it, which then belongs to no [id] section.
    noId.removeAt(noId.indexOf(QStringLiteral("[id]")));
    QStringList badNumber = coefficientFile(6);
    badNumber[badNumber.indexOf(QStringLiteral("[div_fact]")) + 1] = QStringLiteral("ten");
    QStringList shortLine = coefficientFile(6);
    shortLine[shortLine.indexOf(QStringLiteral("[q_retta]")) + 1] = QStringLiteral("0,0,0");
    // The first 11 lines end with the [m_mappa] heading, so 20 lines keep 9 of the map's 23 rows
    // and none of the later sections.
    QStringList cutShort = coefficientFile(6).mid(0, 20);

    const QList<QStringList> cases = {twiceNote, noId, badNumber, shortLine, cutShort, coefficientFile(6, 23)};
    for (qsizetype k = 0; k < cases.size(); ++k) {
        CoefficientSet s;
        // A marker value: if it is still 42 after the refusal, the fields read before the error
        // did not reach the caller's set.
        s.Id = 42;
        EXPECT_FALSE(ReadCoefficientFile(writeLines(QStringLiteral("bad.coe"), cases[k]), s)) << "case " << k;
        EXPECT_EQ(s.Id, 42) << "case " << k;
    }
    CoefficientSet s;
    EXPECT_FALSE(ReadCoefficientFile(missing(), s));
}

TEST_F(CoefficientSetsTest, FolderListsValidSetsInNameOrder)
{
    QList<CoefficientSet> sets;
    // With no usable file the result is false, yet the list still holds one default set, so a
    // caller can use the first entry.
    EXPECT_FALSE(LoadCoefficientSets(dir.path(), sets));
    ASSERT_EQ(sets.size(), 1);
    EXPECT_EQ(sets[0], CoefficientSet {});

    // The upper-case extension counts as well, while the .txt file below is left out although its
    // content is valid.
    writeLines(QStringLiteral("b second.COE"), coefficientFile(6));
    writeLines(QStringLiteral("a first.coe"), coefficientFile(6));
    writeLines(QStringLiteral("c broken.coe"), coefficientFile(2, 23));
    writeLines(QStringLiteral("d other.txt"), coefficientFile(3));
    // Names are ordered without regard to case. By character code the capital C would come first
    // and put Id 2 at the front; here it comes last.
    writeLines(QStringLiteral("C third.coe"), coefficientFile(2));
    ASSERT_TRUE(LoadCoefficientSets(dir.path(), sets));
    ASSERT_EQ(sets.size(), 3);
    EXPECT_EQ(sets[0].Id, 6);
    EXPECT_EQ(sets[1].Id, 6);
    EXPECT_EQ(sets[2].Id, 2);
}

} // namespace
