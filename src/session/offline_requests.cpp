/*
 * Carries out write requests when no ECU is connected, by changing the local block values, reply
 * images, map descriptor and correction line. ApplyOfflineRequest is the dispatcher: its tests are
 * independent, so one code can pass through several steps in a fixed order. Patch lists change the
 * values first and the image is encoded from them; prepared write frames go the other way,
 * becoming a reply image from which the values are decoded. Patch lists and frames are emptied
 * once used, apart from the lambda emulation list.
 */
#include "session/offline_requests.h"

#include "link/block_codec.h"
#include "link/ecu_frame.h"
#include "session/offline_block_images.h"
#include "forms/page_refresh.h"
#include "link/correction_line.h"
#include "session/block_writers.h"
#include "session/request_codes.h"
#include "session/request_executor.h"
#include "session/session_download_step.h"
#include "session/session_tick.h"
#include "config/core_context.h"
#include "forms/page_ids.h"
#include "forms/frm_injsetpopup_ops.h"
#include "forms/frm_mappetta_ops.h"
#include "forms/frm_matrix_ops.h"
#include "forms/frm_obd_ops.h"
#include "forms/frm_retta_ops.h"
#include "forms/frm_tester_ops.h"
#include "forms/frm_vepcarburazione_ops.h"
#include "forms/frm_vepcommutazione_ops.h"
#include "forms/frm_vepmap_ops.h"
#include "forms/frm_vepsensori_ops.h"
#include "forms/mdi_frm_ops.h"
#include "forms/forms.h"

#include <initializer_list>

