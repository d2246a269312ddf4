// Writes the ECU refuses (status byte FF), through the session tick against
// the real stand-in: each request shows its failure box and the ECU keeps
// what it held.
#include "link/ecu_frame.h"
#include "link/link_client.h"
#include "link/link_records.h"
#include "session/request_codes.h"
#include "session/request_executor.h"
#include "session/session_tick.h"
#include "forms/frm_vepportsearch_ops.h"
#include "forms/mdi_frm_ops.h"
#include "base/hex.h"
#include "program/program_state.h"
#include "support/ecu_read_back.h"
#include "support/session_on_stand_in.h"
#include "support/posted_request.h"

#include <QDir>
#include <QFile>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Learned cells the resets would clear, so that a table left alone shows.
QByteArray learnedCells(int first)
{
    QByteArray cells;
    for (int i = 0; i < 120; ++i)
        cells.append(static_cast<char>(first + i % 50));
    return cells.toHex();
}

class RefusedWrites : public SessionOnStandIn {
protected:
    // A program connected through the session tick to a stand-in whose ECU
    // refuses the given commands.
    void connect(const QByteArray& refused)
    {
        ASSERT_NO_FATAL_FAILURE(connectSession("[ecu]\ndelay_scale = 0.01\n[ecu_faults]\nrefused_commands = " + refused
                                               + "\nobd_gas_samples = " + learnedCells(1)
                                               + "\nobd_histogram = " + learnedCells(60) + "\n"));
    }

    // The reply to a read frame, past the program's own copy.
    QByteArray ecuReply(const QByteArray& frame)
    {
        QByteArray raw;
        EXPECT_EQ(SendLinkCommand(*state, LINK_SEND_FRAME, frame, state->link.PipeTimeout, raw), LINK_RESULT_OK);
        EXPECT_EQ(state->link.server.LinkStatus, 1);
        return state->link.server.LinkReplyPayload;
    }
};

struct RefusedWrite {
    const char* what;
    QByteArray refused;
    qint32 request;
    int failureEntry;
    int hintEntry; // 0: the failure box alone
    // What the installer changed before the request.
    std::function<void(ProgramState&)> edit;
    // The read frame of what the ECU must still hold.
    std::function<QByteArray(ProgramState&)> readBack;
};

QByteArray blockRead(ProgramState& state, int block) { return HexToBytes(state.link.EcuBlocks[block].RequestFrame); }

const RefusedWrite Cases[] = {
    {"a block write", "11", REQ_WRITE_BLK3, RequestFailedEntry, 0,
     [](ProgramState& s) {
         s.requests.Block3Patches = {{ecuBlockValues(s, EcuBlockIndex::GasParameters)[2] + 3, 2, 0}};
     },
     [](ProgramState& s) { return blockRead(s, EcuBlockIndex::GasParameters); }},
    {"the OBD gas samples reset", "1E", REQ_RESET_OBD_TABLES, RequestFailedEntry, 0, [](ProgramState&) {},
     [](ProgramState&) { return buildEcuRequest(CMD_READ_OBD_GAS); }},
    {"the OBD histogram reset", "3F", REQ_RESET_OBD_TABLES, RequestFailedEntry, 0, [](ProgramState&) {},
     [](ProgramState&) { return buildEcuRequest(CMD_READ_OBD_HISTO); }},
    {"the reset after a whole configuration load", "1E", REQ_LOAD_CONFIG_FILE, RequestFailedEntry, LoadCutHintEntry,
     [](ProgramState& s) { s.session.ConfigFileToLoad = s.startup.config.DefaultLpgPresetPath; },
     [](ProgramState&) { return buildEcuRequest(CMD_READ_OBD_GAS); }},
    {"an rpm axis vector", "4C", REQ_WRITE_MAP_AXES, InstallerLogFailedEntry, 0,
     [](ProgramState& s) {
         for (int i = 0; i < RpmAxisLength; ++i)
             s.map.RpmAxis[i] = static_cast<char>(i * 5);
         for (int i = 0; i < InjTimeAxisLength; ++i)
             s.map.InjTimeAxis[i] = static_cast<char>(i * 7);
     },
     [](ProgramState&) { return buildEcuRequest(CMD_READ_RPM_AXIS, QByteArray::fromHex("000040")); }},
};

TEST_F(RefusedWrites, ARefusedFrameFailsItsRequestWithItsBoxAndTheEcuKeepsWhatItHeld)
{
    for (const RefusedWrite& c : Cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(connect(c.refused));
        prompts.shown.clear();
        const QByteArray before = ecuReply(c.readBack(*state));
        c.edit(*state);
        const qsizetype mark = standIn.requests().requests.size();

        postAsAPage(state->link, c.request);
        Timer1_Timer(*state);

        EXPECT_EQ(standIn.requests().framesWithCommand(quint8(c.refused.toInt(nullptr, 16)), mark), 1);
        const ClsLingue& dictionary = state->language.LanguageDictionary;
        QString box = dictionary.currentText(c.failureEntry);
        ASSERT_FALSE(box.isEmpty());
        if (c.hintEntry != 0)
            box += QStringLiteral("\r\n\r\n") + dictionary.currentText(c.hintEntry);
        QStringList shown;
        for (const RecordingPrompts::Shown& s : prompts.shown)
            shown.append(s.text);
        EXPECT_EQ(shown, QStringList {box});
        // Nothing follows a refused frame: no store, no chained map write; a new
        // connection only after a load, to read back the part of the file the ECU took.
        EXPECT_EQ(standIn.requests().framesWithCommand(CMD_STORE, mark), 0);
        EXPECT_EQ(state->link.PendingRequest, 0);
        EXPECT_EQ(state->session.ConnectRequested, c.request == REQ_LOAD_CONFIG_FILE ? 1 : 0);
        EXPECT_EQ(ecuReply(c.readBack(*state)), before);
        if (c.request == REQ_WRITE_BLK3) {
            EXPECT_EQ(state->requests.Block3Patches.value(0).index, 2) << "the edit waits to be sent again";
        }
    }
}

} // namespace
