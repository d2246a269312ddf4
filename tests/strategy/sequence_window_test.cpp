/*
 * Checks how the injection sequence is shown, reset, set by hand and acquired, using program
 * state, a small dictionary and caption stubs in place of real forms. The channel map sits in
 * ExtendedSettings from slot 6, the mode in slot 77 and the acquired order from slot 78. Displayed
 * numbers are one higher than the stored ones. Actions check the state first and then either show
 * a prompt, post a request, or do both. Table tests call SetUp again for each case, and clear the
 * pending request and recorded prompts themselves.
 */
#include "pages/strategy/sequence_window.h"

#include "editions/edition.h"
#include "link/ecu_block.h"
#include "forms/frm_vepcommutazione_ops.h"
#include "forms/frm_seqinj_ops.h"
#include "forms/frm_vepgestione_ops.h"
#include "forms/shell_data.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "support/test_program.h"
#include "support/blank_blocks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace EcuBlockIndex;

// Index of the dictionary line that holds the section marker. Texts are looked up by their
// distance from it, and 40 leaves ordinary lines on both sides.
constexpr int Marker = 40;

// The option captions carry their index, so a text such as High/H3 shows which option the code
// picked.
class StrategyCaptions final : public FRM_VEPGestioneOps {
public:
    QString FrmAltiRPMCaption() const override { return QStringLiteral("High"); }
    QString FrmBassiRPMCaption() const override { return QStringLiteral("Low"); }
    QString optionHighCaption(int index) const override { return QStringLiteral("H%1").arg(index); }
    QString optionLowCaption(int index) const override { return QStringLiteral("L%1").arg(index); }
};

// Gives the acquisition note short, fixed labels. The first item of the cylinder list is also what
// the note prints after its cylinder caption.
class ChangeoverCaptions final : public FRM_VEPCommutazioneOps {
public:
    QString lblNumCilindriCaption() const override { return QStringLiteral("Cylinders"); }
    QString CmbNumCilindriFirstItem() const override { return QStringLiteral("1"); }
    QString LblSwtchTempCaption() const override { return QStringLiteral("Changeover temperature"); }
    QString LblEmergenzaCaption() const override { return QStringLiteral("Emergency"); }
};

class SequenceWindow : public ::testing::Test, protected TestProgram {
protected:
    // Must be safe to run repeatedly within one test, since the table tests use it to undo the
    // previous case. It does not touch the access level, the pending request or the prompts.
    void SetUp() override
    {
        state.link.EcuBlocks.clear();
        state.link.EcuBlocks = sizedBlocks(100);
        state.map.MapDescriptor = QByteArray(16, '\0');
        writeDictionary();
        state.forms.FRM_VEPGestione = &strategy;
        state.forms.FRM_VEPCommutazione = &changeover;
        gas(1) = 4;
        // Starts from the identity map, channel i on output i, with all eight injectors in use.
        // Injector states run downwards from slot 16, so injector 3 is slot 14.
        for (int i = 0; i < 8; ++i) {
            ext(6 + i) = i;
            gas(16 - i) = 1;
        }
        // Together with the blank settings these two values meet the engine conditions. Without
        // them both reset and acquisition would be refused.
        live(37) = 1;
        live(32) = 850;
    }
    void writeDictionary()
    {
        QFile file(dir.filePath(QStringLiteral("dict.txt")));
        // A failed ASSERT here leaves only this helper; the calling test goes on without a loaded
        // dictionary. Opening for writing truncates, so repeated calls do not append.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("###\r\n#English&1&EN\r\n");
        for (int k = 0; k < 80; ++k)
            file.write(k == Marker ? QByteArray("[FrmSeqInj]\r\n") : "E" + QByteArray::number(k) + "\r\n");
        file.close();
        QFile current(dir.filePath(QStringLiteral("lang.txt")));
        ASSERT_TRUE(current.open(QIODevice::WriteOnly));
        current.write("0\r\n");
        current.close();
        ClsLingue& d = state.language.LanguageDictionary;
        // Both paths have to be set before LoadDizionario, and both files are closed by then so
        // that their content is on disk.
        d.setPathDizionario(file.fileName());
        d.setPathAttualeLingua(current.fileName());
        d.LoadDizionario();
    }
    // entry(2) is E42, the second line after the marker.
    static QString entry(int k) { return QStringLiteral("E%1").arg(Marker + k); }
    qint32& gas(int i) { return state.link.EcuBlocks[GasParameters].Values[i]; }
    qint32& ext(int i) { return state.link.EcuBlocks[ExtendedSettings].Values[i]; }
    qint32& live(int i) { return state.link.EcuBlocks[LiveData].Values[i]; }
    qint32& settings(int i) { return state.link.EcuBlocks[Settings].Values[i]; }
    QString lastMessage() const { return prompts.shown.isEmpty() ? QString() : prompts.shown.last().text; }

