/*
 * Runs the scan tool's OBD services against a simulated car and checks what they send and what
 * they show, then tests the rules that classify and decode a single answer. A service takes the
 * link state, sends its requests through the recording channel to the simulated ECU, and writes
 * its outcome into a view that records it. Tests bend this path in two places: a hook on the port
 * swaps the car's reply, and an outer channel makes a chosen link request fail. State, tables and
 * view last for a whole test, so loops must empty the recorded lists or restore the mode between
 * runs.
 */
#include "support/sim_ecu_fixture.h"

#include "link/ecu_frame.h"
#include "link/link_client.h"
#include "link/link_records.h"
#include "pages/obd/obd_block_io.h"
#include "pages/scantool/monitored_pids.h"
#include "pages/scantool/obd_answers.h"
#include "pages/scantool/obd_services.h"
#include "sim_blocks.h"
#include "support/recording_link_channel.h"

#include <gtest/gtest.h>

namespace {

using namespace simblk;

// The window's message box, plate and grid as plain values.
class RecordingScanView final : public ScanServiceView {
public:
    void setMessageText(const QString& text) override { messages << text; }
    void setPlateText(const QString& text) override { plate = text; }
    void setBoxesShown(bool shown) override { shownChanges << shown; }
    quint32 messageBackColor() const override { return back; }
    void setMessageBackColor(quint32 color) override
    {
        back = color;
        backChanges << color;
    }
    ScanGrid& grid() override { return scanGrid; }

