// Block 17, the installer log, from any reply: decoded into its records and
// encoded back into the block's patches.
#include "fuzz_support.h"

#include "link/installer_log.h"
#include "link/block_codec.h"
#include "program/program_state.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Edition edition = makeFirstEdition();
    FakeClock clock(1000.0);
    SilentPrompts prompts;
    ProgramState state(edition, clock, prompts);
    fuzz::loadSampleDictionary(state.link);
    state.installerLog.PcCode = QStringLiteral("ABC12345");

    // This is a reference into the state, so the reply is decoded in place, where the conversion
    // below can find it.
    EcuBlock& block = state.link.EcuBlocks[EcuBlockIndex::InstallerLog];
    const QByteArray reply = fuzz::bytesOf(data, size);
    block.LastReply = reply;
    decodeBlockReplyQuietly(reply, block, state.link, 0.0f);
    ConvertInstallerLog(state, true);
    // The records are copied before the later calls, which may change the log in the state.
    const auto decoded = state.installerLog.InstallerLog;
    // Each slot is checked, so even a record decoded from unusable bytes must hold a possible date
    // and time.
    for (const InstallerLogEntry& e : decoded)
        fuzz::require(e.Month >= 1 && e.Month <= 12 && e.Day >= 1 && e.Day <= 31 && e.Hour >= 0 && e.Hour <= 23 &&
                          e.Minute >= 0 && e.Minute <= 59,
                      "a decoded record outside the calendar");

    // What the program writes back must decode to the same records.
    ConvertInstallerLog(state, false);
    const QByteArray bytes = encodeInstallerLog(decoded);
    QList<qint32> values(bytes.size());
    // The cast keeps bytes from 0x80 upwards positive: 0xC8 becomes 200, not -56.
    for (qsizetype k = 0; k < bytes.size(); ++k)
        values[k] = static_cast<quint8>(bytes[k]);
    const auto again = decodeInstallerLog(values);
    for (int r = 0; r < InstallerLogSlots; ++r) {
        InstallerLogEntry a = decoded[r];
        InstallerLogEntry b = again[r];
        // The flag is made equal on both sides so that only the other fields decide; a record that
        // arrived with a bad checksum may return with a good one.
        a.ChecksumValid = b.ChecksumValid = true;
        fuzz::require(a == b, "an installer-log record changed on its way back to the ECU");
    }

    AppendInstallerLogRecord(state, 1);
    // The input's length gives a record number from 0 to 9.
    EraseInstallerLogRecord(state, static_cast<std::int32_t>(size % 10));
    fuzz::require(state.installerLog.Block17Patches.size() >= 1, "the log gave no patches");
    return 0;
}