    QTemporaryDir dir;
    StrategyCaptions strategy;
    ChangeoverCaptions changeover;
};

TEST_F(SequenceWindow, ASwappedMapShowsItsChannelsOutputsAndTheAcquiredOrder)
{
    // Channels 2 and 3 trade outputs, so the stored map 0, 1, 3, 2 is shown as 1-2-4-3. The
    // acquired order 0, 2, 3, 1 is separate data and is shown as 1-3-4-2.
    ext(8) = 3;
    ext(9) = 2;
    for (int i : {0, 1, 2, 3})
        ext(78 + i) = QList<int> {0, 2, 3, 1}[i];
    const SequenceView v = sequenceView(state);
    EXPECT_EQ(v.items, (QStringList {"1", "2", "3", "4"}));
    EXPECT_TRUE(v.channels[3].visible);
    EXPECT_FALSE(v.channels[4].visible);
    // The selection is an index into the item list: 3 picks the item "4".
    EXPECT_EQ(v.channels[2].selected, 3);
    EXPECT_TRUE(v.outputs.endsWith(QStringLiteral("-1-2-3-4-\r\nOUT: -1-2-4-3-"))) << v.outputs.toStdString();
    EXPECT_EQ(v.sequence, entry(2) + " " + entry(7) + "\r\n-1-3-4-2-");
    EXPECT_TRUE(v.advanced);
    EXPECT_TRUE(state.forms.FrmSeqInj->SonoAnticipato(state));
}

TEST_F(SequenceWindow, OutputsBeyondTheListAndModesOfTheirOwn)
{
    // With four cylinders the list holds outputs 0 to 3, so both 6 and -1 fall outside. They get
    // the same placeholder text and no selection, and two placeholders count as a duplicate.
    ext(7) = 6;
    ext(9) = -1;
    SequenceView v = sequenceView(state);
    EXPECT_EQ(v.channels[1].text, BeyondListText);
    EXPECT_EQ(v.channels[1].selected, -1);
    EXPECT_EQ(v.channels[3].text, BeyondListText);
    EXPECT_TRUE(channelsDuplicated({v.channels[1].text, v.channels[0].text, v.channels[3].text}));
    EXPECT_FALSE(channelsDuplicated({"1", "2", "3"}));

    // The map is now 0, 2, 1, 3 and no longer the identity. Modes 1 and 2 still report advanced as
    // false; in the first test, at mode 0, a swapped map reports true.
    ext(7) = 2;
    ext(8) = 1;
    ext(9) = 3;
    for (auto [mode, text] : {std::pair {1, 5}, std::pair {2, 6}}) {
        ext(77) = mode;
        v = sequenceView(state);
        EXPECT_TRUE(v.sequence.startsWith(entry(2) + " " + entry(text) + "\r\n"));
        EXPECT_FALSE(v.advanced);
    }
    // No cylinder: nothing is listed and the map counts as the identity.
    ext(77) = 0;
    gas(1) = 0;
    // The swapped map is still stored here. With no cylinder there is no channel to compare, so it
    // does not count as advanced.
    v = sequenceView(state);
    EXPECT_TRUE(v.items.isEmpty());
    EXPECT_FALSE(v.advanced);
    EXPECT_EQ(v.outputs, QStringLiteral(" CH: -\r\nOUT: -"));
}

