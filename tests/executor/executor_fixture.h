#pragma once

#include "recording_forms.h"
#include "support/sim_ecu_fixture.h"

#include "lang/cls_lingue.h"
#include "sim_blocks.h"
#include "base/hex.h"
#include "link/ecu_frame.h"
#include "link/link_client.h"
#include "session/session_download_step.h"

#include <QFile>

#include <memory>

// A connected session against the simulated ECU inside the test (fake clock,
// so the procedures' waits cost nothing): every block read once, the forms
// and services recorded, a dictionary whose entry k reads "Ek".
class ExecutorFixture : public SimEcuFixture<> {
protected:
    void SetUp() override
    {
        SimEcuFixture::SetUp();
        forms = std::make_unique<RecordingForms>(*state);
        loadLanguage();
        state->session.SessionState = SessionStates::Online;
        readEveryBlock();
        channel->commands.clear();
        prompts.shown.clear();
    }

    // The port opened and every block read, as a connection does.
    void readEveryBlock()
    {
        SendLinkCommand(*state, LINK_OPEN_PORT, linkOpenPortText(0), state->link.PipeTimeout);
        SendLinkCommand(*state, LINK_SET_MODE, linkSetModeText(1), state->link.PipeTimeout);
        for (int b = 0; b < state->link.EcuBlocks.size(); ++b) {
            QByteArray reply;
            if (readBlockReply(*state, b, reply) == 0)
                storeAndDecode(*state, b, reply);
        }
    }

    // Commands of the ECU frames sent since the set-up.
    QList<int> frameCommands() const
    {
        QList<int> out;
        for (const QByteArray& f : channel->frames())
            out.append(f.size() > 3 ? static_cast<quint8>(f[3]) : -1);
        return out;
    }
    int framesWith(int command) const { return int(frameCommands().count(command)); }
    QList<int> setModes() const
    {
        QList<int> out;
        for (const LinkRequest& r : channel->commands)
            if (r.command == LINK_SET_MODE)
                out.append(r.text.isEmpty() ? -1 : static_cast<quint8>(r.text[0]));
        return out;
    }

    QStringList shownTexts() const
    {
        QStringList out;
        for (const RecordingPrompts::Shown& s : prompts.shown)
            out.append(s.text);
        return out;
    }

    // The reply to every request frame with this command is dropped (the
    // ECU stays silent) or replaced.
    void silence(int command)
    {
        channel->port().tamper = [command](const QByteArray& request, const QByteArray& reply) -> std::optional<QByteArray> {
            if (request.size() > 3 && static_cast<quint8>(request[3]) == command)
                return std::nullopt;
            return reply;
        };
    }
    void cutReplies(int command, int length)
    {
        channel->port().tamper = [command, length](const QByteArray& request, const QByteArray& reply) -> std::optional<QByteArray> {
            if (request.size() > 3 && static_cast<quint8>(request[3]) == command)
                return reply.left(length);
            return reply;
        };
    }

    qint32 simValue(int block, int field) const { return ecu->blocks().intValue(block, field); }
    qint32& value(int block, int field) { return state->link.EcuBlocks[block].Values[field]; }

    std::unique_ptr<RecordingForms> forms;

private:
    void loadLanguage()
    {
        QByteArray text = "###\r\n#English&1&EN\r\n";
        for (int k = 0; k <= 120; ++k)
            text += "E" + QByteArray::number(k) + "\r\n";
        const QString dictionary = dir.filePath(QStringLiteral("dmx.diz"));
        const QString choice = dir.filePath(QStringLiteral("dmx.con"));
        writeFile(dictionary, text);
        writeFile(choice, "0\r\n");
        ClsLingue& d = state->language.LanguageDictionary;
        d.setPathDizionario(dictionary);
        d.setPathAttualeLingua(choice);
        d.LoadDizionario();
    }
    static void writeFile(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
};