namespace {

constexpr quint8 ReplyCommandBlock2 = 0x0D;
constexpr quint8 ReplyCommandBlock3 = 0x0E;
constexpr quint8 ReplyCommandBlock11 = 0x41;
constexpr quint8 ReplyCommandBlock12 = 0x44;
constexpr quint8 ReplyCommandBlock14 = 0x62;
constexpr quint8 ReplyCommandBlock15 = 0x6E;
constexpr quint8 ReplyCommandBlock19 = 0x92;
constexpr quint8 ReplyCommandBlock20 = 0x9B;
constexpr quint8 ReplyCommandBlock6 = 0x3C;
// Both lengths are the data count plus four: 0x24 is 36 for 32 data bytes, 0x44 is 68 for 64.
constexpr quint8 ShortVectorLength = 0x24; // 32 data bytes
constexpr quint8 LongVectorLength = 0x44;  // 64 data bytes
// A prepared frame is sent only when it is longer than these (characters).
constexpr int ChangeoverFrameMinimum = 6;
// Four bytes precede the data in a write frame and one follows, so a compensation frame needs at
// least six bytes to carry data.
constexpr int CompensationFrameMinimum = 5;


// The entry both matches the request's selector and indexes its prepared frame.
struct CompensationImage {
    int entry;
    quint8 lengthByte;
    quint8 command;
    int block;
};
constexpr CompensationImage CompensationImages[] = {
    {CompensationEntry::GasTemperature, ShortVectorLength, 0x37, EcuBlockIndex::GasTempCompensation},
    {CompensationEntry::ReducerTemperature, ShortVectorLength, 0x36, EcuBlockIndex::ReducerTempCompensation},
    {CompensationEntry::Pressure, LongVectorLength, 0x38, EcuBlockIndex::PressureCompensation},
    {CompensationEntry::LeanOut, LongVectorLength, 0x5D, EcuBlockIndex::LeanOutCompensation},
    {CompensationEntry::MultiAir, LongVectorLength, 0x76, EcuBlockIndex::MultiAirCompensation},
};

bool isOneOf(qint32 request, std::initializer_list<qint32> codes)
{
    for (qint32 code : codes) {
        if (code == request)
            return true;
    }
    return false;
}

// The first edition's request 1 writes blocks 3 and 14 and the descriptor as
// well; the second edition's only block 2.
bool fullObdSetup(const CoreContext& state, qint32 request)
{
    return request == REQ_WRITE_OBD_SETUP && state.edition.isFirst();
}

// Applies a block's pending patches and rebuilds its reply image. A refused list stays pending and
// the failure is shown; a missing block or list returns false without a message. The OBD steps use
// the result to decide whether to copy PID slots onward.
bool blockStep(CoreContext& state, int block, quint8 command)
{
    QList<ParamPatch>* patches = blockPatchList(state, block);
    EcuBlock* target = sessionBlock(state, block);
    if (!patches || !target)
        return false;
    if (!ApplyPatchList(state, block, *patches)) {
        showRequestFailure(state, RequestFailedEntry);
        return false;
    }
    *patches = emptyPatchList();
    target->LastReply = BuildReplyFrame(*target, command);
    return true;
}

// Here the image is the source and the values follow from it, the reverse of blockStep. A block
// the session lacks is left out.
void storeImage(CoreContext& state, int block, const QByteArray& image)
{
    if (sessionBlock(state, block))
        storeAndDecode(state, block, image);
}

void block3Step(CoreContext& state, qint32 request)
{
    const bool writesBlock3 = isOneOf(request, {REQ_WRITE_BLK3, REQ_WRITE_BLK3_AND_PRESSURE, REQ_WRITE_SERVICES,
                                                REQ_WRITE_BLK3_EMULATION, REQ_WRITE_BLK3_BLK15,
                                                REQ_WRITE_BLK14_THEN_BLK3})
                              || fullObdSetup(state, request);
    if (!writesBlock3)
        return;
    blockStep(state, EcuBlockIndex::GasParameters, ReplyCommandBlock3);
    RefreshOpenPage(state, PageRefresh::OfflineBlock3Written);
}

void lambdaEmulationStep(CoreContext& state)
{
    EcuBlock* lambda = sessionBlock(state, EcuBlockIndex::LambdaEmulation);
    // The list stays: the lambda page rebuilds it before every post.
    if (!lambda || !ApplyPatchList(state, EcuBlockIndex::LambdaEmulation, state.requests.Block11Patches)) {
        showRequestFailure(state, RequestFailedEntry);
        return;
    }
    lambda->LastReply = BuildReplyFrame(*lambda, ReplyCommandBlock11);
}

void changeoverDelayStep(CoreContext& state)
{
    QByteArray& frame = state.requests.ChangeoverDelayFrame;
    if (frame.size() <= ChangeoverFrameMinimum)
        return;
    // The frame is a reference into the request data, so it is converted before it is cleared;
    // clearing keeps a later request from storing the same image again.
    const QByteArray image = convertWriteFrameToReply(frame, ShortVectorLength, ReplyCommandBlock6);
    frame.clear();
    storeImage(state, EcuBlockIndex::ChangeoverDelays, image);
}

void compensationStep(CoreContext& state, qint32 request)
{
    RequestData& r = state.requests;
    // The combined request concerns pressure alone, so a selector left from an earlier request is
    // overridden.
    if (request == REQ_WRITE_BLK3_AND_PRESSURE)
        r.CompensationSelector = CompensationEntry::Pressure;
    for (const CompensationImage& c : CompensationImages) {
        if (r.CompensationSelector != CompensationEntry::All && r.CompensationSelector != c.entry)
            continue;
        QByteArray& frame = r.CompensationFrames[c.entry];
        if (frame.size() <= CompensationFrameMinimum)
            continue;
        const QByteArray image = convertWriteFrameToReply(frame, c.lengthByte, c.command);
        frame.clear();
        storeImage(state, c.block, image);
    }
}

void cylinderCountStep(CoreContext& state)
{
    EcuBlock* gas = sessionBlock(state, EcuBlockIndex::GasParameters);
    if (!gas)
        return;
    // Read from the page's staged copy before the tick refreshes that copy.
    const EcuBlock& staged = state.session.Block3Edit;
    // Only these two values are taken from the staged copy; its other edits stay out of the block.
    for (int index : {1, 0}) {
        if (hasBlockValue(*gas, index) && hasBlockValue(staged, index))
            gas->Values[index] = staged.Values[index];
    }
    DeriveCylinderEnableFlags(state);
    gas->LastReply = BuildReplyFrame(*gas, ReplyCommandBlock3);
    state.forms.FrmInjSetPopUp->AggiornaSelezioni(true);
    state.forms.FRM_VEPCommutazione->AggiornaSelezioni();
    state.forms.FRM_VEPSensori->AggiornaSelezioni();
}

void correctionLineStep(CoreContext& state, qint32 request)
{
    MapData& map = state.map;
    // OR keeps the descriptor's other flags. offlineDescriptorMapPage tests this one, so it must
    // be set before the page is chosen below.
    if (map.MapDescriptor.size() > MapDescriptorFlagsByte)
        map.MapDescriptor[MapDescriptorFlagsByte] =
            static_cast<char>(static_cast<quint8>(map.MapDescriptor[MapDescriptorFlagsByte]) | MapFlagCorrectionLine);
    // The table is packed into the map and read back, so it ends up holding what the map bytes can
    // represent. The points are calculated from that table and have to wait for it.
    BuildCorrectionLineTable(state);
    PackCorrectionLineIntoMap(map.FuelMap, map.CorrectionLineTable);
    UnpackCorrectionLineFromMap(map.FuelMap, map.CorrectionLineTable);
    if (state.shell.MappettaOpen == 1)
        state.forms.FrmMappetta->DisponiRegioniCarico();
    CalcolaPuntiDaTabellaCorrezioni(state);
    state.forms.FrmRetta->Ridisponi_TabMod();
    if (request == REQ_SWITCH_TO_CORRECTION_LINE)
        state.forms.MDIFrm->SelezioneScheda(offlineDescriptorMapPage(state));
}

void descriptorPagesStep(CoreContext& state, qint32 request)
{
    // ApplyOfflineRequest has already applied the descriptor edit for this code, so the page is
    // chosen from the new flags.
    if (request == REQ_WRITE_FUEL_MAP_BLK15)
        state.forms.MDIFrm->SelezioneScheda(offlineDescriptorMapPage(state));
    // Online these requests write the edited descriptor; offline it must be
    // taken over too, or the edit would be lost.
    if (request == REQ_WRITE_MAP_DESC_58 || fullObdSetup(state, request))
        ApplyMapDescriptorEdit(state);
    RefreshOpenPage(state, PageRefresh::OfflineMapDescriptorWritten);
}

void obdStepsAndTables(CoreContext& state, qint32 request)
{
    if (isOneOf(request, {REQ_WRITE_BLK12, REQ_WRITE_BLK12_BLK20})) {
        // The PID slots are copied to block 19 only after block 12 took its edits; a refused list
        // leaves both blocks as they were.
        if (blockStep(state, EcuBlockIndex::ObdData, ReplyCommandBlock12))
            SyncObdBlocksOffline(state, request);
    }
    if (isOneOf(request, {REQ_WRITE_BLK14, REQ_WRITE_BLK14_THEN_BLK3}) || fullObdSetup(state, request))
        blockStep(state, EcuBlockIndex::ObdSettings2, ReplyCommandBlock14);
    if (request == REQ_WRITE_BLK19) {
        if (blockStep(state, EcuBlockIndex::ObdSettings3, ReplyCommandBlock19))
            SyncObdBlocksOffline(state, request);
    }
    if (isOneOf(request, {REQ_WRITE_BLK20, REQ_WRITE_BLK15_BLK20, REQ_WRITE_BLK12_BLK20})) {
        blockStep(state, EcuBlockIndex::ObdErrors, ReplyCommandBlock20);
        state.forms.FrmObd->AggiornaElencoErroriSelettiviOBD();
    }
}

} // namespace