TEST_F(SequenceWindow, ArbitraryCylinderCountsStayWithinTheEightChannels)
{
    for (qint32 n : {-5, 9, 2147483647}) {
        gas(1) = n;
        // The largest 32-bit output must be recognised as outside the list before one is added for
        // display, or the addition would overflow.
        ext(6) = 2147483647;
        const SequenceView v = sequenceView(state);
        EXPECT_LE(v.items.size(), 8);
        EXPECT_EQ(v.channels[0].text, BeyondListText);
    }
}

TEST_F(SequenceWindow, TheStrategyNoteFollowsByte15BelowFullAccess)
{
    struct Case {
        quint8 byte;
        qint32 level;
        // Empty braces here mean no note at all, which differs from a note with an empty text.
        std::optional<QString> note;
    } cases[] {
        {0x82, AccessLevelAdvanced, "High/H3"}, {0x80, AccessLevelAdvanced, "High/H2"},
        {0x40, AccessLevelStandard, "High/H1"}, {0x11, AccessLevelAdvanced, "Low/L3"},
        {0x10, AccessLevelAdvanced, "Low/L1"},  {0x20, AccessLevelAdvanced, "Low/L2"},
        {0x04, AccessLevelAdvanced, {}},        {0x82, AccessLevelFull, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byte);
        // 0x82 contains 0x80 and 0x11 contains 0x10, so the longer codes have to be told apart
        // first: 0x82 is option 3 and 0x80 option 2. 0x04 belongs to neither group and gives no
        // note.
        const auto note = strategyNote(c.byte, c.level, strategy);
        ASSERT_EQ(note.has_value(), c.note.has_value());
        if (note) {
            EXPECT_EQ(note->frame + "/" + note->option, *c.note);
        }
    }
}

