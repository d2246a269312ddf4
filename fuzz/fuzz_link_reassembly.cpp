// Replies arriving in pieces, late, merged or as junk, through the link
// client's transaction loop over an in-memory pipe and a fake clock.
#include "fuzz_support.h"

#include "editions/edition.h"
#include "link/link_client.h"
#include "memory_link_channel.h"
#include "program/program_state.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>

namespace {

constexpr std::int64_t kWindowUs = 100'000;

struct Answer {
    QList<MemoryLinkChannel::Piece> pieces;
    QByteArray stream; // the pieces' bytes in arrival order
};

Answer answerFrom(FuzzedDataProvider& in)
{
    Answer answer;
    const int count = in.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < count; ++i) {
        MemoryLinkChannel::Piece piece;
        // Up to four windows late, in 1 ms steps.
        piece.afterUs = in.ConsumeIntegralInRange(0, 400) * 1000.0;
        const std::string bytes = in.ConsumeRandomLengthString(300);
        piece.bytes = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
        answer.pieces.append(piece);
    }
    QList<MemoryLinkChannel::Piece> ordered = answer.pieces;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.afterUs < b.afterUs; });
    for (const auto& piece : ordered)
        answer.stream.append(piece.bytes);
    return answer;
}

void checkTransaction(ProgramState& state, FakeClock& clock, MemoryLinkChannel& channel, FuzzedDataProvider& in)
{
    // Whatever is still on its way from the last exchange arrives first, and
    // junk may be waiting in the pipe: neither may answer this request.
    clock.advance(10.0 * kWindowUs);
    const std::string junk = in.ConsumeRandomLengthString(40);
    channel.arriveNow(QByteArray(junk.data(), static_cast<qsizetype>(junk.size())));

    const Answer answer = answerFrom(in);
    channel.scriptAnswer(answer.pieces);
    state.session.SessionState = in.ConsumeIntegralInRange(0, 8);
    // Each transaction stands for a fresh link: an earlier time-out would send nothing.
    state.session.ExitRequested = 0;
    state.session.LinkTimedOut = 0;

    QByteArray raw;
    const double start = clock.microseconds();
    const int result = SendLinkCommand(state, LINK_SEND_FRAME, QByteArray("\x41\x02\x03\x0D\x4F", 5), kWindowUs, raw);

    fuzz::require(result >= LINK_RESULT_OK && result <= LINK_RESULT_FAILED, "result out of range");
    fuzz::require(clock.microseconds() - start < 4.0 * kWindowUs + 50'000, "the transaction waited too long");
    fuzz::require(answer.stream.startsWith(raw), "the reply holds bytes that were not sent for this request");
    if (result == LINK_RESULT_FAILED)
        fuzz::require(raw.isEmpty() && state.session.ExitRequested == 1 && state.session.LinkTimedOut == 1,
                      "a time-out did not end the session");
    if (result == LINK_RESULT_OK) {
        const LinkRecordFraming framing = frameLinkReply(raw);
        fuzz::require(framing.state == LinkRecordFraming::State::Complete && framing.length == raw.size(),
                      "an accepted reply is not one whole record");
    }
    // Everything at once: the first whole record, and nothing after it.
    const bool allAtOnce = std::all_of(answer.pieces.begin(), answer.pieces.end(),
                                       [](const auto& p) { return p.afterUs == 0; });
    const LinkRecordFraming whole = frameLinkReply(answer.stream);
    if (allAtOnce && whole.state == LinkRecordFraming::State::Complete)
        fuzz::require(raw == answer.stream.left(whole.length), "a reply there at once was not taken whole");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Edition edition = makeFirstEdition();
    // Half the link client's poll step per pump: arrival times stay finer
    // than its polling.
    FakeClock clock(5000.0);
    SilentPrompts prompts;
    ProgramState state(edition, clock, prompts);
    auto owned = std::make_unique<MemoryLinkChannel>(clock);
    MemoryLinkChannel& channel = *owned;
    state.link.server.channel = std::move(owned);

    FuzzedDataProvider in(data, size);
    const int transactions = in.ConsumeIntegralInRange(1, 3);
    for (int i = 0; i < transactions; ++i)
        checkTransaction(state, clock, channel, in);
    return 0;
}
