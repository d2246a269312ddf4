// The message dictionary from any lines, then every block it describes
// decoded and encoded, so odd field lists (positions, types, scales) meet
// the block codec too.
#include "fuzz_support.h"

#include "link/block_codec.h"
#include "link/message_dictionary.h"
#include "pages/logger/logger_samples.h"
#include "forms/forms.h"

namespace {

// A reply long enough for any frame, with varied bytes, and a short one.
QByteArray longReply()
{
    QByteArray reply(300, '\0');
    for (qsizetype i = 0; i < reply.size(); ++i)
        reply[i] = static_cast<char>(i * 37 + 11);
    return reply;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QByteArray replies[] = {longReply(), QByteArray("\x42\x01\x05\x0D\x00\x4B\x00", 7), QByteArray()};
    LinkData link;
    const MessageDictionaryResult result = applyMessageDictionaryLines(fuzz::linesOf(fuzz::bytesOf(data, size)), link);
    fuzz::require(result.ok == result.error.isEmpty(), "a result is ok with an error text, or failed without one");
    if (result.ok)
        fuzz::require(link.EcuBlocks.size() >= EcuBlockCount && link.PipeTimeout > 0,
                      "an accepted dictionary lacks blocks or timings");

    FakeClock clock(1000.0);
    Forms forms;
    LoggerData logger;
    const qint32 noPage = -1;
    LoggerSampleRecorder samples {logger, clock, forms, noPage};
    BlockDecodeContext context {link, samples, {}};
    for (qsizetype b = 0; b < link.EcuBlocks.size(); ++b) {
        EcuBlock& block = link.EcuBlocks[b];
        fuzz::require(block.FieldPositions.size() == block.FieldTypes.size() &&
                          block.FieldScales.size() == block.FieldTypes.size() &&
                          block.Values.size() == block.FieldTypes.size(),
                      "a block's field lists differ in length");
        for (const QByteArray& reply : replies) {
            block.LastReply = reply;
            DecodeBlockReply(reply, block, context);
            decodeBlockReplyQuietly(reply, block, link, 0.0f);
        }
        EncodeBlockValues(block);
    }
    return 0;
}