// Rewrites a write frame as the reply that reading the block would give. A 37-byte frame gives up
// bytes 4 to 35, so the image has 5 + 32 + 1 = 38 bytes. The length byte is taken as passed, so it
// must suit the frame's data; a frame of five bytes or fewer yields an image without data.
QByteArray convertWriteFrameToReply(const QByteArray& frame, quint8 lengthByte, quint8 command)
{
    QByteArray image;
    image.append(static_cast<char>(EcuReplyFirstByte));
    image.append(static_cast<char>(EcuReplySecondByte));
    image.append(static_cast<char>(lengthByte));
    image.append(static_cast<char>(command));
    image.append('\0');
    if (frame.size() > 5)
        image.append(frame.mid(4, frame.size() - 5));
    image.append(static_cast<char>(ComputeXorChecksum(image)));
    return image;
}

qint32 offlineDescriptorMapPage(const CoreContext& state)
{
    const QByteArray& descriptor = state.map.MapDescriptor;
    // The correction line flag takes precedence; a descriptor too short to hold it falls through
    // to descriptorMapPage.
    const bool correctionLine = descriptor.size() > MapDescriptorFlagsByte
                                && (static_cast<quint8>(descriptor[MapDescriptorFlagsByte]) & MapFlagCorrectionLine);
    return correctionLine ? Pages::CorrectionLine : descriptorMapPage(state);
}

