/*
 * Covers sending an edited production value to the ECU, the rules of the edit boxes, the key that
 * toggles a hidden panel, and the ECU information text. A send reads the text as a number, checks
 * it against its field, builds a frame with the whole block and marks a request as pending; the
 * table keeps its old value. The information tests fill a small dictionary and the production
 * block, then compare the finished text.
 */
#include "lang/cls_lingue.h"
#include "link/ecu_frame.h"
#include "pages/settings/ecu_information.h"
#include "pages/settings/production_data.h"
#include "settings_test_support.h"
#include "forms/frm_update_ops.h"
#include "forms/forms.h"

namespace {

class RecordingBanner final : public FrmUpdateOps {
public:
    void StartTimer1() override { ++starts; }
    int starts = 0;
};

}

class ProductionDataTest : public SettingsTest {
protected:
    ProductionDataTest()
    {
        EcuBlock& block = state.link.EcuBlocks[EcuBlockIndex::ProductionData];
        resizeBlockFields(block, 8);
        for (int i = 0; i < 8; ++i) {
            block.FieldTypes[i] = "UW";
            // Each field is a 16-bit word, so positions advance by two bytes: 6, 8 and so on up to
            // 20.
            block.FieldPositions[i] = 6 + 2 * i;
            block.FieldScales[i] = 1;
            block.Values[i] = 100 + i;
        }
        state.forms.FrmUpdate = &banner;
    }

    ProductionSend send(int index, const QString& text)
    {
        return SendProductionValue(state.link, *state.forms.FrmUpdate, frame, index, text, QStringLiteral("."),
                                   state.link.Connected);
    }

    RecordingBanner banner;
    // Kept between calls to send, so a test can tell whether a later send has touched the pending
    // frame.
    QByteArray frame;
};

TEST_F(ProductionDataTest, EnterBuildsTheWholeBlockWithTheOneValueChangedAndPostsRequest19)
{
    ASSERT_EQ(send(2, "4660"), ProductionSend::Sent);
    QByteArray data;
    for (int i = 0; i < 8; ++i) {
        // The text "4660" is 0x1234 and goes out low byte first, as 34 12. The untouched fields
        // keep their values: field 0 is 100, sent as 64 00.
        const int v = i == 2 ? 0x1234 : 100 + i;
        data += char(v & 0xFF);
        data += char(v >> 8);
    }
    EXPECT_EQ(frame, BuildEcuFrame(0x41, 0x02, 0x2C, data));
    EXPECT_EQ(frame.left(4), QByteArray::fromHex("4102132C"));
    EXPECT_EQ(state.link.PendingRequest, 19);
    EXPECT_EQ(banner.starts, 1);
    // The table itself waits for the ECU's read-back.
    EXPECT_EQ(value(EcuBlockIndex::ProductionData, 2), 102);
}

// The second edit is turned away before it changes anything: the frame, the request number and the
// count of banner starts all stay as the first send left them.
TEST_F(ProductionDataTest, AnEditWhileARequestIsPendingKeepsThePendingFrame)
{
    ASSERT_EQ(send(0, "7"), ProductionSend::Sent);
    const QByteArray pending = frame;
    EXPECT_EQ(send(1, "8"), ProductionSend::Busy);
    EXPECT_EQ(frame, pending);
    EXPECT_EQ(state.link.PendingRequest, 19);
    EXPECT_EQ(banner.starts, 1);
}

TEST_F(ProductionDataTest, ValuesThatDoNotFitTheirFieldAreRefusedNotCut)
{
    // 65536 is one more than an unsigned 16-bit field holds and -1 is below its range. "1e10" is a
    // valid number but exceeds 32 bits.
    for (const char* text : {"65536", "-1", "99999999999", "abc", "", "1e10"})
        EXPECT_EQ(send(3, text), ProductionSend::Invalid) << text;
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_TRUE(frame.isEmpty());
    // Succeeds only because the refused values left no request pending; otherwise the answer would
    // be Busy.
    EXPECT_EQ(send(3, "65535"), ProductionSend::Sent);
}

