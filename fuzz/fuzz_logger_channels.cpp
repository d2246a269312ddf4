// Any bytes as the channel-set file and as the variable list: eight or more
// channels, and a channel set written back reads the same.
#include "fuzz_support.h"

#include "pages/logger/logger_channels.h"

#include <fuzzer/FuzzedDataProvider.h>

// The input is split into two scratch files, which fillLoggerChannels turns into channels and
// variables. The channels are then written to a third file and read back. The comparison is
// between the filled channels and the reread ones, not with the input bytes, so damaged input only
// has to give a set that survives its own writing.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // A backslash followed by any other character ends this string, and the rest goes to the
    // variable list. Input without such a pair leaves the list file empty.
    const std::string first = in.ConsumeRandomLengthString(size);
    const std::string second = in.ConsumeRemainingBytesAsString();
    const QString set = fuzz::writeScratch(QStringLiteral("OsciSetMX.ini"), QByteArray::fromStdString(first));
    const QString list = fuzz::writeScratch(QStringLiteral("OsciList.ini"), QByteArray::fromStdString(second));
    QList<LoggerChannel> channels;
    QList<LoggerVariable> variables;
    fillLoggerChannels(set, list, 1, channels, variables);
    fuzz::require(channels.size() >= LoggerChannelCount, "fewer than eight channels");
    const QString again = fuzz::scratchPath(QStringLiteral("again.ini"));
    fuzz::require(WriteChannelSet(again, channels), "the channel set cannot be written");
    QList<LoggerChannel> read;
    ReadChannelSet(again, read);
    // The counts must agree first, because the loop indexes channels with positions taken from
    // read.
    fuzz::require(read.size() == channels.size(), "a written channel set reads back another count");
    for (qsizetype k = 0; k < read.size(); ++k) {
        fuzz::require(read[k].VariableId == channels[k].VariableId && read[k].Zoom == channels[k].Zoom
                          && read[k].Offset == channels[k].Offset && read[k].Visible == channels[k].Visible,
                      "a written channel reads back otherwise");
    }
    return 0;
}