TEST_F(SequenceWindow, TheEngineConditionsRefuseTheResetAndTheAcquisition)
{
    struct Case {
        const char* name;
        // The changes are stored as functions because they must run after SetUp has rebuilt the
        // blocks. Values written while the table is built would be lost.
        std::function<void()> change;
        bool ready;
    } cases[] {
        {"200 rpm", [&] { live(32) = 200; }, true},
        {"199 rpm", [&] { live(32) = 199; }, false},
        {"status flag off", [&] { live(37) = 2; }, false},
        {"switch at gas", [&] { settings(0) = 3; }, false},
        {"on gas", [&] { settings(1) = 1; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        state.link.PendingRequest = 0;
        prompts.shown.clear();
        c.change();
        EXPECT_EQ(sequenceEngineReady(state), c.ready);
        EXPECT_EQ(ResetSequence(state, state.link.Connected), c.ready);
        // An accepted reset leaves a request pending, which would make the acquisition fail for a
        // reason other than the engine conditions.
        state.link.PendingRequest = 0;
        EXPECT_EQ(AcquireSequence(state, state.link.Connected), c.ready);
        if (!c.ready) {
            // One prompt from each of the two refused calls.
            EXPECT_EQ(prompts.shown.size(), 2);
            EXPECT_EQ(lastMessage(), entry(4));
            EXPECT_EQ(prompts.shown.last().icon, UserPrompts::Icon::None);
            EXPECT_EQ(prompts.shown.last().title, state.edition.windowTitle);
        }
    }
}

TEST_F(SequenceWindow, TheResetPostsTheIdentityForEveryChannel)
{
    // Three cylinders, yet all eight channels are written: the reset covers slots 6 to 13 whatever
    // the count.
    gas(1) = 3;
    ASSERT_TRUE(ResetSequence(state, state.link.Connected));
    EXPECT_EQ(state.link.PendingRequest, 54);
    QList<ParamPatch> expected;
    for (int k = 0; k < 8; ++k)
        expected.append({k, 6 + k, 0});
    EXPECT_EQ(state.requests.Block15Patches, expected);
    // Nothing while a request is pending.
    state.requests.Block15Patches.clear();
    // A pending request refuses all three actions silently. No prompt appears, unlike a refusal by
    // the engine conditions.
    EXPECT_FALSE(ResetSequence(state, state.link.Connected));
    EXPECT_FALSE(AcquireSequence(state, state.link.Connected));
    EXPECT_FALSE(SetSequenceChannel(state, 1, 2, {}, state.link.Connected));
    EXPECT_TRUE(state.requests.Block15Patches.isEmpty());
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(SequenceWindow, AHandSettingWarnsOfADuplicateAndWritesAnyway)
{
    // Channel 2 gets output index 1, which lands in slot 8 as the patch 1, 8, 0. The texts passed
    // in are what the duplicate check looks at, here 2 twice.
    ASSERT_TRUE(SetSequenceChannel(state, 2, 1, {"1", "2", "2", "4"}, state.link.Connected));
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(lastMessage(), entry(18) + "\r\n\r\n" + entry(19));
    EXPECT_EQ(state.requests.Block15Patches, (QList<ParamPatch> {{1, 8, 0}}));
    EXPECT_EQ(state.link.PendingRequest, 54);
}

TEST_F(SequenceWindow, TheAcquisitionChecksTheInjectorsTheStrategyThenNotes)
{
    struct Case {
        const char* name;
        std::function<void()> change;
        // An empty message stands for no prompt. Message and posting are independent: entry 12 and
        // entry 13 refuse, while entry 16 only informs and the request still goes out.
        QString message;
        bool posted;
    } cases[] {
        {"injector 3 in state 4", [&] { gas(14) = 4; }, entry(12), false},
        {"injector 4 in state 0", [&] { gas(13) = 0; }, entry(12), false},
        {"injector 5 unused", [&] { gas(12) = 0; }, {}, true},
        {"no cylinder", [&] { gas(1) = 0; }, entry(12), false},
        {"high-rpm strategy", [&] { state.map.MapDescriptor[15] = char(0x82); }, entry(13) + "\r\n\r\n- High: H3", false},
        {"strategy at full access",
         [&] {
             state.map.MapDescriptor[15] = char(0x82);
             state.shell.AccessLevel = AccessLevelFull;
         },
         {}, true},
        {"changeover temperature", [&] { gas(41) = 5; }, entry(16) + "\r\n\r\nChangeover temperature: 0\r\n", true},
        {"all three notes",
         [&] {
             gas(33) = 2;
             gas(41) = 1;
             gas(5) = 1;
         },
         entry(16) + "\r\n\r\nCylinders: 1\r\nChangeover temperature: 0\r\nEmergency: 0\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        state.shell.AccessLevel = AccessLevelStandard;
        state.link.PendingRequest = 0;
        prompts.shown.clear();
        c.change();
        // Injectors are checked only up to the cylinder count: a zero for injector 5 passes with
        // four cylinders, a zero for injector 4 does not. The strategy refuses below full access
        // only. In the notes, the figure is not the stored one: a stored 5 in slot 41 reads as 0.
        EXPECT_EQ(AcquireSequence(state, state.link.Connected), c.posted);
        EXPECT_EQ(state.link.PendingRequest, c.posted ? 56 : 0);
        EXPECT_EQ(prompts.shown.size(), c.message.isEmpty() ? 0 : 1);
        EXPECT_EQ(lastMessage(), c.message);
    }
}

TEST_F(SequenceWindow, TheWindowShowsOnlyTheLeftColumnBelowAdvancedAccess)
{
    // The left column alone needs 3960 + 30 = 3990. With the second column the width is 3960 +
    // 2175 + 180 = 6315.
    EXPECT_EQ(sequenceWindowWidth(AccessLevelStandard, 3960, 2175), 3990);
    EXPECT_EQ(sequenceWindowWidth(AccessLevelAdvanced, 3960, 2175), 6315);
    EXPECT_EQ(sequenceWindowWidth(AccessLevelFull, 3960, 2175), 6315);
}

TEST_F(SequenceWindow, WithoutTheMarkerTheTextsAreEmpty)
{
    // A fresh dictionary replaces the one loaded by SetUp. Missing texts come back empty, so only
    // the joining space remains, and the zeroed order shows as four ones.
    state.language.LanguageDictionary = ClsLingue {};
    EXPECT_EQ(sequenceText(state, SequenceEntry::ModeOther), QString());
    EXPECT_EQ(sequenceView(state).sequence, QStringLiteral(" \r\n-1-1-1-1-"));
}

} // namespace
