/*
 * Runs the firmware update against a simulated ECU and checks what it sends, in which order, and
 * what it tells the user. The first part tests the comparison of ECU and image identities for the
 * page and the helpers that build flash frames. The fixture then loads a staged image, connects an
 * ECU and lets RunFirmwareUpdate save the configuration, enter the boot loader, erase, write,
 * restart and restore. Many tests inject a fault into the simulation and judge the run by its
 * outcome, the page's message, the recorded commands and the saved file.
 */
#include "../config/config_io_fixture.h"

#include "config/config_file.h"
#include "config/config_save.h"
#include "config/firmware_image.h"
#include "config/firmware_update.h"
#include "link/ecu_frame.h"
#include "link/firmware_id.h"
#include "link/fuel_map.h"
#include "link/link_client.h"
#include "base/line_reader.h"
#include "startup/startup_paths.h"
#include "forms/frm_firmware_ops.h"
#include "forms/forms.h"
#include "support/real_failures.h"

#include <QFile>

#include <utility>

#include <gtest/gtest.h>

namespace {

constexpr int Offset = 300;

QString entry(int n) { return QStringLiteral("E%1").arg(n); }
// Page texts are numbered from OffsetLingua(), so page(22) is the text E322.
QString page(int n) { return entry(Offset + n); }
const QString CrLf = QStringLiteral("\r\n");

// The page as the run sees it: a bar with a remembered width and visibility.
struct RecordingFirmwarePage final : FrmFirmwareOps {
    int OffsetLingua() override { return Offset; }
    void SetLblMsg(const QString& t) override { message = t; }
    QString LblMsg() override { return message; }
    void SetCmdOkEnabled(bool e) override { ok = e; }
    void SetCmdCancelEnabled(bool e) override { cancel = e; }
    void SetCmdUpdateEnabled(bool e) override { update = e; }
    void SetCmdOldSWEnabled(bool e) override { oldSw = e; }
    void SetLblBackBar(const QString& t) override { steps.append(t); }
    int LblBackBarWidth() override { return 9000; }
    void SetShpBarUpDateVisible(bool v) override { barVisible = v; }
    bool ShpBarUpDateVisible() override { return barVisible; }
    void SetShpBarUpDateWidth(int w) override { barWidth = w; widths.append(w); }
    int ShpBarUpDateWidth() override { return barWidth; }
    void SetVersionTexts(const QString& e, const QString& f) override { versions = {e, f}; }

