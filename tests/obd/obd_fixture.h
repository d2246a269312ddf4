#pragma once

#include "support/sim_ecu_fixture.h"

#include "link/ecu_frame.h"
#include "link/link_client.h"
#include "forms/frm_initobd_ops.h"
#include "pages/obd/obd_block_io.h"
#include "sim_blocks.h"
#include "base/hex.h"
#include "forms/forms.h"

#include <QFile>
#include <QMap>

#include <functional>
#include <optional>

// The progress dialog as the search drives it, as a list of events, with the
// user's click scripted: by default the button is pressed as soon as it
// becomes the close button.
class RecordingInitObd final : public FrmInitObdOps {
public:

    void Load() override { events << QStringLiteral("load"); }
    void Show() override { events << QStringLiteral("show"); }
    void Unload() override { events << QStringLiteral("unload"); }
    void SetLblTitolo(const QString& text) override
    {
        titles << text;
        events << QStringLiteral("title ") + text;
        clickIf(clickOnTitle && clickOnTitle(text));
    }
    void SetCmdAnnullaCaption(const QString& caption) override
    {
        captions << caption;
        events << QStringLiteral("caption ") + caption;
        clickIf(clickOnClose && caption == QStringLiteral("E34"));
    }
    void SetShapeColours(RgbColor b, RgbColor s) override
    {
        back = b;
        stato = s;
        events << QStringLiteral("colours %1,%2,%3").arg(b.r).arg(b.g).arg(b.b);
    }
    void SetShpStatoVisible(bool visible) override
    {
        ++statoChanges;
        statoVisible = visible;
        clickIf(clickAtStatoChange > 0 && statoChanges == clickAtStatoChange);
    }

    bool Present() const override { return true; }

    int count(const QString& event) const { return events.count(event); }

    QStringList events;
    QStringList titles;
    QStringList captions;
    RgbColor back;
    RgbColor stato;
    bool statoVisible = true;
    int statoChanges = 0;
    bool clickOnClose = true;
    int clickAtStatoChange = 0;
    std::function<bool(const QString&)> clickOnTitle;
    // The flag the button sets.
    qint16* cancel = nullptr;

private:
    void clickIf(bool click)
    {
        if (click && cancel)
            *cancel = -1;
    }
};

// One OBD unit behind the simulated ECU, as the scripted car answers for it.
struct ScriptedUnit {
    QByteArray address;
    // Bitmap A B C D by group; a group not listed does not answer.
    QMap<int, QByteArray> bitmaps;
    bool negative = false;
};

// The simulated ECU with a car of the test's own behind command 0x0B, and a
// program state whose block table holds the ECU's blocks as a connection
// would have read them.
class ObdTest : public SimEcuFixture<> {
protected:
    void SetUp() override
    {
        SimEcuFixture::SetUp();
        loadDictionary();
        state->forms.FrmInitObd = &dialog;
        state->link.server.LinkMode = 1;
        state->link.StoreWaitTime = 100'000;
        state->link.StoreWaitFactor = 30;
        state->session.SessionState = 3;
        state->session.HardwareGeneration = 1;
        channel->port().tamper = [this](const QByteArray& request, const QByteArray& reply) {
            return answer(request, reply);
        };
        openPort();
        downloadBlocks();
        channel->commands.clear();
    }

