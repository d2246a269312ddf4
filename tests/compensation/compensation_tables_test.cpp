/*
 * Checks the way of a compensation table from block values to grid texts and back into the frame
 * that is sent, and the lookup of MultiAir lines in preset files. Building frames leaves the block
 * values alone. A commit needs a free mailbox; an edit refused for lack of one is kept in the
 * marks, and later ticks write the waiting edits one by one. The preset tests work on small files
 * in a scratch folder.
 */
#include "compensation_fixture.h"

#include "session/offline_block_images.h"
#include "pages/compensation/compensation_marks.h"
#include "pages/compensation/multiair_section.h"
#include "support/scratch_folder.h"

#include <QFile>

namespace {

using T = CompTable;

// The bytes are plain char, which may be signed; without the cast 0xF9 could compare as -7.
quint8 at(const QByteArray& bytes, int i) { return quint8(bytes[i]); }

// The last byte of a frame must equal this value taken over all bytes before it.
quint8 xorOf(const QByteArray& bytes)
{
    quint8 x = 0;
    for (char c : bytes)
        x ^= quint8(c);
    return x;
}

// Every frame has 4 bytes in front, 32 values and a check byte: 4 + 32 + 1 = 37 with byte values,
// 4 + 64 + 1 = 69 with words. The length byte is two less than the size, 0x23 = 35 and 0x43 = 67.
TEST_F(CompensationState, FramesOfEveryTableHaveTheirCommandAndLength)
{
    const struct {
        T table;
        int size;
        quint8 length;
        quint8 command;
    } cases[] {{T::GasTemperature, 37, 0x23, 0x3A},
               {T::ReducerTemperature, 37, 0x23, 0x39},
               {T::Pressure, 69, 0x43, 0x3B},
               {T::Acceleration, 69, 0x43, 0x5E},
               {T::MultiAir, 69, 0x43, 0x77}};
    AggiornaVettoridaTabelle(state, page);
    for (const auto& c : cases) {
        SCOPED_TRACE(compIndex(c.table));
        const QByteArray f = frame(c.table);
        ASSERT_EQ(f.size(), c.size);
        EXPECT_EQ(at(f, 0), 0x41);
        EXPECT_EQ(at(f, 1), 0x02);
        EXPECT_EQ(at(f, 2), c.length);
        EXPECT_EQ(at(f, 3), c.command);
        EXPECT_EQ(at(f, f.size() - 1), xorOf(f.left(f.size() - 1)));
    }
}

TEST_F(CompensationState, PressureVectorGoesOutInWordsAndItsOfflineImageReadsBack)
{
    // The grid shows two decimals, so the last digit is lost on the way: 1234 is shown as 1.23 and
    // goes out as 1230.
    values(T::Pressure)[0] = 1234;
    compGridFromVector(T::Pressure, grid(T::Pressure), CompGridColumns, values(T::Pressure), ".");
    EXPECT_EQ(grid(T::Pressure).TextMatrix(0, 1), "1.23");
    grid(T::Pressure).setTextMatrix(1, 1, "-7");
    page.enabled[compIndex(T::Pressure)] = true;
    AggiornaVettoridaTabelle(state, page);
    const QByteArray f = frame(T::Pressure);
    // 1230 mbar, little-endian, then -7.
    EXPECT_EQ(at(f, 4), 1230 & 0xFF);
    // Axis points and percentages alternate in the vector, so the percentage of column 1 follows
    // its pressure directly. As a signed word, low byte first, -7 is F9 FF.
    EXPECT_EQ(at(f, 5), 1230 >> 8);
    EXPECT_EQ(at(f, 6), 0xF9);
    EXPECT_EQ(at(f, 7), 0xFF);
    // EcuBlocks change only when the block is read back.
    EXPECT_EQ(values(T::Pressure)[0], 1234);

    const QByteArray image = BuildReplyFrame(state.link.EcuBlocks[9], 0x38);
    // The length byte follows the same rule as in the outgoing frames: 0x44 = 68, two less than
    // 70.
    ASSERT_EQ(image.size(), 70);
    EXPECT_EQ(image.left(5), QByteArray::fromHex("4201443800"));
}

// No box is ticked in the fresh page inputs, so value 30, the enable, must go out as 0 for each
// table. Value 31 is cleared with it, except in the two tables that keep their 7.
TEST_F(CompensationState, AnUncheckedBoxClearsTheEnableAndIndex31ExceptAccelerationAndPressure)
{
    for (T t : AllCompTables) {
        // Both values start non-zero; otherwise a cleared value could not be told from one that
        // was 0 all along.
        values(t)[30] = 1;
        values(t)[31] = 7;
    }
    AggiornaVettoridaTabelle(state, page);
    const struct {
        T table;
        int value31;
    } cases[] {{T::GasTemperature, 0}, {T::ReducerTemperature, 0}, {T::MultiAir, 0}, {T::Acceleration, 7},
               {T::Pressure, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(compIndex(c.table));
        const QByteArray f = frame(c.table);
        const bool word = compTableInfo(c.table).thousandths;
        // Value 30 starts after the 4 leading bytes and 30 fields, at 64 with words and at 34 with
        // bytes. Just the low byte of a word is compared.
        const int v30 = word ? 4 + 60 : 4 + 30;
        const int v31 = word ? 4 + 62 : 4 + 31;
        EXPECT_EQ(at(f, v30), 0);
        EXPECT_EQ(at(f, v31), c.value31);
    }
}

TEST_F(CompensationState, ReturnSpeedItemBecomesValue31OfTheAccelerationTable)
{
    values(T::Acceleration)[31] = 4;
    page.smagAccText = "12";
    // The item text replaces the stored 4. With an empty text, as below, the stored value is kept
    // instead of becoming 0.
    EXPECT_EQ(compVectorFromGrid(T::Acceleration, grid(T::Acceleration), 16, values(T::Acceleration), true, "12", ".")[31],
              12);
    EXPECT_EQ(compVectorFromGrid(T::Acceleration, grid(T::Acceleration), 16, values(T::Acceleration), true, "", ".")[31],
              4);
}

// A half goes to the even neighbour: 12.5 gives 12, 13.5 gives 14 and -2.5 gives -2. Column c has
// its axis point at index 2 * (c - 1) and its percentage right after it, so column 3 is read from
// v[4].
TEST_F(CompensationState, GridTextsRoundHalfToEvenAndNonNumbersCountAsZero)
{
    GridModel& g = grid(T::GasTemperature);
    g.setTextMatrix(0, 1, "12.5");
    g.setTextMatrix(0, 2, "13.5");
    g.setTextMatrix(0, 3, "abc");
    g.setTextMatrix(1, 1, "-2.5");
    const QList<qint32> v = compVectorFromGrid(T::GasTemperature, g, 16, values(T::GasTemperature), true, "", ".");
    EXPECT_EQ(v[0], 12);
    EXPECT_EQ(v[2], 14);
    EXPECT_EQ(v[4], 0);
    EXPECT_EQ(v[1], -2);
    // A comma locale reads and writes its own separator.
    GridModel& p = grid(T::Pressure);
    // The same rounding applies to the shown decimals: 1235 becomes 1,24 and 1225 becomes 1,22.
    // Reading the grid back therefore gives 1240, not 1235.
    compGridFromVector(T::Pressure, p, 16, {1235, 0, 1225}, ",");
    EXPECT_EQ(p.TextMatrix(0, 1), "1,24");
    EXPECT_EQ(p.TextMatrix(0, 2), "1,22");
    EXPECT_EQ(compVectorFromGrid(T::Pressure, p, 16, values(T::Pressure), true, "", ",")[0], 1240);
}

// Entry 5 belongs to the MultiAir table. The call skips that entry and still builds the others, as
// the acceleration frame shows.
TEST_F(CompensationState, WithoutTheNewFirmwareTheMultiAirEntryKeepsWhatItHeld)
{
    state.session.NewHw3Firmware = false;
    state.requests.CompensationFrames[5] = "old";
    AggiornaVettoridaTabelle(state, page);
    EXPECT_EQ(state.requests.CompensationFrames[5], "old");
    EXPECT_FALSE(frame(T::Acceleration).isEmpty());
}

TEST_F(CompensationState, ACommitStagesNothingWhileARequestRuns)
{
    state.link.PendingRequest = 16;
    state.requests.CompensationSelector = 3;
    grid(T::GasTemperature).setTextMatrix(0, 1, "21");
    // A refused commit must leave the selector too, since the running request may still depend on
    // it. The grid keeps the edit, so the same call succeeds once PendingRequest is 0.
    EXPECT_FALSE(commitCompensationTable(state, page, 1));
    EXPECT_EQ(state.requests.CompensationSelector, 3);
    EXPECT_TRUE(frame(T::GasTemperature).isEmpty());
    EXPECT_EQ(grid(T::GasTemperature).TextMatrix(0, 1), "21"); // the next commit sends it

    state.link.PendingRequest = 0;
    EXPECT_TRUE(commitCompensationTable(state, page, 1));
    EXPECT_EQ(state.link.PendingRequest, 15);
    EXPECT_EQ(state.requests.CompensationSelector, 1);
    EXPECT_EQ(at(frame(T::GasTemperature), 4), 21);
}

// Edits refused while a request runs wait marked; once the mailbox is free
// the tick writes them one at a time, each with what the page shows then.
TEST_F(CompensationState, EditsMadeWhileARequestRunsAreWrittenOneATickAfterIt)
{
    CompensationMarks marks;
    // The items stand in the order of the CompThreshold values, because the loop below picks each
    // one by int(list).
    const CompThresholdItems items {QString("1500"), std::nullopt, QString("10")};
    state.link.PendingRequest = 16;
    grid(T::ReducerTemperature).setTextMatrix(1, 1, "5");
    commitOrMarkCompensationTable(state, page, T::ReducerTemperature, marks);
    for (CompThreshold list : {CompThreshold::Rpm, CompThreshold::Vacuum, CompThreshold::BadBitMap})
        writeOrMarkCompThreshold(state, list, items[int(list)], ".", marks, state.link.Connected); // the vacuum list has no item
    EXPECT_FALSE(serveCompensationMarks(state, page, items, marks));
    EXPECT_TRUE(frame(T::ReducerTemperature).isEmpty());
    EXPECT_EQ(state.link.PendingRequest, 16);
    // Marks hold no values. The tick reads the grid when it writes, so 6 goes out and the 5 that
    // was refused does not.
    grid(T::ReducerTemperature).setTextMatrix(1, 1, "6"); // one more step before the tick

    // Each tick that writes something occupies the mailbox again, so it has to be freed before the
    // next one.
    const auto tick = [&] {
        state.link.PendingRequest = 0;
        return serveCompensationMarks(state, page, items, marks);
    };
    // The table goes first, then the engine speed threshold, encoded from 1500 to 1488, then the
    // bad bit threshold. The vacuum list had no item and causes no write, so the fourth tick finds
    // nothing.
    ASSERT_TRUE(tick());
    EXPECT_EQ(state.link.PendingRequest, 15);
    EXPECT_EQ(state.requests.CompensationSelector, 2);
    EXPECT_EQ(at(frame(T::ReducerTemperature), 5), 6);
    ASSERT_TRUE(tick());
    EXPECT_EQ(state.link.PendingRequest, 54);
    EXPECT_EQ(state.requests.Block15Patches, (QList<ParamPatch> {{1488, 86, 0}}));
    ASSERT_TRUE(tick());
    EXPECT_EQ(state.link.PendingRequest, 7);
    EXPECT_EQ(state.requests.Block3Patches, (QList<ParamPatch> {{10, 52, 0}}));
    EXPECT_FALSE(tick());

    // A later commit of a marked table sends its edit too: nothing waits.
    state.link.PendingRequest = 16;
    // The first call is refused and leaves a mark. The second one sends the table and has to
    // remove that mark, or the next tick would write the same table again.
    commitOrMarkCompensationTable(state, page, T::GasTemperature, marks);
    state.link.PendingRequest = 0;
    commitOrMarkCompensationTable(state, page, T::GasTemperature, marks);
    EXPECT_FALSE(tick());
}

TEST_F(CompensationState, FillingTheGridsShowsTheBlocksAndTheirEnables)
{
    // A word table holds thousandths, so 300 is shown as 0.3, while its percentage and the byte
    // table are shown as whole numbers. Value 30 decides the tick of the enable box.
    values(T::Acceleration)[0] = 300;
    values(T::Acceleration)[1] = -4;
    values(T::Acceleration)[30] = 1;
    values(T::GasTemperature)[0] = -20;
    fillCompensationGrids(state, page);
    EXPECT_EQ(grid(T::Acceleration).TextMatrix(0, 1), "0.3");
    EXPECT_EQ(grid(T::Acceleration).TextMatrix(1, 1), "-4");
    EXPECT_EQ(grid(T::GasTemperature).TextMatrix(0, 1), "-20");
    EXPECT_TRUE(page.enabled[compIndex(T::Acceleration)]);
    EXPECT_FALSE(page.enabled[compIndex(T::GasTemperature)]);
}

// Adds a folder for preset files to the compensation state.
class MultiAirPresets : public CompensationState {
protected:
    QString write(const QString& name, const QByteArray& text)
    {
        const QString path = folder.path() + QLatin1Char('/') + name;
        // The file object is local, so it is closed and its data written out before the caller
        // uses the path.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    ScratchFolder folder;
};

// A section's key is an upper bound, and the first section whose key reaches the value wins: 12
// still gets TWELVE, 13 gets FORTY. 41 is above both keys and falls back to the default preset, as
// a missing file does. A key that is no number also leads to the default, although a fitting #40
// section follows it.
TEST_F(MultiAirPresets, KeyAtLeastTheValueElseTheDefaultPresetsLine)
{
    // Another section stands in front, so the line has to be taken from the MultiAir section and
    // not from the top of the file.
    state.startup.config.DefaultLpgPresetPath =
        write("lpg.ini", "[BLK_3]\r\n00\r\n[COM_MULTIAIR]\r\nDEFAULT\r\n");
    state.startup.config.DefaultCngPresetPath = write("cng.ini", "[COM_MULTIAIR]\r\nCNG\r\n");
    const QString preset = write("p.ini", "[COM_MULTIAIR]\r\n#12\r\nTWELVE\r\n[COM_MULTIAIR]\r\n#40\r\nFORTY\r\n");
    const QString bad = write("bad.ini", "[COM_MULTIAIR]\r\n#x1\r\nX\r\n[COM_MULTIAIR]\r\n#40\r\nFORTY\r\n");
    const struct {
        qint32 value;
        QString path;
        const char* line;
    } cases[] {{5, preset, "TWELVE"},   {12, preset, "TWELVE"}, {13, preset, "FORTY"},
               {41, preset, "DEFAULT"}, {5, bad, "DEFAULT"},    {5, folder.path() + "/none.ini", "DEFAULT"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ReadMultiAirSection(state, c.value, c.path), QString::fromLatin1(c.line));
    }
    // The fitting section is at the very start, so the default can come from nothing but the size,
    // which is over the limit.
    QByteArray oversized("[COM_MULTIAIR]\r\n#40\r\nFORTY\r\n");
    oversized.append(QByteArray(MaxMultiAirPresetBytes, ' '));
    EXPECT_EQ(ReadMultiAirSection(state, 5, write("big.ini", oversized)), "DEFAULT");
    // This bit switches the fallback from the LPG default preset to the CNG one. Once that path is
    // empty the result is empty too; the LPG preset is not tried in its place.
    b(3, 33) = 0x20;
    EXPECT_EQ(ReadMultiAirSection(state, 41, preset), "CNG");
    state.startup.config.DefaultCngPresetPath.clear();
    EXPECT_EQ(ReadMultiAirSection(state, 41, preset), "");
}

} // namespace