// Several tests can match one code: REQ_WRITE_SERVICES updates block 3, then 2, then 15, and the
// first edition's REQ_WRITE_OBD_SETUP goes through blocks 3 and 2, the descriptor and block 14. A
// code that matches nothing changes nothing.
void ApplyOfflineRequest(CoreContext& state, qint32 request)
{
    if (request == REQ_SEND_RESULT_TABLE)
        state.forms.FrmObd->AggiornaVisualizzazione();
    block3Step(state, request);
    if (isOneOf(request, {REQ_WRITE_OBD_SETUP, REQ_WRITE_SERVICES, REQ_WRITE_BLK2}))
        blockStep(state, EcuBlockIndex::Settings, ReplyCommandBlock2);
    if (isOneOf(request, {REQ_WRITE_EMULATION, REQ_WRITE_BLK3_EMULATION}))
        lambdaEmulationStep(state);
    if (request == REQ_WRITE_CHANGEOVER_DELAY)
        changeoverDelayStep(state);
    if (isOneOf(request, {REQ_WRITE_COMPENSATION, REQ_WRITE_BLK3_AND_PRESSURE}))
        compensationStep(state, request);
    if (request == REQ_CYLINDER_SETUP)
        cylinderCountStep(state);
    if (request == REQ_WRITE_MAP_AXES) {
        // The axes are already in the map data; offline there is nothing left but to show them.
        state.forms.FrmMatrix->CaricaAssiInMatrice(state.map.RpmAxis, state.map.InjTimeAxis);
        state.forms.FRM_VEPCarburazione->CaricaAssiInMatrice(state.map.RpmAxis, state.map.InjTimeAxis);
    }
    if (isOneOf(request, {REQ_WRITE_CORRECTION_LINE, REQ_SWITCH_TO_CORRECTION_LINE}))
        correctionLineStep(state, request);
    if (isOneOf(request, {REQ_WRITE_MAP_DESC, REQ_WRITE_FUEL_MAP_BLK15})) {
        // Applied first so the page is reselected with the new descriptor in place. For
        // REQ_WRITE_FUEL_MAP_BLK15 descriptorPagesStep then chooses a page again.
        ApplyMapDescriptorEdit(state);
        state.forms.MDIFrm->SelezioneScheda(state.shell.CurrentPage);
    }
    if (isOneOf(request, {REQ_WRITE_FUEL_MAP, REQ_WRITE_BANK_MASK, REQ_WRITE_FUEL_MAP_BLK15, REQ_WRITE_MAP_DESC_58})
        || fullObdSetup(state, request))
        descriptorPagesStep(state, request);
    obdStepsAndTables(state, request);
    if (isOneOf(request, {REQ_WRITE_CORRECTION_LINE, REQ_WRITE_SERVICES, REQ_WRITE_BLK15, REQ_WRITE_BLK3_BLK15,
                          REQ_WRITE_BLK15_BLK20}))
        blockStep(state, EcuBlockIndex::ExtendedSettings, ReplyCommandBlock15);
    if (request == REQ_WRITE_ADAPT_LOCK)
        state.forms.FRM_VEPMap->AggiornaSelezioniUnaTantum();
    // The scan tool disables itself while it waits for its request; a
    // request dropped here must not leave it disabled.
    if (isOneOf(request, {REQ_SCAN_FREEZE_FRAME, REQ_SCAN_STORED_DTCS, REQ_SCAN_VEHICLE_INFO, REQ_SCAN_CLEAR_DTCS,
                          REQ_SCAN_PENDING_DTCS}))
        state.forms.FrmTester->SetEnabled(true);
}
