// The injector trim pop-up's and the injection-sequence window's rules over
// arbitrary block 1, 2, 3 and 15 values and descriptor bytes: cylinder
// counts, offsets, maps, modes and injector states.
#include "fuzz_support.h"

#include "editions/edition.h"
#include "link/ecu_block.h"
#include "link/map_data.h"
#include "forms/frm_vepcommutazione_ops.h"
#include "forms/frm_vepgestione_ops.h"
#include "pages/strategy/injection_sequence.h"
#include "pages/strategy/injector_trim.h"
#include "pages/strategy/sequence_window.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "base/user_prompts.h"

#include <cstring>

namespace {

// Four bytes of the input as one value, 0 once it runs out.
qint32 take(const QByteArray& bytes, qsizetype& at)
{
    quint32 v = 0;
    // The first byte becomes the highest. Past the end zeros are shifted in, so a remaining 01 02
    // gives 0x01020000, and the position still advances by four.
    for (int k = 0; k < 4; ++k, ++at)
        v = (v << 8) | (at < bytes.size() ? quint8(bytes[at]) : 0u);
    qint32 s;
    // Copying the bytes keeps the bit pattern, so 0xFFFFFFFF becomes -1.
    std::memcpy(&s, &v, sizeof s);
    return s;
}

// Small values most of the time, so the counts and maps land where the rules branch.
qint32 takeValue(const QByteArray& bytes, qsizetype& at)
{
    const qint32 v = take(bytes, at);
    // Bit 8 decides: when set, the whole value passes, so 0x105 stays 261. When clear, the low
    // byte less 16 gives -16 to 239, so 0x15 becomes 5. Once the input has run out, each value is
    // -16.
    return (v & 0x100) ? v : (v & 0xFF) - 16;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    Edition edition = makeFirstEdition();
    FakeClock clock;
    SilentPrompts prompts;
    ProgramState state(edition, clock, prompts);
    state.link.EcuBlocks = QList<EcuBlock>(EcuBlockCount);
    qsizetype at = 0;
    // The order of the blocks fixes which input bytes fill which block, so changing it alters what
    // existing inputs mean.
    for (int b : {EcuBlockIndex::LiveData, EcuBlockIndex::Settings, EcuBlockIndex::GasParameters,
                  EcuBlockIndex::ExtendedSettings}) {
        EcuBlock& block = state.link.EcuBlocks[b];
        // Some blocks shorter than the rules' indices.
        resizeBlockFields(block, 40 + (at < bytes.size() ? quint8(bytes[at]) % 60 : 60));
        for (qint32& v : block.Values)
            v = takeValue(bytes, at);
    }
    // The descriptor may come out shorter than 16 bytes, or empty when the blocks have used up the
    // input.
    state.map.MapDescriptor = bytes.mid(at, 16);
    // The input's length picks the access level, which costs no input bytes: 30 bytes give 4369
    // and 31 give 4386.
    state.shell.AccessLevel = (bytes.size() % 3 == 0) ? 4369 : (bytes.size() % 3 == 1 ? 4386 : 4420);

    const int rows = injectorRowCount(state);
    fuzz::require(rows >= 0 && rows <= InjectorRows, "a row count beyond the eight rows");
    // All the rows are tried, including those beyond the count for this state, so the row
    // functions must cope with an unused row.
    for (int i = 0; i < InjectorRows; ++i) {
        const InjectorRowTexts t = injectorRowTexts(state, i);
        fuzz::require(!t.gas.isEmpty() && !t.petrol.isEmpty() && !t.offset.isEmpty(), "an empty row text");
        for (TrimStep step : {TrimStep::Minus, TrimStep::Plus, TrimStep::Reset}) {
            // An empty result means there is no new offset and is allowed; only an offset that is
            // returned must lie in the range.
            const std::optional<qint32> next = steppedOffset(injectorOffset(state, i), step);
            fuzz::require(!next || (*next >= TrimMinimum && *next <= TrimMaximum), "a trim outside the range");
            // Without a new offset the patches are still built, for 0, so the row and link rules
            // run for each step.
            const QList<ParamPatch> patches = trimPatches(next.value_or(0), i, injectorLinkMask(state.map.MapDescriptor), rows);
            fuzz::require(!patches.isEmpty() && patches.size() <= InjectorRows, "a patch list of no or too many rows");
            for (const ParamPatch& p : patches)
                fuzz::require(p.index >= 17 && p.index <= 24, "a patch outside the offsets");
        }
        // A request left pending by an earlier edit could affect the next one, so the mark is
        // cleared before each.
        state.link.PendingRequest = 0;
        EditInjectorTrim(state, i, TrimStep::Plus, state.link.Connected);
        state.link.PendingRequest = 0;
        EditInjectorLink(state, i, (i & 1) != 0, state.link.Connected);
    }
    const TrimPopUpPlaces places = trimPopUpPlaces(9390, rows, rows);
    fuzz::require(places.height > 0, "a layout without height");

    const SequenceView v = sequenceView(state);
    fuzz::require(v.items.size() <= SequenceChannels, "more items than channels");
    // Only the upper end is checked, so a negative selection passes.
    for (const SequenceChannelView& c : v.channels)
        fuzz::require(c.selected < v.items.size(), "a selection beyond the list");
    fuzz::require(v.advanced == isAdvancedInjectionSequence(state), "two answers to the advanced test");
    injectorNotUsable(state);
    sequenceEngineReady(state);
    const QByteArray& d = state.map.MapDescriptor;
    const FRM_VEPGestioneOps strategyPage;
    // Byte 15 exists only in a descriptor of 16 bytes; a shorter one passes 0 instead.
    strategyNote(d.size() > 15 ? quint8(d[15]) : 0, state.shell.AccessLevel, strategyPage);
    const FRM_VEPCommutazioneOps changeoverPage;
    acquisitionNoticeLines(state, changeoverPage);
    state.link.PendingRequest = 0;
    // Both numbers follow from the input's length, 0 to 8 and 0 to 4: an input of 23 bytes gives 5
    // and 3.
    SetSequenceChannel(state, bytes.size() % 9, bytes.size() % 5, {}, state.link.Connected);
    state.link.PendingRequest = 0;
    ResetSequence(state, state.link.Connected);
    state.link.PendingRequest = 0;
    AcquireSequence(state, state.link.Connected);
    return 0;
}
