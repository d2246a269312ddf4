#include "obd_fixture.h"

#include "session/session_fakes.h"

#include "link/block_codec.h"
#include "link/link_client.h"
#include "pages/obd/obd_info_errors.h"
#include "pages/obd/obd_initialisation.h"
#include "session/session_tick.h"
#include "support/stand_in.h"
#include "forms/forms.h"
#include "support/posted_request.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace simblk;

// The staged stand-in with short link windows and built-in start values,
// and a program state that connects to it through the session tick and runs
// requests through the request executor.
class ObdWithStandIn : public StandInTest {
protected:
    void start(const QByteArray& settings)
    {
        // The settings are appended below the [ecu] heading, so a line such as "car = none" is
        // read as part of that section. A fatal failure inside startStandIn would otherwise end
        // just that helper and let the test run on.
        ASSERT_NO_FATAL_FAILURE(startStandIn({.settings = "[ecu]\nstart_image = none\n" + settings, .linkWindowUs = 300'000}));
        state->forms.MDIFrm = &mainWindow;
        state->forms.FRM_VEPPortSearch = &banner;
        state->forms.FrmInitObd = &dialog;
        // The dialog gets the address of the search's cancel flag, so it can act on the same flag
        // the search uses.
        dialog.cancel = &state->obd.ObdSearchCancel;
        loadLanguage();
        QByteArray raw;
        ASSERT_EQ(SendLinkCommand(*state, LINK_OPEN_PORT, QByteArray(1, '\0'), state->link.PipeTimeout, raw), 0);
    }

    void connect()
    {
        state->session.ConnectRequested = 1;
        // One tick has to carry the session all the way to Online, or the test stops here.
        Timer1_Timer(*state);
        ASSERT_EQ(state->session.SessionState, SessionStates::Online);
    }

    // The block's values as the stand-in holds them now.
    QList<qint32> ecuBlock(int block)
    {
        QByteArray raw;
        EXPECT_EQ(SendLinkCommand(*state, LINK_SEND_FRAME, HexToBytes(state->link.EcuBlocks[block].RequestFrame),
                                  state->link.PipeTimeout, raw),
                  0);
        // Decoding goes into a copy, so looking at the ECU does not refresh the program's own
        // block and hide a missing update. The payload is taken straight after the send, before
        // another command can replace it.
        EcuBlock decoded = state->link.EcuBlocks[block];
        decodeBlockReplyQuietly(state->link.server.LinkReplyPayload, decoded, state->link, 0.0f);
        return decoded.Values;
    }
    void writeEcuBlock(int block, quint8 command, const std::function<void(QList<qint32>&)>& change)
    {
        // A write sends the whole block. The current ECU values are fetched first and changed in
        // place, so that parameters the caller does not touch go back as they were.
        EcuBlock image = state->link.EcuBlocks[block];
        image.Values = ecuBlock(block);
        change(image.Values);
        QByteArray raw;
        ASSERT_EQ(SendLinkCommand(*state, LINK_SEND_FRAME, buildEcuRequest(command, EncodeBlockValues(image)),
                                  state->link.PipeTimeout, raw),
                  0);
    }

    // Runs the pending request and the one it leaves.
    void runRequestAndFollowUp(qint32 code)
    {
        postAsAPage(state->link, code);
        Timer1_Timer(*state);
        // The follow-up has to be saved between the ticks, because the second one runs it and
        // empties the mailbox.
        followUp = state->link.PendingRequest;
        Timer1_Timer(*state);
    }

    void loadLanguage()
    {
        QByteArray text = "###\r\n#English&1&EN\r\n";
        // Each entry's text is its own number, so a title of "E30" shows directly that entry 30
        // was used.
        for (int k = 0; k <= 400; ++k)
            text += "E" + QByteArray::number(k) + "\r\n";
        const QString diz = QDir(standIn.root()).filePath(QStringLiteral("dmx.diz"));
        const QString con = QDir(standIn.root()).filePath(QStringLiteral("dmx.con"));
        for (const auto& [path, content] : {std::pair {diz, text}, std::pair {con, QByteArray("0\r\n")}}) {
            // The file object ends with each pass of the loop, which closes the file. Both are
            // complete on disk before the dictionary is loaded.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        ClsLingue& d = state->language.LanguageDictionary;
        d.setPathDizionario(diz);
        d.setPathAttualeLingua(con);
        d.LoadDizionario();
    }

    // A preset the stand-in does not hold already.
    static AdaptivePreset distinctPreset()
    {
        AdaptivePreset preset = DefaultObdAdaptivePreset;
        // The 15 values run from 20 to 34, so a value in the wrong place is noticed too.
        for (int i = 0; i < 15; ++i)
            preset[i] = 20 + i;
        return preset;
    }

    RecordingWindow mainWindow;
    ScriptedPortSearch banner;
    RecordingInitObd dialog;
    // -1 differs from both 0 and 1, so a test that never ran the request cannot pass by accident.
    qint32 followUp = -1;
};

QList<qint32> slice(const QList<qint32>& values, int first, int count) { return values.mid(first, count); }

// Block 12 without the unit count and the slot data, which the ECU keeps
// following the car whatever the search does.
QList<qint32> withoutCarData(QList<qint32> values)
{
    // The list must not be empty here, while the loop also accepts a block shorter than 58 values.
    values[0] = 0;
    for (int i = 26; i <= 57 && i < values.size(); ++i)
        values[i] = 0;
    return values;
}

TEST_F(ObdWithStandIn, Request20FindsTheSampleCarStoresItsUnitAndChainsRequest1)
{
    start({});
    // An ECU that has never met the car.
    writeEcuBlock(Obd, CMD_WRITE_OBD_DATA, [](QList<qint32>& v) {
        // Protocol 6 is what the dialog later shows as "CAN STD500". With unit, slots and bitmaps
        // at zero, the values found afterwards must come from the search.
        v[1] = 6;
        for (int i = 14; i <= 25; ++i)
            v[i] = 0;
        for (int i = 84; i <= 87; ++i)
            v[i] = 0;
    });
    writeEcuBlock(ObdSettings3, CMD_WRITE_BLK19, [](QList<qint32>& v) {
        for (int i = 20; i <= 51; ++i)
            v[i] = 0;
    });
    connect();
    state->tables.FirmwareFeatures[FirmwareFeatureCancErrSel] = true;
    state->startup.config.ObdAdaptivePreset = distinctPreset();
    dialog.clickOnClose = false;

    runRequestAndFollowUp(20);

    EXPECT_EQ(followUp, 1);
    EXPECT_EQ(state->link.PendingRequest, 0);
    EXPECT_EQ(state->obd.ObdInitOutcome, 0);
    // Earlier titles are left out of the comparison; the last three show the successful end.
    EXPECT_EQ(dialog.titles.mid(dialog.titles.size() - 3),
              (QStringList {"CAN STD500", "E28", "E33"}));
    const QList<qint32> block12 = ecuBlock(Obd);
    EXPECT_EQ(block12[1], 6);
    EXPECT_EQ(slice(block12, 14, 4), (QList<qint32> {0x00, 0x00, 0x07, 0xE8}));
    EXPECT_EQ(slice(block12, 18, 8), (QList<qint32> {0x03, 0x06, 0x07, 0, 0, 0x15, 0x04, 0x01}));
    EXPECT_EQ(slice(block12, 84, 4), (QList<qint32> {0xBE, 0x3E, 0xB8, 0x11}));
    QList<qint32> bitmaps = {0xBE, 0x3E, 0xB8, 0x11, 0x80, 0x00, 0xA0, 0x01, 0x44, 0x00, 0x80, 0x00};
    bitmaps += QList<qint32>(20, 0);
    EXPECT_EQ(slice(ecuBlock(ObdSettings3), 20, 32), bitmaps);
    // The mask compares just bits 0x04 and 0x08 and leaves the other switches open.
    EXPECT_EQ(ecuBlock(Settings)[2] & 0x0C, 0x0C) << "OBD management on again";
    const QList<qint32> block14 = ecuBlock(ObdSettings2);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(block14[30 + i], 20 + i) << "request 1 wrote the preset";
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(ObdWithStandIn, WithNoCarTheSearchEndsWithEntry30AndRequest1StillWritesThePreset)
{
    start("car = none\n");
    // The bit is switched on beforehand, so finding it clear at the end shows that the search
    // turned it off and did not restore it after failing.
    writeEcuBlock(Settings, CMD_WRITE_BLK2, [](QList<qint32>& v) { v[2] |= 0x04; });
    connect();
    // Both snapshots are taken after connecting, so changes made by the connection itself are not
    // blamed on the search.
    const QList<qint32> block12Before = withoutCarData(ecuBlock(Obd));
    const QList<qint32> block19Before = ecuBlock(ObdSettings3);
    state->startup.config.ObdAdaptivePreset = distinctPreset();

    runRequestAndFollowUp(20);

    // Outcome 2 means no car answered, 3 in the set-up tests means no suitable unit, and 0 is
    // success.
    EXPECT_EQ(state->obd.ObdInitOutcome, 2);
    EXPECT_EQ(dialog.titles.last(), QStringLiteral("E30"));
    EXPECT_TRUE(dialog.titles.contains(QStringLiteral("E26")));
    // Request 1 follows a failed search as well, which is why the preset below is expected in
    // block 14.
    EXPECT_EQ(followUp, 1);
    EXPECT_EQ(state->link.PendingRequest, 0);
    EXPECT_EQ(withoutCarData(ecuBlock(Obd)), block12Before);
    EXPECT_EQ(ecuBlock(ObdSettings3), block19Before);
    EXPECT_EQ(ecuBlock(Settings)[2] & 0x04, 0) << "OBD management stays off";
    const QList<qint32> block14 = ecuBlock(ObdSettings2);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(block14[30 + i], 20 + i) << "request 1 wrote the preset";
}

} // namespace