    // The starting text is neither empty nor a page text, so a message left alone can be told from
    // one that was cleared.
    QString message = QStringLiteral("before");
    // Unset means that the button was never touched, which differs from a button set to disabled.
    std::optional<bool> ok, cancel, update, oldSw;
    QStringList steps;
    QList<int> widths;
    QStringList versions;
    bool barVisible = false;
    int barWidth = 0;
};

QByteArray idWith(int major, int minor, int day, int month, int year)
{
    // Packs a value from 0 to 99 into one byte, tens in the high half: 23 becomes 0x23. The year
    // needs two of them, so 2023 gives 20 23, and 32 filler bytes bring the identity to 38.
    const auto bcd = [](int v) { return char(((v / 10) << 4) | (v % 10)); };
    QByteArray id;
    id += bcd(major);
    id += bcd(minor);
    id += bcd(day);
    id += bcd(month);
    id += bcd(year / 100);
    id += bcd(year % 100);
    id += QByteArray(32, 'N');
    return id;
}

// The simulated ECU's link server with a profile answer of its own; keeps
// the link commands sent.
class ProfileLink final : public LinkChannel {
public:
    ProfileLink(std::unique_ptr<LinkChannel> inner, QByteArray profile)
        : inner_(std::move(inner)), profile_(std::move(profile)) {}
    bool write(const QByteArray& bytes, QString& error) override
    {
        LinkRequest request;
        // Every command that decodes is noted, but only the profile question is answered here; the
        // rest goes to the inner link unchanged.
        if (decodeLinkRequest(bytes, request))
            commands.append(request.command);
        if (request.command != LINK_GET_PROFILE)
            return inner_->write(bytes, error);
        LinkReply reply;
        reply.status = 1;
        reply.payload = profile_;
        own_ += encodeLinkReply(reply);
        return true;
    }
    qint64 bytesAvailable() override { return own_.size() + inner_->bytesAvailable(); }
    // The exchange empties own_ as it hands it out, so a reply is read once. It comes ahead of the
    // bytes of the inner link.
    QByteArray readAll() override { return std::exchange(own_, {}) + inner_->readAll(); }
    void discardPending() override
    {
        own_.clear();
        inner_->discardPending();
    }
    void waitForBytes(Clock& clock, int maxWaitMs) override
    {
        // With a reply already in own_ there is nothing to wait for; the inner link knows nothing
        // of it and could use up the whole waiting time.
        if (own_.isEmpty())
            inner_->waitForBytes(clock, maxWaitMs);
    }
    QList<int> commands;

private:
    std::unique_ptr<LinkChannel> inner_;
    QByteArray profile_;
    QByteArray own_;
};

// ---- the page's comparison ----

struct ComparisonCase {
    const char* name;
    QByteArray ecu;
    QByteArray image;
    qint32 access;
    qint32 sessionState;
    // An empty optional in this and the next two fields means that the page must leave that item
    // as it is.
    std::optional<QString> message;
    std::optional<bool> update;
    std::optional<bool> bars;
};

TEST(FirmwareComparison, DecidesMessageButtonsAndBars)
{
    const QByteArray file = idWith(1, 6, 10, 5, 2023);
    const QByteArray fault = QByteArray::fromHex("0066");
    const QString olderDate = page(22) + CrLf + CrLf + page(14) + QStringLiteral(" ") + page(1);
    // The rows run against 01.06 of 10/05/2023. The version decides first: 01.05 is older even
    // with a date in 2030. Dates matter only for equal versions, and there 30/04 is older than
    // 10/05 although its day is higher. The same firmware can be sent again only in the row with
    // access 4420, and an ECU identity equal to the fault bytes is treated like an older version.
    const ComparisonCase cases[] = {
        {"minor older", idWith(1, 5, 1, 1, 2030), file, 4369, 2, CrLf + page(26), true, false},
        {"minor older, full access", idWith(1, 5, 1, 1, 2030), file, 4420, 2, CrLf + page(26), true, true},
        {"same version and date", file, file, 4369, 2, CrLf + page(23), false, std::nullopt},
        {"same at full access", file, file, 4420, 2, CrLf + page(23), true, std::nullopt},
        {"older date", idWith(1, 6, 9, 5, 2023), file, 4369, 2, olderDate, true, std::nullopt},
        {"older month", idWith(1, 6, 30, 4, 2023), file, 4369, 2, olderDate, true, std::nullopt},
        {"newer date", idWith(1, 6, 11, 5, 2023), file, 4369, 2, page(25), false, std::nullopt},
        {"newer major", idWith(2, 0, 1, 1, 2020), file, 4420, 2, std::nullopt, std::nullopt, std::nullopt},
        {"no application", fault, file, 4369, 2, CrLf + page(26), true, false},
        {"offline", idWith(1, 5, 1, 1, 2020), file, 4420, 4, CrLf + page(26), false, std::nullopt},
        {"no reference", file, FirmwareLoadFailure(), 4420, 2, QStringLiteral("---"), false, std::nullopt},
        {"blank image", file, QByteArray(38, char(0xFF)), 4420, 2, QStringLiteral("---"), false, std::nullopt},
        {"no identification", {}, file, 4420, 2, QStringLiteral("---"), false, std::nullopt},
        {"during an update", idWith(1, 5, 1, 1, 2020), file, 4420, 6, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const ComparisonCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FirmwarePageView v = CompareFirmwareForPage({c.ecu, c.image, fault, true, c.access, c.sessionState}, page);
        EXPECT_EQ(v.message, c.message);
        EXPECT_EQ(v.updateEnabled, c.update);
        EXPECT_EQ(v.barsEnabled, c.bars);
        EXPECT_EQ(v.ecuVersion, FormatFirmwareVersion(c.ecu));
    }
}

TEST(FirmwareComparison, OldHardwareNamesTheOlderProgram)
{
    const FirmwarePageView v =
        CompareFirmwareForPage({idWith(1, 5, 1, 1, 2020), idWith(1, 6, 1, 1, 2020), {}, false, 4369, 2}, page);
    EXPECT_EQ(v.message, CrLf + page(29) + CrLf + "<< " + page(30) + " >>" + CrLf + page(31));
    EXPECT_TRUE(v.oldProgramEnabled);
    EXPECT_TRUE(OlderProgramButtonVisible(true, 1));
    EXPECT_FALSE(OlderProgramButtonVisible(true, 2));
    EXPECT_FALSE(OlderProgramButtonVisible(false, 0));
}

// ---- the image helpers ----

TEST(FlashImage, AddressesAndRegions)
{
    // An address is the six digits after the type and the count: S2, 14, FF0000. The S0 line has
    // none to give.
    EXPECT_EQ(FlashAddressesOfLines({"S0030000FC", "S214FF0000AA", "S214FF0010BB"}),
              QStringList({"FF0000", "FF0010"}));
    EXPECT_EQ(FlashAddressesOfLines({"S0030000FC"}), QStringList({QString()}));
    FlashRegionTable regions{};
    regions[0] = {0xFF0000, 0xFFFFFF};
    EXPECT_TRUE(MarkFlashRegions({"FF0000"}, regions));
    EXPECT_FALSE(MarkFlashRegions({"001000"}, regions));
    EXPECT_FALSE(MarkFlashRegions({QString()}, regions));
    EXPECT_FALSE(MarkFlashRegions({"ZZ"}, regions));
}

TEST(FlashImage, WriteFrameLayoutBlankBlocksAndTheTail)
{
    FirmwareData fw;
    fw.FlashRegions[0] = {0xFF0000, 0xFFFFFF};
    fw.FirmwareImage = QByteArray(200, char(0xFF));
    // Offset 130 is address FF0082, so it falls in the second 128-byte block, which starts at
    // FF0080. The first block stays all FF and yields an empty frame, the sign that it need not be
    // sent.
    fw.FirmwareImage[130] = char(0x12);
    EXPECT_TRUE(BuildFlashWriteFrame(fw, 0xFF0000).isEmpty());
    const QByteArray frame = BuildFlashWriteFrame(fw, 0xFF0080);
    // 8 head bytes, 128 data bytes and 1 checksum byte. The head ends with the address, and data
    // starts at index 8, so FF0082 sits at 8 + 2 = 10. Index 135 is image offset 255, past the 200
    // bytes, and is filled with FF like unwritten flash.
    ASSERT_EQ(frame.size(), 137);
    EXPECT_EQ(frame.left(8).toHex(), "4102870800ff0080");
    EXPECT_EQ(quint8(frame[10]), 0x12);
    EXPECT_EQ(quint8(frame[135]), 0xFF); // beyond the image
    EXPECT_EQ(quint8(frame[136]), ComputeXorChecksum(frame.left(136)));
}

// ---- the sequence against the simulated ECU ----

class FirmwareUpdateTest : public ConfigIoTest {
protected:
    FirmwareUpdateTest()
    {
        // The page is held by pointer. Tests reset it by assigning a new value to pageOps, which
        // keeps its address.
        state.forms.FrmFirmware = &pageOps;
        const StartupPaths staged = BuildStartupPaths(edition, Stage + QStringLiteral("bin"));
        StartupPaths& p = state.startup.paths;
        p.FirmwareImagePaths = staged.FirmwareImagePaths;
        p.FlashRegionPath = staged.FlashRegionPath;
        p.FlashRegionHw5Path = staged.FlashRegionHw5Path;
        freshEcu();
        state.session.HardwareGeneration = HardwareGenerations::Hw5;
        // The call both fills state.firmware with the image to be flashed and returns the identity
        // that the updated ECU must report in the end.
        state.firmware.ReferenceFirmwareId = LoadFirmwareImage(state, HardwareGenerations::Hw5);
        state.session.SessionState = SessionStates::FirmwareUpdate;
        state.link.StoreWaitTime = 500'000;
        state.link.StoreWaitFactor = 4;
    }

    // A new S5old ECU, connected.
    void freshEcu()
    {
        auto channel = std::make_unique<SimEcuLink>(clock);
        // sim only watches; the link server owns the channel once it is moved there. Each call
        // replaces the channel, so a pointer to the earlier one must not be used afterwards.
        sim = channel.get();
        state.link.server.channel = std::move(channel);
        sim->ecu->setSampleIdentity(QStringLiteral("S5old"));
        connect();
    }

    int productionReadCommand() { return quint8(HexToBytes(state.link.EcuBlocks[5].RequestFrame)[3]); }
    quint8 ecuMapByte() const { return quint8(sim->ecu->fuelMap()[0]); }

    // The customer's own setting, one the firmware's start image does not hold.
    void setCustomerMapByte()
    {
        ASSERT_EQ(ReadFuelMap(state, state.map.FuelMap, state.map.MapDescriptor), LINK_RESULT_OK);
        state.map.FuelMap[0] = char(CustomerMapByte);
        ASSERT_TRUE(WriteFuelMap(state, state.map.FuelMap, state.map.MapDescriptor, state.map.MapDescriptorUndo, 0));
        ASSERT_EQ(ecuMapByte(), CustomerMapByte);
        // The preparing traffic is dropped from the record, so positions in commands() count from
        // the start of the run.
        sim->forget();
    }
    QByteArray savedConfiguration() const { return ReadWholeFile(state.startup.paths.TempConfigPath).value_or(QByteArray()); }

    static constexpr quint8 CustomerMapByte = 109;
    int index(int command) const { return int(sim->commands().indexOf(command)); }

    RecordingFirmwarePage pageOps;
};

TEST_F(FirmwareUpdateTest, FullRunInOrder)
{
    // The bit stands for OBD management. With it on, the run has something to switch off, which is
    // the block 2 write expected below as the second command.
    state.link.EcuBlocks[2].Values[2] |= 0x04;
    QFile::remove(state.startup.paths.TempConfigPath);
    ASSERT_EQ(RunFirmwareUpdate(state), UpdateOutcome::Success);
    EXPECT_EQ(pageOps.message, CrLf + page(21));
    EXPECT_EQ(state.session.FirmwareUpdatePhase, 2);
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_TRUE(QFile::exists(state.startup.paths.TempConfigPath));
    const QList<int> c = sim->commands();
    // The order keeps the customer's settings: production data and configuration are read before
    // the boot entry, the single erase follows at once, and only after the restart and an
    // identification are they written back.
    const int boot = index(CMD_ENTER_BOOT);
    ASSERT_GE(boot, 0);
    EXPECT_EQ(c.indexOf(productionReadCommand()), 0);
    EXPECT_EQ(c[1], CMD_WRITE_BLK2);
    EXPECT_EQ(c[boot + 1], CMD_ERASE_FLASH);
    EXPECT_EQ(c[boot + 2], CMD_WRITE_FLASH);
    EXPECT_EQ(sim->count(CMD_ERASE_FLASH), 1);
    const int restart = index(CMD_RESTART);
    EXPECT_EQ(c[restart + 1], CMD_READ_MEM1);
    EXPECT_EQ(c[restart + 2], CMD_WRITE_BLK5);
    EXPECT_FALSE(sim->ecu->inBootLoader());
    EXPECT_EQ(sim->ecu->identity(), state.firmware.ReferenceFirmwareId);
    // Blank blocks are not sent: fewer writes than blocks in 64 KiB.
    EXPECT_LT(sim->count(CMD_WRITE_FLASH), 512);
    EXPECT_GT(sim->count(CMD_WRITE_FLASH), 0);
    // The service count restarted and then put back, block 2 read between.
    const int lastWrite = int(c.lastIndexOf(CMD_WRITE_BLK2));
    // Write, read, write must follow each other directly, and the two written frames must differ,
    // or the count would not have changed in between.
    EXPECT_EQ(c[lastWrite - 1], CMD_READ_BLK2);
    EXPECT_EQ(c[lastWrite - 2], CMD_WRITE_BLK2);
    EXPECT_NE(sim->frames[lastWrite - 2], sim->frames[lastWrite]) << sim->frames[lastWrite - 2].toHex().toStdString() << " " << sim->frames[lastWrite].toHex().toStdString();
    // Long time-out for boot, erase and restart; normal one last.
    EXPECT_GE(sim->replyTimeouts.size(), 4);
    EXPECT_EQ(sim->replyTimeouts.first(), 2000);
    EXPECT_EQ(sim->replyTimeouts.last(), 500);
    EXPECT_FALSE(pageOps.barVisible);
    EXPECT_EQ(pageOps.steps.last(), QString());
}

struct FaultCase {
    const char* name;
    void (*inject)(SimEcuLink& sim, int productionRead);
    UpdateOutcome outcome;
    // Number of the page text that must end the message and tell the user what condition the ECU
    // is in.
    int whereLine;
    bool bootSent;
};

TEST_F(FirmwareUpdateTest, AFaultAtEachStep)
{
    // The boot entry divides the rows. Before it a fault is a LinkFailure and the ECU counts as
    // unchanged. A silent boot entry is a LinkFailure too, but the ECU may have obeyed it, so the
    // text changes. In the erase and the block writes it is FlashFailure, after the restart
    // RestoreFailure. silentFrames = {1} hits the second frame, which is the OBD write in a full
    // run, after the production read at 0.
    const FaultCase cases[] = {
        {"production read", [](SimEcuLink& s, int p) { s.silentCommands = {p}; }, UpdateOutcome::LinkFailure,
         FirmwareText::EcuUnchanged, false},
        {"OBD off write", [](SimEcuLink& s, int) { s.silentFrames = {1}; }, UpdateOutcome::LinkFailure,
         FirmwareText::EcuUnchanged, false},
        {"save", [](SimEcuLink& s, int) { s.silentCommands = {CMD_READ_MAP}; }, UpdateOutcome::LinkFailure,
         FirmwareText::EcuUnchanged, false},
        {"boot entry", [](SimEcuLink& s, int) { s.silentCommands = {CMD_ENTER_BOOT}; },
         UpdateOutcome::LinkFailure, FirmwareText::EcuMaybeInBootLoader, true},
        {"erase", [](SimEcuLink& s, int) { s.ecu->faults().eraseSilent = true; }, UpdateOutcome::FlashFailure,
         FirmwareText::EcuMaybeInBootLoader, true},
        {"block write", [](SimEcuLink& s, int) { s.ecu->faults().flashWriteSilentAt = 0; },
         UpdateOutcome::FlashFailure, FirmwareText::EcuMaybeInBootLoader, true},
        {"erase refused", [](SimEcuLink& s, int) { s.ecu->faults().refusedCommands = {CMD_ERASE_FLASH}; },
         UpdateOutcome::FlashFailure, FirmwareText::EcuMaybeInBootLoader, true},
        {"block write refused", [](SimEcuLink& s, int) { s.ecu->faults().refusedCommands = {CMD_WRITE_FLASH}; },
         UpdateOutcome::FlashFailure, FirmwareText::EcuMaybeInBootLoader, true},
        {"restart into boot", [](SimEcuLink& s, int) { s.ecu->faults().restartIntoBoot = true; },
         UpdateOutcome::RestoreFailure, FirmwareText::EcuMaybeInBootLoader, true},
        {"silent after restart", [](SimEcuLink& s, int) { s.ecu->setRestartDelayMs(600'000); },
         UpdateOutcome::RestoreFailure, FirmwareText::EcuMaybeInBootLoader, true},
        {"production write-back", [](SimEcuLink& s, int) { s.silentCommands = {CMD_WRITE_BLK5}; },
         UpdateOutcome::RestoreFailure, FirmwareText::EcuNewFirmwareKept, true},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from a new ECU, page and phase, because the row before may have left the
        // ECU in its boot loader.
        freshEcu();
        pageOps = RecordingFirmwarePage();
        state.session.FirmwareUpdatePhase = 0;
        state.link.EcuBlocks[2].Values[2] |= 0x04;
        c.inject(*sim, productionReadCommand());
        const UpdateOutcome outcome = RunFirmwareUpdate(state);
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_TRUE(pageOps.message.endsWith(CrLf + page(c.whereLine))) << pageOps.message.toStdString();
        EXPECT_EQ(sim->count(CMD_ENTER_BOOT) > 0, c.bootSent);
        EXPECT_TRUE(pageOps.cancel.value_or(false));
        EXPECT_EQ(state.session.FirmwareUpdatePhase, 0);
        EXPECT_EQ(state.link.PendingRequest, 0);
        if (!sim->replyTimeouts.isEmpty()) {
            EXPECT_EQ(sim->replyTimeouts.last(), 500);
        }
        // If OBD management was switched off before the run gave up, the last block 2 write has to
        // carry the bit again. frames and commands() share their index, and byte 6 of the frame
        // holds the value.
        if (!c.bootSent && c.outcome == UpdateOutcome::LinkFailure && sim->count(CMD_WRITE_BLK2) > 0) {
            EXPECT_TRUE(quint8(sim->frames[sim->commands().lastIndexOf(CMD_WRITE_BLK2)][6]) & 0x04)
                << "OBD management written back on";
        }
    }
}

// The ECU carries out the restart, but its reply or the time-out after it is
// lost: the new firmware answers, so the run restores what it saved.
TEST_F(FirmwareUpdateTest, ARestartWhoseReplyIsLostStillRestoresTheConfiguration)
{
    const struct {
        const char* name;
        void (*inject)(SimEcuLink& sim);
    } cases[] = {
        {"restart reply lost", [](SimEcuLink& s) { s.silentCommands = {CMD_RESTART}; }},
        // Long, normal, long, then the normal one after the restart.
        {"time-out after the restart refused", [](SimEcuLink& s) { s.refusedTimeouts = {3}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshEcu();
        pageOps = RecordingFirmwarePage();
        state.session.FirmwareUpdatePhase = 0;
        // This has to come before the fault is injected, or the fault could hit the reads and
        // writes of this helper.
        setCustomerMapByte();
        c.inject(*sim);
        EXPECT_EQ(RunFirmwareUpdate(state), UpdateOutcome::Success);
        EXPECT_EQ(pageOps.message, CrLf + page(FirmwareText::Success));
        EXPECT_EQ(state.session.FirmwareUpdatePhase, 2);
        const QList<int> c2 = sim->commands();
        const qsizetype restart = c2.indexOf(CMD_RESTART);
        ASSERT_GE(restart, 0);
        EXPECT_EQ(c2.mid(restart + 1, 2), QList<int>({CMD_READ_MEM1, CMD_WRITE_BLK5}));
        EXPECT_EQ(sim->ecu->identity(), state.firmware.ReferenceFirmwareId);
        // The new firmware starts with 100 in this byte, so 109 has to come from the saved
        // configuration.
        EXPECT_EQ(ecuMapByte(), CustomerMapByte);
    }
}

TEST_F(FirmwareUpdateTest, AConfigurationNotLoadedBackIsOfferedToTheNextRunAndNeverSavedOver)
{
    setCustomerMapByte();
    // The new firmware starts but answers too late: nothing is loaded back.
    sim->ecu->setRestartDelayMs(600'000);
    ASSERT_EQ(RunFirmwareUpdate(state), UpdateOutcome::RestoreFailure);
    EXPECT_TRUE(pageOps.message.endsWith(CrLf + page(FirmwareText::EcuMaybeInBootLoader)));
    sim->ecu->setRestartDelayMs(0);
    // The clock passes the restart delay of 600,000 ms, so the ECU answers when connect() asks it.
    clock.advance(700e6);
    connect();
    ASSERT_EQ(ecuMapByte(), 100) << "the new firmware starts from its own image";
    // From here the file is what still holds 109; the ECU has 100. A fresh save would overwrite
    // the customer's setting, hence the question before the next run.
    const QByteArray saved = savedConfiguration();
    ASSERT_FALSE(saved.isEmpty());

    // Declined: nothing reaches the ECU and the file stays as it was.
    prompts.answers = {UserPrompts::Answer::No};
    pageOps = RecordingFirmwarePage();
    EXPECT_EQ(RunFirmwareUpdate(state), UpdateOutcome::LinkFailure);
    EXPECT_TRUE(shownTexts().contains(page(FirmwareText::LoadEarlierConfiguration)));
    EXPECT_EQ(pageOps.message, CrLf + page(FirmwareText::EcuUnchangedEarlierKept));
    EXPECT_EQ(sim->count(CMD_ENTER_BOOT), 0);
    EXPECT_EQ(sim->count(CMD_WRITE_BLK2), 0);
    EXPECT_EQ(savedConfiguration(), saved);

    // Accepted: the update runs and loads the earlier configuration back.
    prompts.answers = {UserPrompts::Answer::Yes};
    prompts.shown.clear();
    pageOps = RecordingFirmwarePage();
    sim->forget();
    EXPECT_EQ(RunFirmwareUpdate(state), UpdateOutcome::Success);
    EXPECT_TRUE(shownTexts().contains(page(FirmwareText::LoadEarlierConfiguration)));
    // The unchanged file shows that the run skipped its own save and loaded the earlier one back.
    EXPECT_EQ(savedConfiguration(), saved);
    EXPECT_EQ(ecuMapByte(), CustomerMapByte);

    // Once loaded back, the next run saves afresh without asking.
    connect();
    prompts.shown.clear();
    // The successful restore has ended the need for the earlier file, so this run may save over
    // it.
    EXPECT_EQ(RunFirmwareUpdate(state), UpdateOutcome::Success);
    EXPECT_FALSE(shownTexts().contains(page(FirmwareText::LoadEarlierConfiguration)));
    EXPECT_NE(savedConfiguration(), saved);
    EXPECT_EQ(ecuMapByte(), CustomerMapByte);
}

TEST_F(FirmwareUpdateTest, AConfigurationTheDiskCannotTakeWholeEndsTheRunBeforeTheErase)
{
    setCustomerMapByte();
    QFile::remove(state.startup.paths.TempConfigPath);
    UpdateOutcome outcome;
    {
        // The limit object lives only within this block, so the checks after it run without it,
        // and outcome is declared outside for that reason. The run must notice that the file does
        // not fit in 4000 bytes while the ECU can still be left alone.
        const FileSizeLimit fullDisk(4000);
        outcome = RunFirmwareUpdate(state);
    }
    EXPECT_EQ(outcome, UpdateOutcome::LinkFailure);
    EXPECT_TRUE(pageOps.message.endsWith(CrLf + page(FirmwareText::EcuUnchanged))) << pageOps.message.toStdString();
    EXPECT_EQ(sim->count(CMD_ENTER_BOOT), 0);
    EXPECT_EQ(sim->count(CMD_ERASE_FLASH), 0);
    // No half-written file may stay behind, since a later run could take it for a saved
    // configuration.
    EXPECT_FALSE(QFile::exists(state.startup.paths.TempConfigPath));
    EXPECT_EQ(ecuMapByte(), CustomerMapByte);
}

TEST_F(FirmwareUpdateTest, ABlankImageIsRefusedBeforeAnythingIsSent)
{
    // Every block of such an image gives an empty write frame, so after an erase nothing at all
    // would be written. The run has to refuse it while the old firmware is still there.
    state.firmware.FirmwareImage.fill(char(0xFF));
    EXPECT_EQ(RunFirmwareUpdate(state), UpdateOutcome::FlashFailure);
    EXPECT_TRUE(sim->frames.isEmpty());
    EXPECT_TRUE(shownTexts().contains(page(24)));
    EXPECT_TRUE(pageOps.message.endsWith(page(FirmwareText::EcuUnchanged)));
}

TEST_F(FirmwareUpdateTest, WithoutApplicationTheDefaultPresetIsLoaded)
{
    // With the flag off the run saves nothing, so the settings after the update come from the
    // preset and the block 2 writes belong to its load.
    state.session.SecondGenHw5Firmware = false;
    EXPECT_EQ(RunFirmwareUpdate(state), UpdateOutcome::Success);
    EXPECT_EQ(sim->count(CMD_WRITE_BLK2) > 0, true); // from the preset load
    EXPECT_EQ(sim->commands().indexOf(CMD_ENTER_BOOT), 1) << "no OBD write and no save before the boot entry";
}

TEST_F(FirmwareUpdateTest, ALateRestartIsIdentifiedAtALaterTry)
{
    // One second is past the first identification but within the time the run keeps trying; the
    // 600,000 ms used in the tests above is not.
    sim->ecu->setRestartDelayMs(1000);
    EXPECT_EQ(RunFirmwareUpdate(state), UpdateOutcome::Success);
    const QList<int> c = sim->commands();
    EXPECT_GT(c.mid(c.indexOf(CMD_RESTART)).count(CMD_READ_MEM1), 1);
}

TEST_F(FirmwareUpdateTest, AnEcuLeftInItsBootLoaderMayGetItsSavedConfigurationBack)
{
    ASSERT_EQ(SaveEcuToConfigurationFile(state, state.startup.paths.TempConfigPath), EcuSaveResult::Saved);
    sim->ecu->enterBootLoader();
    state.startup.values.FaultVersionId = sim->ecu->identificationFrame();
    // The ECU counts as one without application when the last reply of block 0 equals
    // FaultVersionId, so both get the boot loader's frame.
    state.link.EcuBlocks[0].LastReply = state.startup.values.FaultVersionId;
    sim->forget();
    prompts.answers = {UserPrompts::Answer::Yes};
    EXPECT_EQ(RunFirmwareUpdate(state), UpdateOutcome::Success);
    EXPECT_TRUE(shownTexts().contains(page(FirmwareText::LoadSavedConfiguration)));
    EXPECT_LT(sim->commands().indexOf(CMD_ENTER_BOOT), 2) << "nothing saved before the boot entry";
}

TEST_F(FirmwareUpdateTest, TheLinkProfileIsRestored)
{
    const struct {
        QByteArray profile;
        int restored;
    } cases[] = {{"\x01", LINK_PROFILE_BLUETOOTH}, {"\x00", LINK_PROFILE_CABLE}, {"\x02", LINK_PROFILE_CABLE},
                 {{}, LINK_PROFILE_CABLE}};
    // Profile 01 must end on Bluetooth; 02 and an empty answer end on cable.
    for (const auto& c : cases) {
        freshEcu();
        auto wrapped = std::make_unique<ProfileLink>(std::move(state.link.server.channel), c.profile);
        // The pointer is taken before the move, after which wrapped is empty. The simulated link
        // moves into the wrapper without a new address, so sim stays valid.
        ProfileLink* link = wrapped.get();
        state.link.server.channel = std::move(wrapped);
        RunFirmwareUpdate(state);
        ASSERT_GE(link->commands.size(), 3);
        EXPECT_EQ(link->commands.first(), LINK_GET_PROFILE);
        // The run asks for the profile first, switches to Bluetooth for its own work and sets the
        // wanted profile last.
        EXPECT_EQ(link->commands[1], LINK_PROFILE_BLUETOOTH);
        EXPECT_EQ(link->commands.last(), c.restored);
    }
}

TEST_F(FirmwareUpdateTest, EngineRunningRefusesTheUpdate)
{
    EcuBlock& live = state.link.EcuBlocks[1];
    live.Values[37] = 0x09;
    live.Values[32] = 800;
    EXPECT_FALSE(PrepareFirmwareUpdate(state));
    EXPECT_EQ(pageOps.message, entry(EngineRunningEntry));
    EXPECT_TRUE(sim->setModes.isEmpty());
    live.Values[37] = 0;
    live.Values[32] = 0;
    EXPECT_TRUE(PrepareFirmwareUpdate(state));
    EXPECT_EQ(sim->setModes, QList<int>({2}));
    // Ten values are too few for the entries 32 and 37 set above, so the update is refused with an
    // error message instead of going ahead without them.
    live.Values.resize(10);
    EXPECT_FALSE(PrepareFirmwareUpdate(state));
    ASSERT_FALSE(prompts.shown.isEmpty());
    EXPECT_TRUE(prompts.shown.last().text.contains(QStringLiteral("Error 009 - Update ")));
}

} // namespace