    // The link server's port is open, as after a connection.
    void openPort()
    {
        QByteArray raw;
        ASSERT_EQ(SendLinkCommand(*state, LINK_OPEN_PORT, QByteArray(1, '\0'), 300'000, raw), 0);
    }

    void downloadBlocks()
    {
        for (int b = 0; b < EcuBlockCount; ++b)
            ASSERT_TRUE(readObdBlock(*state, b)) << b;
    }

    // Changes a parameter in the ECU and reads the block again.
    void setEcuValue(int block, int index, int value)
    {
        ecu->blocks().setValue(block, index, value);
        ASSERT_TRUE(readObdBlock(*state, block));
    }
    int ecuValue(int block, int index) const { return ecu->blocks().intValue(block, index); }
    qint32 value(int block, int index) const { return state->link.EcuBlocks[block].Values[index]; }

    // The car answers on this code only, with these units.
    void scriptCar(int code, QList<ScriptedUnit> units)
    {
        carCode = code;
        this->units = std::move(units);
    }
    static ScriptedUnit unit(const char* address, std::initializer_list<std::pair<int, const char*>> bitmaps)
    {
        ScriptedUnit u {QByteArray::fromHex(address), {}, false};
        for (const auto& [group, hex] : bitmaps)
            u.bitmaps[group] = QByteArray::fromHex(hex);
        return u;
    }
    // The sample car: CAN STD500, one unit at 00 00 07 E8.
    void scriptSampleCar()
    {
        scriptCar(6, {unit("000007E8", {{0, "BE3EB811"}, {1, "8000A001"}, {2, "44008000"}})});
    }

    // The data bytes of every 0x0B frame sent, in hex.
    QStringList obdRequests() const
    {
        QStringList out;
        for (const QByteArray& f : channel->frames())
            if (static_cast<quint8>(f[3]) == CMD_OBD_REQUEST)
                out << QString::fromLatin1(f.mid(4, f.size() - 5).toHex().toUpper());
        return out;
    }
    QStringList initRequests() const
    {
        QStringList out;
        for (const QString& r : obdRequests())
            if (r.startsWith(QStringLiteral("00")))
                out << r;
        return out;
    }
    // Command bytes of the ECU frames sent, in order.
    QList<int> frameCommands() const
    {
        QList<int> out;
        for (const QByteArray& f : channel->frames())
            out << static_cast<quint8>(f[3]);
        return out;
    }
    QByteArray lastFrameWith(int command) const
    {
        QByteArray found;
        for (const QByteArray& f : channel->frames())
            if (static_cast<quint8>(f[3]) == command)
                found = f;
        return found;
    }
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const RecordingPrompts::Shown& s : prompts.shown)
            texts << s.text;
        return texts;
    }

    static int byteOf(const QByteArray& bytes, int i) { return i < bytes.size() ? static_cast<quint8>(bytes[i]) : -1; }

    static QByteArray carFrame(const QByteArray& body)
    {
        return BuildEcuFrame(EcuReplyFirstByte, EcuReplySecondByte, CMD_OBD_REQUEST, QByteArray(1, '\0') + body);
    }

    std::optional<QByteArray> answer(const QByteArray& request, const QByteArray& reply)
    {
        const int command = static_cast<quint8>(request[3]);
        const QByteArray data = request.mid(4, request.size() - 5);
        ++framesSeen;
        if (dropFrame && dropFrame(framesSeen, request))
            return std::nullopt;
        QByteArray out = command == CMD_OBD_REQUEST && carCode >= 0 ? carAnswer(data) : reply;
        if (cutReply)
            out = cutReply(request, out);
        return out;
    }

    QByteArray carAnswer(const QByteArray& data)
    {
        const QByteArray noAnswer = carFrame(QByteArray::fromHex("00FFFF00"));
        if (data.isEmpty())
            return noAnswer;
        if (data[0] == '\0') {
            if (byteOf(data, 2) != carCode || units.isEmpty())
                return noAnswer;
            QByteArray body = QByteArray(1, '\0') + data.mid(1, 2) + QByteArray(1, char(units.size()));
            for (const ScriptedUnit& u : units)
                body += u.address;
            return carFrame(body);
        }
        const QByteArray address = data.right(4);
        const int pid = byteOf(data, 1);
        for (const ScriptedUnit& u : units) {
            if (u.address != address)
                continue;
            if (u.negative)
                return carFrame(QByteArray::fromHex("7F0112"));
            if (pid % 0x20 != 0 || !u.bitmaps.contains(pid / 0x20))
                return carFrame(QByteArray::fromHex("00FFFF"));
            return carFrame(QByteArray::fromHex("41") + QByteArray(1, char(pid)) + u.bitmaps[pid / 0x20]);
        }
        return carFrame(QByteArray::fromHex("00FFFF"));
    }

    RecordingInitObd dialog;
    // -1: the simulated ECU's own car answers.
    int carCode = -1;
    QList<ScriptedUnit> units;
    int framesSeen = 0;
    // Frames the ECU does not answer (1-based count of frames the ECU saw).
    std::function<bool(int, const QByteArray&)> dropFrame;
    std::function<QByteArray(const QByteArray& request, const QByteArray& reply)> cutReply;

private:
    void loadDictionary()
    {
        QByteArray text = "###\r\n#English&1&EN\r\n";
        for (int k = 0; k <= 400; ++k)
            text += "E" + QByteArray::number(k) + "\r\n";
        ClsLingue& d = state->language.LanguageDictionary;
        d.setPathDizionario(writeFile(QStringLiteral("dmx.diz"), text));
        d.setPathAttualeLingua(writeFile(QStringLiteral("dmx.con"), "0\r\n"));
        d.LoadDizionario();
        dialog.cancel = &state->obd.ObdSearchCancel;
    }
    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = QDir(dir.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
};