    QStringList messages;
    // Starts non-empty so that a test can tell a plate the service emptied from one it never
    // touched.
    QString plate = QStringLiteral("old");
    QList<bool> shownChanges;
    quint32 back = 0xFFFFFF;
    QList<quint32> backChanges;
    ScanGrid scanGrid;
};

// Each text is its own index, so an expectation such as "T13" names exactly which entry of the
// text table was shown, whatever the wording in a real language.
QStringList numberedTexts()
{
    QStringList texts;
    for (int n = 0; n < ScanText::Count; ++n)
        texts << QStringLiteral("T%1").arg(n);
    return texts;
}

// Names gets a single entry, which matches language column 0 in the fixture's tables.
PidEntry pidEntry(int pid, const char* mask, qint32 kind, float scale, float offset, const char* unit)
{
    PidEntry e;
    e.Pid = static_cast<quint8>(pid);
    e.Names = {QStringLiteral("pid %1").arg(pid)};
    e.Mask = mask;
    e.Kind = kind;
    e.Scale = scale;
    e.Offset = offset;
    e.Unit = unit;
    return e;
}

// Gives each test an open link, ECU blocks already read from the simulated ECU, and small
// hand-made tables. The helpers either change what the car answers or turn the recorded traffic
// and the grid into plain lists that can be compared whole.
class ObdServices : public SimEcuFixture<> {
protected:
    void SetUp() override
    {
        SimEcuFixture::SetUp();
        state->link.server.LinkMode = 1;
        state->link.StoreWaitTime = 100'000;
        state->link.StoreWaitFactor = 10;
        state->session.SessionState = 3;
        QByteArray raw;
        ASSERT_EQ(SendLinkCommand(*state, LINK_OPEN_PORT, QByteArray(1, '\0'), 300'000, raw), 0);
        for (int b = 0; b < EcuBlockCount; ++b)
            ASSERT_TRUE(readObdBlock(*state, b)) << b;
        // Comes after the blocks are read, because it overwrites one value of a block that has
        // just been filled.
        setProtocol(6);
        tables.texts = numberedTexts();
        tables.languageColumn = 0;
        tables.locale = QLocale::c();
        // Scale and offset turn raw numbers into the shown ones: 0x05 subtracts 40 from its byte,
        // 0x0C counts quarter turns in two bytes, and 0x11 maps 255 to 100. The simulated car does
        // not list PID 2, so a test that wants its row must set its support bit first.
        tables.pids = {pidEntry(0x02, "0xFFFF0000", PidKind::TroubleCode, 1, 0, ""),
                       pidEntry(0x05, "0xFF000000", PidKind::Integer, 1, -40, "0_C"),
                       pidEntry(0x0C, "0xFFFF0000", PidKind::Integer, 0.25F, 0, "0_rpm"),
                       pidEntry(0x0D, "0xFF000000", PidKind::Integer, 1, 0, "0_km/h"),
                       pidEntry(0x11, "0xFF000000", PidKind::Integer, 100.0F / 255.0F, 0, "0_%")};
        tables.dtcDescriptions = {"P0171 System too lean", "P03XX Misfire", "P0420 Catalyst efficiency"};
        // The position gives the type number, counted from 1: "VIN" is the second entry and
        // belongs to request 09 02.
        tables.infoTypes = {InfoTypeEntry {{"VIN count"}}, InfoTypeEntry {{"VIN"}}, InfoTypeEntry {{"CALID count"}},
                            InfoTypeEntry {{"CALID"}}, InfoTypeEntry {{"CVN count"}}, InfoTypeEntry {{"CVN"}}};
        // Opening the port and reading the blocks was recorded too. Without this the tests would
        // find those commands ahead of the service's own.
        channel->commands.clear();
    }
    void TearDown() override { channel->port().tamper = nullptr; }

    // The tests use code 6 with the simulated CAN car and code 3 with the K-line car. The code
    // decides where the decoders look for the data in an answer to service 09.
    void setProtocol(int code) { state->link.EcuBlocks[Obd].Values[1] = code; }

    void fillFreezeFrameGrid()
    {
        // Support must be marked before the grid is filled, since the grid takes only the
        // supported entries. A test that adds a PID or sets a support bit has to do so before
        // calling this helper.
        MarkSupportedPids(state->link.EcuBlocks[ObdSettings3], tables.pids);
        FillPidGrid(view.scanGrid, tables.pids, PidGridView::Supported, 0, {"PID", "Name"});
    }
    // Replaces the car's answer to requests whose data starts with these bytes.
    void answerWith(const QByteArray& requestStart, const std::optional<QByteArray>& carAnswer)
    {
        // The hook outlives this call, so it holds its own copies of both arguments. A request
        // that does not match keeps the simulated ECU's genuine reply, which lets a test spoil one
        // PID and leave the others working. An empty optional means that no reply arrives at all.
        channel->port().tamper = [=](const QByteArray& request,
                                     const QByteArray& reply) -> std::optional<QByteArray> {
            if (request.size() > 4 && quint8(request[3]) == CMD_OBD_REQUEST && request.mid(4).startsWith(requestStart))
                return carAnswer ? std::optional<QByteArray>(obdReply(*carAnswer)) : std::nullopt;
            return reply;
        };
    }
    // Puts one zero byte before the car's answer, so the answer starts at byte 5 of the frame,
    // after four header bytes and this one. The classification tests below spell out frames with
    // the same layout.
    static QByteArray obdReply(const QByteArray& answer)
    {
        return BuildEcuFrame(0x42, 0x01, CMD_OBD_REQUEST, QByteArray(1, 0) + answer);
    }
    QList<QByteArray> obdRequests() const
    {
        QList<QByteArray> out;
        // Drops the four header bytes and the checksum at the end: a frame of 10 bytes leaves the
        // 5 bytes 03000007e8.
        for (const QByteArray& f : channel->frames())
            if (f.size() > 4 && quint8(f[3]) == CMD_OBD_REQUEST)
                out << f.mid(4, f.size() - 5).toHex();
        return out;
    }
    QList<QByteArray> linkTexts(int command) const
    {
        QList<QByteArray> out;
        for (const LinkRequest& r : channel->commands)
            if (r.command == command)
                out << r.text.toHex();
        return out;
    }
    QStringList column(int c) const
    {
        QStringList out;
        for (int r = 0; r < view.scanGrid.rowCount(); ++r)
            out << view.scanGrid.text(r, c);
        return out;
    }
    QStringList visibleColumn(int c) const
    {
        QStringList out;
        // Row 0 holds the column titles, so the data starts at row 1. Hidden rows keep their text,
        // which tests read directly from the grid.
        for (int r = 1; r < view.scanGrid.rowCount(); ++r)
            if (!view.scanGrid.rows[r].hidden)
                out << view.scanGrid.text(r, c);
        return out;
    }

    ScanToolTables tables;
    RecordingScanView view;
};

// A service works in link mode 2 with a long reply time-out, then puts the normal time-out and the
// mode it found back. The boxes are shown for the same stretch and hidden at the end.
TEST_F(ObdServices, TimeOutsAndLinkModeAroundAService)
{
    state->link.server.LinkMode = 1;
    ReadObdDtcs(*state, tables, view, 91);
    // The time-outs are little-endian 32-bit numbers: e8030000 is 0x3E8, or 1000, and 64000000 is
    // 0x64, or 100.
    EXPECT_EQ(linkTexts(LINK_SET_REPLY_TIMEOUT), (QList<QByteArray> {"e8030000", "64000000"}));
    EXPECT_EQ(linkTexts(LINK_SET_MODE), (QList<QByteArray> {linkSetModeText(2).toHex(), linkSetModeText(1).toHex()}));
    EXPECT_EQ(obdRequests(), QList<QByteArray> {"03000007e8"});
    EXPECT_EQ(view.shownChanges, (QList<bool> {true, false}));
}

// The last argument selects the list: 91 leads to a request of service 03 for stored codes, 95 to
// service 07 for pending ones. The second read replaces the rows of the first instead of adding to
// them.
TEST_F(ObdServices, StoredAndPendingCodesWithTheirDescriptions)
{
    ReadObdDtcs(*state, tables, view, 91);
    EXPECT_EQ(column(0), (QStringList {"T10", "P0171 System too lean", "P03XX Misfire"}));
    EXPECT_EQ(view.messages, (QStringList {"", "T11"}));
    EXPECT_EQ(view.plate, "");
    ReadObdDtcs(*state, tables, view, 95);
    EXPECT_EQ(column(0), (QStringList {"T10", "P0420 Catalyst efficiency"}));
    EXPECT_EQ(obdRequests().last(), "07000007e8");
}

// The heading T10 stays in row 0 whatever the answer is, and the row below tells the cases apart.
// An answer without codes gives a single space. In the second case 0133 has no entry among the
// descriptions, so its row is empty text, and the pair 0000 adds no row.
TEST_F(ObdServices, CodeListAnswers)
{
    struct Case {
        const char* what;
        std::optional<QByteArray> answer;
        QStringList rows;
    } cases[] {
        {"no pairs", QByteArray::fromHex("43"), {"T10", " "}},
        {"zero pairs", QByteArray::fromHex("4301330000"), {"T10", ""}},
        {"no data after negative", QByteArray::fromHex("7FFFFF"), {"T10", "T12"}},
        {"negative", QByteArray::fromHex("7F0312"), {"T10", "T13"}},
        {"unexpected", QByteArray::fromHex("4701"), {"T10", "T14"}},
        {"no answer from the car", std::nullopt, {"T10", "T14"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answerWith(QByteArray::fromHex("03"), c.answer);
        ReadObdDtcs(*state, tables, view, 91);
        EXPECT_EQ(column(0), c.rows);
    }
}

// Rows 1 to 4 are PIDs 5, 12, 13 and 17, so the refused 0x0D is row 3. The shown values follow
// from the table: 90 C is a raw 130 less 40, and 800 rpm is a raw 3200 times 0.25.
TEST_F(ObdServices, FreezeFrameOfTheSimulatedCar)
{
    fillFreezeFrameGrid();
    answerWith(QByteArray::fromHex("020D"), QByteArray::fromHex("7F0212"));
    ReadFreezeFrame(*state, tables, view);
    EXPECT_EQ(obdRequests().first(), "020200000007e8") << "PID 2 is asked first";
    EXPECT_EQ(visibleColumn(0), (QStringList {"5 ", "12 ", "17 "}));
    EXPECT_EQ(visibleColumn(2), (QStringList {"90 C", "800 rpm", "15 %"}));
    EXPECT_EQ(view.scanGrid.text(3, 2), "T13") << "the negative answer's row is hidden with its text";
    EXPECT_TRUE(view.messages.contains("T912"));
    EXPECT_EQ(view.shownChanges, (QList<bool> {true, false}));
}

// The trouble code under PID 2 tells whether a frame was stored. A code of 0000 means there is
// none, so the service stops after this one request and hides the rows of the other PIDs.
TEST_F(ObdServices, NoFreezeFrameAsksNothingMore)
{
    // Makes two rows for the same PID, to show that the single answer fills both of them.
    tables.pids.append(pidEntry(0x02, "0xFFFF0000", PidKind::TroubleCode, 1, 0, ""));
    state->link.EcuBlocks[ObdSettings3].Values[20] |= 0x40; // PID 2 listed
    fillFreezeFrameGrid();
    answerWith(QByteArray::fromHex("0202"), QByteArray::fromHex("420200000000"));
    ReadFreezeFrame(*state, tables, view);
    EXPECT_EQ(obdRequests().size(), 1);
    EXPECT_EQ(visibleColumn(0), (QStringList {"2 ", "2 "}));
    EXPECT_EQ(visibleColumn(2), (QStringList {"P0000 ", "P0000 "}));
}

// A reply that is no answer of the car (none, cut short, or to another
// command) reads as zero bytes where it ends: an unexpected answer, shown
// with its text, never as a car without codes.
TEST_F(ObdServices, RepliesThatAreNoAnswerShowTheUnexpectedAnswersTexts)
{
    tables.pids.append(pidEntry(0x02, "0xFFFF0000", PidKind::TroubleCode, 1, 0, ""));
    state->link.EcuBlocks[ObdSettings3].Values[20] |= 0x40; // PID 2 listed
    const QByteArray otherCommand = BuildEcuFrame(0x42, 0x01, CMD_READ_MEM1, QByteArray(1, 0));
    const std::pair<const char*, std::function<void()>> faults[] {
        {"silent", [&] { ecu->faults().silentCommands = {CMD_OBD_REQUEST}; }},
        {"cut to its header", [&] { ecu->faults().shortReply[CMD_OBD_REQUEST] = 5; }},
        {"another command's reply", [&] {
             channel->port().tamper = [=](const QByteArray& request, const QByteArray& reply) {
                 return quint8(request[3]) == CMD_OBD_REQUEST ? otherCommand : reply;
             };
         }},
    };
    for (const auto& [what, fault] : faults) {
        SCOPED_TRACE(what);
        // Both kinds of fault are removed first, so that each case runs with its own fault alone.
        ecu->faults() = {};
        channel->port().tamper = nullptr;
        fault();
        ReadObdDtcs(*state, tables, view, 91);
        EXPECT_EQ(column(0), (QStringList {"T10", "T14"}));
        // The view only ever appends messages, so those of the code reading must go before the
        // clearing is compared.
        view.messages.clear();
        ClearObdDtcs(*state, tables, view);
        EXPECT_EQ(view.messages, (QStringList {"T15", "T18"}));
        // Zeros where the reply ends answer info type 0 by its number: no
        // type is supported, so nothing more is asked.
        channel->commands.clear();
        ReadVehicleInfo(*state, tables, view);
        EXPECT_EQ(column(0), QStringList {"T20"});
        EXPECT_EQ(obdRequests().size(), 1);
        // The vehicle information has just written its own rows into the same grid, so the PID
        // rows have to be built again.
        fillFreezeFrameGrid();
        channel->commands.clear();
        ReadFreezeFrame(*state, tables, view);
        EXPECT_EQ(obdRequests().size(), 1);
        EXPECT_EQ(visibleColumn(2), (QStringList {"T14", "T14"})) << "only PID 2, with the text";
    }
    ecu->faults() = {};
}

// One PID without a reply costs only its own row: 0x0C gets the unexpected answer's text and is
// hidden, while 0x0D after it is still asked. A request that cannot be sent ends the loop instead,
// as a later test shows.
TEST_F(ObdServices, ASilentPidOfTheFreezeFrameIsHiddenAndTheLoopGoesOn)
{
    fillFreezeFrameGrid();
    answerWith(QByteArray::fromHex("020C"), std::nullopt);
    ReadFreezeFrame(*state, tables, view);
    EXPECT_TRUE(obdRequests().contains("020d00000007e8"));
    EXPECT_EQ(visibleColumn(0), (QStringList {"5 ", "13 ", "17 "}));
    EXPECT_EQ(view.scanGrid.text(2, 2), "T14");
}

// The car's kind and the program's protocol code must change together, or the answers would be
// read with the wrong layout. On the K-line the counts are messages of four bytes: 17 VIN
// characters need 5, 16 CALID characters need 4, and the 4 CVN bytes need 1. On CAN each count is
// 1.
TEST_F(ObdServices, VehicleInformationOnBothBuses)
{
    struct Case {
        SimCar::Kind kind;
        int protocol;
    } cases[] {{SimCar::Kind::Can, 6}, {SimCar::Kind::KLine, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocol);
        ecu->car().setKind(c.kind);
        setProtocol(c.protocol);
        ReadVehicleInfo(*state, tables, view);
        EXPECT_EQ(column(0), (QStringList {"T20", "VIN count", "VIN", "CALID count", "CALID", "CVN count", "CVN"}));
        EXPECT_EQ(column(1), (QStringList {"", c.protocol == 6 ? "1" : "5", "TSTVIN0SIM0000001",
                                           c.protocol == 6 ? "1" : "4", "SIMCAL0000000001", "1", "1A2B3C4D"}));
    }
}

TEST_F(ObdServices, VehicleInformationAnswers)
{
    answerWith(QByteArray::fromHex("0900"), QByteArray::fromHex("7F0912"));
    ReadVehicleInfo(*state, tables, view);
    EXPECT_EQ(column(0), QStringList {"T13"});
    EXPECT_EQ(obdRequests().size(), 1);

    // The first bit of the mask stands for type 1, so 0x54 = 0x40 + 0x10 + 0x04 lists types 2, 4
    // and 6. Only those are asked, and requests other than 09 00 still reach the simulated car.
    answerWith(QByteArray::fromHex("0900"), QByteArray::fromHex("490054000000")); // types 2, 4, 6
    ReadVehicleInfo(*state, tables, view);
    EXPECT_EQ(obdRequests().mid(1), (QList<QByteArray> {"0900000007e8", "0902000007e8", "0904000007e8",
                                                        "0906000007e8"}));
    EXPECT_EQ(column(0), (QStringList {"T20", "VIN", "CALID", "CVN"}));
}

TEST_F(ObdServices, ClearingShowsTheOutcomeAndBlinks)
{
    ClearObdDtcs(*state, tables, view);
    EXPECT_EQ(view.messages, (QStringList {"T15", "T19"}));
    // The twenty changes start with the signal colour and must end on the white the view began
    // with, otherwise the message box would stay coloured.
    EXPECT_EQ(view.backChanges.size(), 20);
    EXPECT_EQ(view.backChanges.first(), 0xFF00FFU);
    EXPECT_EQ(view.back, 0xFFFFFFU);
    // Reads from the car again to prove that the codes are really gone there, beyond the message
    // that says so.
    ReadObdDtcs(*state, tables, view, 91);
    EXPECT_EQ(column(0), (QStringList {"T10", " "}));

    // These are, in order, no data, a refusal, and a reply to another service, as service 04 is
    // answered with 44.
    const std::pair<QByteArray, const char*> answers[] {
        {QByteArray::fromHex("00FFFF"), "T16"}, {QByteArray::fromHex("7F0422"), "T17"}, {QByteArray::fromHex("4300"), "T18"}};
    for (const auto& [answer, text] : answers) {
        view.messages.clear();
        answerWith(QByteArray::fromHex("04"), answer);
        ClearObdDtcs(*state, tables, view);
        EXPECT_EQ(view.messages, (QStringList {"T15", text}));
    }
}

// A good answer carries the service number plus 0x40 at byte 5, or the asked number at byte 6.
// Either is enough: 42 0C passes although 0D was asked, and 00 0D passes without the service byte,
// but 41 0C has neither. FF FF in bytes 6 and 7 counts as no data even after a good service byte.
// An asked value of -1 goes with services that have no such number.
TEST(ObdAnswerRules, Classification)
{
    struct Case {
        const char* reply; // from byte 0
        int service;
        int asked;
        ObdAnswer answer;
    } cases[] {
        {"4201000B007FFFFF", 0x03, -1, ObdAnswer::NoData},
        {"4201000B0043FFFF", 0x03, -1, ObdAnswer::NoData},
        {"4201000B007F0312", 0x03, -1, ObdAnswer::Negative},
        {"4201000B00430000", 0x03, -1, ObdAnswer::Good},
        {"4201000B00470000", 0x03, -1, ObdAnswer::Unexpected},
        {"4201000B00470000", 0x07, -1, ObdAnswer::Good},
        {"4201000B00440000", 0x04, -1, ObdAnswer::Good},
        {"4201000B00000D00", 0x02, 0x0D, ObdAnswer::Good},
        {"4201000B00420C00", 0x02, 0x0D, ObdAnswer::Good},
        {"4201000B00410C00", 0x02, 0x0D, ObdAnswer::Unexpected},
        {"4201000B00000200", 0x09, 2, ObdAnswer::Good},
        {"", 0x03, -1, ObdAnswer::Unexpected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // Padding to 8 bytes fills a short or empty reply with zeros, so bytes 5 to 7 exist when
        // they are examined.
        EXPECT_EQ(classifyObdAnswer(padObdReply(QByteArray::fromHex(c.reply), 8), c.service, c.asked), c.answer);
    }
}

// Codes are byte pairs from byte 6 on, and a pair of zeros is still returned here. When the length
// byte is too large, the last byte received is taken as the checksum: in the fourth case that uses
// up 33 and leaves 01 without a partner, while one more byte in the fifth makes 0133 complete.
TEST(ObdAnswerRules, CodePairsEndAtTheLastDataByte)
{
    struct Case {
        const char* reply;
        QList<quint16> codes;
    } cases[] {
        {"42010B0B0043017103000000CC", {0x0171, 0x0300, 0x0000}},
        {"4201060B0043CC", {}},
        {"4201080B00430133CC", {0x0133}},
        {"4201FF0B00430133", {}}, // the length byte claims more than arrived
        {"4201FF0B0043013302", {0x0133}},
        {"42", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(ObdDtcCodes(QByteArray::fromHex(c.reply)), c.codes);
    }
}

// An X stands for any character, and a pattern with more fixed characters wins whatever its place
// in the list, so P0171 passes over P0XXX and P017X. The code inside the text of the P0300 entry
// must not count as a match, and an empty entry matches nothing.
TEST(ObdAnswerRules, DescriptionsLongestPatternFirstOnTheFirstFiveCharacters)
{
    const DtcDescriptions d {"P0XXX Generic powertrain", "P0300 see P0171", "P017X Fuel trim", "P0171 Lean"};
    EXPECT_EQ(FindDtcDescription(d, "P0171"), "P0171 Lean");
    EXPECT_EQ(FindDtcDescription(d, "P0172"), "P017X Fuel trim");
    EXPECT_EQ(FindDtcDescription(d, "P0420"), "P0XXX Generic powertrain");
    EXPECT_EQ(FindDtcDescription(d, "C0100"), "");
    EXPECT_EQ(FindDtcDescription(DtcDescriptions {QString()}, "P0171"), "");
}

TEST(ObdAnswerRules, InformationTypeDecoders)
{
    // The K-line answer has a message number before the mask, which moves the mask from byte 2 to
    // byte 3. Read with the CAN layout, that number 01 becomes the mask and sets none of the bits
    // for types 1 to 6. FC sets exactly those six, so type 7 is not supported.
    const QByteArray can = QByteArray::fromHex("4900FC000000");
    const QByteArray kline = QByteArray::fromHex("490001FC000000");
    for (int i = 1; i <= 6; ++i) {
        EXPECT_TRUE(IsInfoTypeSupported(can, i, 6)) << i;
        EXPECT_TRUE(IsInfoTypeSupported(kline, i, 3)) << i;
        EXPECT_FALSE(IsInfoTypeSupported(kline, i, 6)) << i;
    }
    EXPECT_FALSE(IsInfoTypeSupported(can, 7, 6));
    EXPECT_FALSE(IsInfoTypeSupported(QByteArray(), 1, 6));
    EXPECT_EQ(DecodeCvn(QByteArray::fromHex("4906011A2B3C4D")), "1A2B3C4D");
    // Missing CVN bytes read as zeros, so the text always has eight digits here.
    EXPECT_EQ(DecodeCvn(QByteArray::fromHex("490601")), "00000000");
    EXPECT_EQ(DecodeInfoTypeValue(QByteArray::fromHex("490307"), 6), "7");
    EXPECT_EQ(DecodeInfoTypeValue(QByteArray::fromHex("4908"), 6), "");
    EXPECT_EQ(DecodeVin(QByteArray::fromHex("490201") + "ABC", 6), "ABC");
    EXPECT_EQ(ObdAnswerText(QByteArray::fromHex("4201080B00490201AB")), QByteArray::fromHex("490201"))
        << "the checksum is no character of the answer";
}

} // namespace

namespace {

// Here the simulated car itself produces the bad answers, so they pass through the whole reply
// path and are not swapped at the port. A fault is written as the service, an optional second
// number and the kind. The refused strings lack a part, have a service that is no number, a second
// number that is too long, or an unknown kind.
TEST_F(ObdServices, TheCarsInjectedFaultsReachTheTexts)
{
    struct Case {
        const char* fault;
        int textOfVehicleInfo;
    } cases[] {{"09:00:negative", 13}, {"09:00:nodata", 12}, {"09:00:wrong", 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        ASSERT_TRUE(ecu->car().setFault(c.fault));
        ReadVehicleInfo(*state, tables, view);
        EXPECT_EQ(column(0), QStringList {QStringLiteral("T%1").arg(c.textOfVehicleInfo)});
    }
    ASSERT_TRUE(ecu->car().setFault("04:negative"));
    ClearObdDtcs(*state, tables, view);
    EXPECT_EQ(view.messages.last(), "T17");
    ASSERT_TRUE(ecu->car().setFault("off"));
    for (const char* bad : {"", "09", "zz:negative", "09:100:negative", "09:00:maybe"})
        EXPECT_FALSE(ecu->car().setFault(bad)) << bad;
}

} // namespace

namespace {

using Fault = RecordingLinkChannel::Fault;

// A service's link traffic while one of its requests fails.
class ObdServiceWaysOut : public ObdServices {
protected:
    void SetUp() override
    {
        ObdServices::SetUp();
        // The recorder takes over the existing channel and forwards to it, then becomes the link's
        // channel itself. The link state owns it from here on, and recorder_ is only a plain
        // pointer kept for the tests.
        auto recorder = std::make_unique<RecordingLinkChannel>(std::move(state->link.server.channel));
        recorder_ = recorder.get();
        state->link.server.channel = std::move(recorder);
    }
    void TearDown() override
    {
        recorder_->fault = nullptr;
        ObdServices::TearDown();
    }

    // Mode 1 on the server and in the program, nothing failing yet.
    void startClean()
    {
        // The fault goes first, or the mode command below could meet it. The session flags may
        // still be set from the failure before, and that failure may also have left the server in
        // mode 2.
        recorder_->fault = nullptr;
        state->session.ExitRequested = 0;
        state->session.LinkLost = 0;
        state->session.LinkTimedOut = 0;
        state->session.ConnectRequested = 0;
        ASSERT_EQ(SendLinkCommand(*state, LINK_SET_MODE, linkSetModeText(1), state->link.PipeTimeout), 0);
        ASSERT_EQ(state->link.server.LinkMode, 1);
        // Emptied last, so that the mode command sent here is not counted among the service's own.
        recorder_->requests.clear();
    }
    // The `nth` (from 1) request with this link command meets the fault.
    void failNth(int command, int nth, Fault fault)
    {
        // The hook cannot change a value it has copied, so the count lives behind a shared
        // pointer. Only requests with the wanted command advance it, as the command is compared
        // first.
        auto seen = std::make_shared<int>(0);
        recorder_->fault = [=](const LinkRequest& r) {
            return r.command == command && ++*seen == nth ? fault : Fault::None;
        };
    }
    QList<QByteArray> linkSettings() const
    {
        QList<QByteArray> out;
        for (const LinkRequest& r : recorder_->requests) {
            if (r.command == LINK_SET_MODE)
                out << "mode " + r.text.toHex();
            else if (r.command == LINK_SET_REPLY_TIMEOUT)
                out << "time-out " + r.text.toHex();
        }
        return out;
    }

    RecordingLinkChannel* recorder_ = nullptr;
};

// The fault strikes the frame for PID 0x0C. PID 5 before it keeps its value, 0x0D after it is
// never asked, and the saved mode is still sent last.
TEST_F(ObdServiceWaysOut, AFailedRequestFrameEndsTheFreezeFrameLoopAndGivesTheModeBack)
{
    ASSERT_NO_FATAL_FAILURE(startClean());
    recorder_->fault = [](const LinkRequest& r) {
        return r.command == LINK_SEND_FRAME && r.text.mid(4).startsWith(QByteArray::fromHex("020C")) ? Fault::WriteFails
                                                                                                     : Fault::None;
    };
    fillFreezeFrameGrid();
    ReadFreezeFrame(*state, tables, view);
    EXPECT_FALSE(obdRequests().contains("020d00000007e8"));
    EXPECT_EQ(visibleColumn(2).value(0), "90 C") << "what was read before the failure";
    EXPECT_EQ(linkSettings().last(), "mode " + linkSetModeText(1).toHex());
}

// A refused request and an unanswered one end differently. After a refusal the service still sends
// the normal time-out and the saved mode, even when that time-out is what was refused; after an
// unanswered request it sends no further settings. If mode 2 itself is refused there is nothing to
// undo. The lists are compared whole, so a service with several requests to the car must set its
// time-outs only once around all of them.
TEST_F(ObdServiceWaysOut, EveryWayOutAfterModeTwoSendsTheNormalTimeOutAndThenTheSavedMode)
{
    const QByteArray longTimeOut = "time-out " + linkReplyTimeoutText(1000).toHex();
    const QByteArray normalTimeOut = "time-out " + linkReplyTimeoutText(100).toHex();
    const QByteArray modeTwo = "mode " + linkSetModeText(2).toHex();
    const QByteArray savedMode = "mode " + linkSetModeText(1).toHex();
    struct Case {
        const char* what;
        int command;
        int nth;
        Fault fault;
        QList<QByteArray> settings; // mode and time-out commands, in order
        // The recorder counts requests that fail as well, so this is true even when the first
        // frame to the car is refused.
        bool asksTheCar;
    } cases[] {
        {"mode refused", LINK_SET_MODE, 1, Fault::WriteFails, {modeTwo}, false},
        {"long time-out refused", LINK_SET_REPLY_TIMEOUT, 1, Fault::WriteFails,
         {modeTwo, longTimeOut, normalTimeOut, savedMode}, false},
        {"long time-out unanswered", LINK_SET_REPLY_TIMEOUT, 1, Fault::Unanswered, {modeTwo, longTimeOut}, false},
        {"request to the car refused", LINK_SEND_FRAME, 1, Fault::WriteFails,
         {modeTwo, longTimeOut, normalTimeOut, savedMode}, true},
        {"request to the car unanswered", LINK_SEND_FRAME, 1, Fault::Unanswered, {modeTwo, longTimeOut}, true},
        {"closing time-out refused", LINK_SET_REPLY_TIMEOUT, 2, Fault::WriteFails,
         {modeTwo, longTimeOut, normalTimeOut, savedMode}, true},
        {"closing time-out unanswered", LINK_SET_REPLY_TIMEOUT, 2, Fault::Unanswered,
         {modeTwo, longTimeOut, normalTimeOut}, true},
    };
    const std::pair<const char*, std::function<void()>> services[] {
        {"freeze frame", [&] { fillFreezeFrameGrid(); ReadFreezeFrame(*state, tables, view); }},
        {"stored codes", [&] { ReadObdDtcs(*state, tables, view, 91); }},
        {"pending codes", [&] { ReadObdDtcs(*state, tables, view, 95); }},
        {"clearing", [&] { ClearObdDtcs(*state, tables, view); }},
        {"vehicle information", [&] { ReadVehicleInfo(*state, tables, view); }},
    };
    for (const auto& [service, run] : services) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(service) + ": " + c.what);
            // The helper's own assertion only leaves the helper, so this wrapper is needed to stop
            // the test when the starting state could not be reached.
            ASSERT_NO_FATAL_FAILURE(startClean());
            failNth(c.command, c.nth, c.fault);
            run();
            EXPECT_EQ(linkSettings(), c.settings);
            EXPECT_EQ(recorder_->commands(LINK_SEND_FRAME) > 0, c.asksTheCar);
        }
    }
}

} // namespace
