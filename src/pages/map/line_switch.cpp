#include "pages/map/line_switch.h"

#include "link/correction_line.h"
#include "link/request_gate.h"
#include "session/request_codes.h"
#include "config/core_context.h"
#include "forms/frm_retta_ops.h"
#include "forms/forms.h"

bool SwitchMapToCorrectionLine(CoreContext& state, const ConnectedEcu& shownFrom)
{
    if (state.link.PendingRequest != 0)
        return false;
    MapData& map = state.map;
    // The new line starts without an offset; one the ECU still holds from
    // map mode would lift every point of it.
    DisponiMatriceModDefault(map.CorrectionLineModel);
    map.CorrectionLineModel.offset = 0;
    QList<ParamPatch> builtPatches;
    BuildCorrectionLineTable(map.CorrectionLineTable, map.CorrectionLineModel, builtPatches);
    ConvertMapToCorrectionLine(map.InjTimeAxis, map.FuelMap, map.CorrectionLineTable);
    CalcolaPuntiDaTabellaCorrezioni(map.CorrectionLineTable, map.CorrectionLineModel, 0);
    ControllaScavalcamentoPunti(map.CorrectionLineModel);
    FrmRettaOps& line = *state.forms.FrmRetta;
    line.PlottaMatricePuntiMod(true);
    line.AggiornaStatoPuntoMod();
    line.DeselezionaPuntiMod();
    // The redraw waits and lets events run: the mailbox may have filled.
    return stageAndPost(state.link, *state.forms.FrmUpdate, REQ_SWITCH_TO_CORRECTION_LINE, true, [&state] {
        MapData& m = state.map;
        InvalidateFuelMapUndo(m);
        m.MapDescriptorEdit = m.MapDescriptor;
        if (m.MapDescriptorEdit.size() > MapDescriptorFlagsByte)
            m.MapDescriptorEdit[MapDescriptorFlagsByte] =
                static_cast<char>(static_cast<quint8>(m.MapDescriptorEdit[MapDescriptorFlagsByte]) | MapFlagCorrectionLine);
        state.requests.Block15Patches = {ParamPatch {0, LineOffsetParameter, 0}};
    }, shownFrom);
}