TEST(ProductionFields, TypeRangesAfterTheScale)
{
    // The value is divided by the scale before the range check: for UB with scale 10, 2550 becomes
    // 255 and fits, while 2560 becomes 256 and does not. An unknown type refuses even 0.
    const struct {
        const char* type;
        qint32 scale;
        qint32 value;
        bool fits;
    } cases[] {
        {"UB", 1, 255, true},    {"UB", 1, 256, false},     {"UB", 10, 2550, true}, {"UB", 10, 2560, false},
        {"SB", 1, -128, true},   {"SB", 1, -129, false},    {"UW", 1, 0, true},     {"UW", 1, -1, false},
        {"SW", 1, -32768, true}, {"SW", 1, 32768, false},   {"SL", 1, -2147483647 - 1, true},
        {"XX", 1, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fitsField(c.type, c.scale, c.value), c.fits) << c.type << " " << c.value;
}

TEST(ProductionFields, NumbersAsTheBoxesReadThem)
{
    // Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Only the given separator
    // counts: "2.5" is no number when the separator is a comma. 2147483648 is one above the
    // largest qint32.
    const struct {
        const char* text;
        const char* separator;
        std::optional<qint32> value;
    } cases[] {
        {"12", ".", 12},       {"-5", ".", -5},           {" 7 ", ".", 7},        {"2.5", ".", 2},
        {"3.5", ".", 4},       {"2,5", ",", 2},           {"2.5", ",", std::nullopt}, {"1e3", ".", 1000},
        {"x1", ".", std::nullopt}, {"-", ".", std::nullopt}, {"", ".", std::nullopt},
        {"2147483648", ".", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(productionValueFromText(c.text, c.separator), c.value) << c.text;
}

TEST(ProductionBoxes, BadKeysAreUndoneAndUnsentEditsComeBack)
{
    // keyDown remembers the text before a key takes effect, and keyUp returns the text the box
    // should hold: the new text if it reads as a number, otherwise the remembered one.
    ProductionBoxEditor editor;
    editor.gotFocus("12");
    editor.keyDown("12");
    EXPECT_EQ(editor.keyUp("12a"), "12"); // a letter
    editor.keyDown("1");
    EXPECT_EQ(editor.keyUp(""), "1");     // the last digit deleted
    editor.keyDown("1");
    EXPECT_EQ(editor.keyUp("-1"), "-1");  // a minus in front still reads as a number
    // Nothing was sent, so the text from gotFocus comes back, not the last accepted "-1".
    EXPECT_EQ(editor.lostFocus(), "12");

    editor.gotFocus("12");
    editor.keyDown("12");
    EXPECT_EQ(editor.keyUp("123"), "123");
    editor.keyDown("123"); // Enter
    // Once the value is sent there is nothing to restore, so lostFocus returns no text and the box
    // keeps "123".
    editor.sent();
    EXPECT_FALSE(editor.lostFocus());
}

TEST(HiddenPanel, CtrlShiftAltXTogglesAndAnyOtherKeyCloses)
{
    qint32 toggle = 0;
    EXPECT_TRUE(toggleHiddenPanel(toggle, KeyCodeX));
    EXPECT_EQ(toggle, 1);
    EXPECT_FALSE(toggleHiddenPanel(toggle, KeyCodeX));
    EXPECT_TRUE(toggleHiddenPanel(toggle, KeyCodeX));
    // Key 65 closes the panel and also sets the toggle back to 0, so the next X would open it
    // again. The modifier keys are not passed in, so this function cannot check them.
    EXPECT_FALSE(toggleHiddenPanel(toggle, 65));
    EXPECT_EQ(toggle, 0);
}

class EcuInformationTest : public SettingsTest {
protected:
    void SetUp() override
    {
        // Row order matters: after the "[ABOUT]" marker come the title and then the labels in the
        // order the text uses them. The "~" rows do not appear in the result. A second entry in a
        // row is the text for language 1.
        loadDictionary({{"{program}"},
                        {"[ABOUT]"},
                        {"ECU information", "Steuergeräteinformation"},
                        {"~"},
                        {"Serial: ", "Serie: "},
                        {"Date: "},
                        {"~"},
                        {"Client: "},
                        {"SL: "},
                        {"Cyl: "},
                        {"Hw: "},
                        {"Program:"},
                        {"ECU: "},
                        {"File: "}});
        for (int i = 0; i < 8; ++i)
            value(EcuBlockIndex::ProductionData, i) = i + 1;
    }

    // The first six bytes are read as hex digits: 05 02 09 03 20 23 becomes "05.02 - 09/03/2023".
    // The image identifier "short" is too short to hold them and gives zeros in the "File" line.
    EcuInformation info(const QByteArray& ecuId = QByteArray::fromHex("050209032023") + "------",
                        const QByteArray& imageId = "short")
    {
        return buildEcuInformation(state.link.EcuBlocks, state.language.LanguageDictionary, ecuId, imageId,
                                   edition.versionText);
    }
};

TEST_F(EcuInformationTest, TheInformationTextHasItsSixLines)
{
    value(EcuBlockIndex::ProductionData, 7) = 21;
    const EcuInformation result = info();
    EXPECT_EQ(result.title, "ECU information");
    EXPECT_EQ(result.text, "Serial: 1, 2 - Date: 3/4 - Client: 5 -  SL: 6\r\n"
                           "Cyl: 7 - Hw: 21 [#]\r\n"
                           "___________________\r\n"
                           "Program: 6.05.02 - 09/03/2023\r\n"
                           "ECU: 05.02 - 09/03/2023\r\n"
                           "File: 00.00 - 00/00/0000\r\n");
    EXPECT_EQ(result.productionValues[6], "7");
}

TEST_F(EcuInformationTest, TheMarkFollowsTheLowFourBitsOfTheHardwareConfiguration)
{
    // 21 is 16 + 5 and 37 is 32 + 5, so all three have 5 in the low four bits. The values below
    // have 4, 6 and 0 there.
    for (const qint32 v : {5, 21, 37})
        EXPECT_EQ(productionMark(v), " [#]") << v;
    for (const qint32 v : {4, 6, 16})
        EXPECT_EQ(productionMark(v), " [ ]") << v;
}

TEST_F(EcuInformationTest, UnsetSettingsValuesAreClearedInTheTable)
{
    value(EcuBlockIndex::Settings, 3) = 65535;
    value(EcuBlockIndex::Settings, 4) = 65534;
    // Building the text also writes to the settings block, so info() is called here for that
    // effect alone. Only 65535 counts as unset; 65534 stays.
    info();
    EXPECT_EQ(value(EcuBlockIndex::Settings, 3), 0);
    EXPECT_EQ(value(EcuBlockIndex::Settings, 4), 65534);
}

TEST_F(EcuInformationTest, TheTextsComeFromTheCurrentLanguage)
{
    state.language.LanguageDictionary.setIdLingua(1);
    const EcuInformation result = info();
    EXPECT_EQ(result.title, QString::fromUtf8("Steuergeräteinformation"));
    EXPECT_TRUE(result.text.startsWith("Serie: 1, 2"));
}

// Labels and title vanish when the marker is not found, but the separators between the numbers are
// still written, which gives "1, 2 - 3/4".
TEST_F(EcuInformationTest, WithoutTheMarkerOnlyTheNumbersRemain)
{
    loadDictionary({{"{program}"}, {"nothing"}});
    const EcuInformation result = info();
    EXPECT_TRUE(result.title.isEmpty());
    EXPECT_TRUE(result.text.startsWith("1, 2 - 3/4"));
}
