#include "session/live_polling.h"

#include "link/link_client.h"
#include "session/session_download_step.h"
#include "link/link_context.h"

namespace {

constexpr int ObdManagementValue = 2; // block 2
constexpr qint32 ObdManagementOn = 0x04;

// A reply the ECU did not give (status not 1), or one for another command
// or too short for the block's fields, would put junk into the live values
// the pages and the logger show: it leaves the block as it was.
void readPolledBlock(LinkContext& state, int blockIndex)
{
    QByteArray reply;
    if (readBlockReply(state, blockIndex, reply) == 0)
        storeAndDecode(state, blockIndex, reply);
}

void switchCyclicRead(LinkContext& state, int blockIndex, bool on)
{
    QByteArray text;
    text.append(char(blockIndex));
    text.append(char(on ? 1 : 0));
    if (SendLinkCommand(state, LINK_CYCLIC_READ, text, state.link.PipeTimeout) != 0)
        return;
    if (EcuBlock* block = sessionBlock(state, blockIndex))
        block->CyclicRead = on;
}

bool cyclicRead(LinkContext& state, int blockIndex)
{
    const EcuBlock* block = sessionBlock(state, blockIndex);
    return block && block->CyclicRead;
}

// Reads the block while the condition holds, with the link server's cyclic
// reading switched to follow it.
void pollWhile(LinkContext& state, int blockIndex, bool condition)
{
    if (condition) {
        if (!cyclicRead(state, blockIndex))
            switchCyclicRead(state, blockIndex, true);
        readPolledBlock(state, blockIndex);
    } else if (cyclicRead(state, blockIndex)) {
        switchCyclicRead(state, blockIndex, false);
    }
}

} // namespace

void PollLiveBlocks(LinkContext& state)
{
    quint8& counter = state.session.PollCounter;
    readPolledBlock(state, EcuBlockIndex::LiveData);
    if (counter == 6) {
        counter = 0;
        readPolledBlock(state, EcuBlockIndex::Settings);
    }
    const bool obdOn =
        (tableValueOr(state.link.EcuBlocks, EcuBlockIndex::Settings, ObdManagementValue) & ObdManagementOn) != 0;
    if (counter == 2)
        pollWhile(state, EcuBlockIndex::ObdData, obdOn);
    if (counter == 4)
        pollWhile(state, EcuBlockIndex::ObdPidValues, obdOn && state.session.ScanToolOpen == -1);
    ++counter;
}
