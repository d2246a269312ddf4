/*
 * Checks how the eight slots of the installer log are ordered, turned into table rows and erased.
 * The order is worked out first, newest record on top, and the rows follow it while remembering
 * their slot. record and emptyLog build the log by hand, so a test changes only the slots it is
 * about.
 */
#include "diagnosis_fixture.h"

#include "pages/diagnosis/installer_log_viewer.h"
#include "session/request_codes.h"

namespace {

InstallerLogEntry record(int day, int hour, int minute, std::int32_t type = InstallerLogTypeSettings)
{
    InstallerLogEntry e;
    e.PcCode = QStringLiteral("ABC12345");
    e.Year = 21;
    e.Month = 3;
    e.Day = day;
    e.Hour = hour;
    e.Minute = minute;
    e.Type = type;
    e.ChecksumValid = true;
    return e;
}

InstallerLogData emptyLog()
{
    InstallerLogData log;
    for (InstallerLogEntry& e : log.InstallerLog)
        e.Type = InstallerLogTypeEmpty;
    return log;
}

const InstallerLogTypeTexts Texts {"calib", "write", "empty", "other"};

TEST(InstallerLogViewer, NewestFirstThenEmptySlotsInSlotOrder)
{
    InstallerLogData log = emptyLog();
    log.InstallerLog[0] = record(7, 9, 5);
    log.InstallerLog[1] = record(7, 9, 6);
    log.InstallerLog[2] = record(7, 9, 7);
    EXPECT_EQ(installerLogOrder(log), (std::array<int, 8> {2, 1, 0, 3, 4, 5, 6, 7}));
    // Slots 2 and 5 now have the same date and time, and the empty slots still follow all records
    // in slot order.
    log.InstallerLog[5] = record(7, 9, 7); // equal to slot 2: the lower slot first
    EXPECT_EQ(installerLogOrder(log), (std::array<int, 8> {2, 5, 1, 0, 3, 4, 6, 7}));
}

TEST(InstallerLogViewer, RowTexts)
{
    InstallerLogData log = emptyLog();
    // By day the records sort as slots 3, 0, 1, 2. Slot 3 is the newest but fails its checksum, so
    // it keeps the top place and shows no data. Slot 1 has type 7, which is none of the named
    // types and gets the "other" text.
    log.InstallerLog[0] = record(7, 9, 5, InstallerLogTypeCalibration);
    log.InstallerLog[1] = record(6, 9, 5, 7);
    log.InstallerLog[2] = record(5, 9, 5);
    log.InstallerLog[3] = record(8, 9, 5);
    log.InstallerLog[3].ChecksumValid = false;
    const auto rows = installerLogRows(log, Texts);
    // A failed checksum shows as an empty row, placed by its key among the records.
    EXPECT_EQ(rows[0], (InstallerLogRow {3, "0", " --- ", " --- ", " --- ", "empty"}));
    // The first field is the slot and the second the row number counted from 0. Year 21 is shown
    // as 2021, and month, day, hour and minute get two digits.
    EXPECT_EQ(rows[1], (InstallerLogRow {0, "1", "ABC12345", "2021/03/07", "09:05", "calib"}));
    EXPECT_EQ(rows[2].type, "other");
    EXPECT_EQ(rows[3].type, "write");
    EXPECT_EQ(installerLogRows(emptyLog(), Texts)[7], (InstallerLogRow {7, "7", " --- ", " --- ", " --- ", "empty"}));
    EXPECT_EQ(LeadingChar("7", 2, "0"), "07");
    // Padding only lengthens a text: one that is already wider than asked is not cut.
    EXPECT_EQ(LeadingChar("123", 2, "0"), "123");
    EXPECT_EQ(LeadingChar("1", 3, ""), "1");
}

class InstallerLogEraseTest : public DiagnosisTest {};

TEST_F(InstallerLogEraseTest, EraseClicksPostFortyEightUnlessBusyOrUnsupported)
{
    EXPECT_FALSE(installerLogEraseVisible(AccessLevelAdvanced));
    EXPECT_TRUE(installerLogEraseVisible(AccessLevelFull));
    state.link.PendingRequest = 5;
    // A refused erase must leave the index untouched as well, not just the mailbox.
    EXPECT_FALSE(eraseInstallerLogSlot(state, 2, state.link.Connected));
    EXPECT_EQ(state.installerLog.InstallerLogEraseIndex, -1);
    state.link.PendingRequest = 0;
    state.session.InstallerLogSupported = false;
    EXPECT_FALSE(eraseInstallerLogSlot(state, 2, state.link.Connected));
    state.session.InstallerLogSupported = true;
    EXPECT_TRUE(eraseInstallerLogSlot(state, 2, state.link.Connected));
    EXPECT_EQ(state.installerLog.InstallerLogEraseIndex, 2);
    EXPECT_EQ(state.link.PendingRequest, REQ_ERASE_INSTALLER_LOG);
    state.link.PendingRequest = 0;
    // An index of -1 is accepted too and reaches the request unchanged.
    EXPECT_TRUE(eraseInstallerLogSlot(state, -1, state.link.Connected));
    EXPECT_EQ(state.installerLog.InstallerLogEraseIndex, -1);
}

}
