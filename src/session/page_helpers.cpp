/*
 * Gives the pages three shared services: the wording of an ECU result code, two tests on block 2's
 * flags, and the redraw of the fuel map. The wording comes from a dictionary section located by
 * its marker at each call. Both tests read through settingsValue, which tells a missing value from
 * a zero one, and answer true when a value is missing.
 */
#include "session/page_helpers.h"

#include "config/core_context.h"
#include "forms/forms.h"
#include "forms/frm_matrix_ops.h"
#include "forms/frm_vepcarburazione_ops.h"
#include "link/ecu_block.h"
#include "link/link_context.h"

namespace {

QString resultText(const ClsLingue& dictionary, int section, int offset)
{
    return dictionary.VoceDizionario(dictionary.IdLingua(), section + offset);
}

QString twoLines(const ClsLingue& dictionary, int section, int first, int second)
{
    return resultText(dictionary, section, first) + QStringLiteral("\r\n") + resultText(dictionary, section, second);
}

// Block 2 values as the flag tests read them; nullopt when one is missing.
std::optional<qint32> settingsValue(const LinkContext& state, int index)
{
    const QList<EcuBlock>& blocks = state.link.EcuBlocks;
    if (blocks.size() <= EcuBlockIndex::Settings || !hasBlockValue(blocks[EcuBlockIndex::Settings], index))
        return std::nullopt;
    return blocks[EcuBlockIndex::Settings].Values[index];
}

}

QString EcuResultMessage(const ClsLingue& dictionary, quint8 code, bool alt3, bool alt4, bool alt6)
{
    const int marker = dictionary.findEntry(QStringLiteral("[VEP_Err2]"), 0);
    if (marker < 0)
        return QString();
    // Offsets count from the entry after the marker. With the marker at 200, s is 201, so code
    // 0xFD with alt3 joins entries 203 and 205.
    const int s = marker + 1;
    switch (code) {
    case 0xFF: return resultText(dictionary, s, 0);
    case 0xFE: return resultText(dictionary, s, 1);
    case 0xFD: return twoLines(dictionary, s, 2, alt3 ? 4 : 3);
    case 0xFC: return twoLines(dictionary, s, 5, alt4 ? 7 : 6);
    case 0xFB: return resultText(dictionary, s, 8);
    case 0xFA: return twoLines(dictionary, s, 9, alt6 ? 11 : 10);
    default: return QString();
    }
}

bool IsAdaptiveSourceEnabled(const LinkContext& state)
{
    const std::optional<qint32> flags = settingsValue(state, 2);
    if (!flags)
        return true;
    return (*flags & 0x08) != 0 || (*flags & 0x04) != 0;
}

bool IsAdaptivityRunning(const LinkContext& state)
{
    const std::optional<qint32> flags = settingsValue(state, 2);
    const std::optional<qint32> mapFlags = settingsValue(state, 5);
    // Both values are required: a missing parameter 5 gives true even when parameter 2 is there
    // with bit 0x20 clear.
    if (!flags || !mapFlags)
        return true;
    return (*flags & 0x20) != 0 || (*mapFlags & 0x10) != 0;
}

void ShowFuelMapInGrids(CoreContext& state)
{
    const QByteArray& map = state.map.FuelMap;
    state.forms.FrmMatrix->CaricaMatriceInGriglia(map, 1);
    state.forms.FRM_VEPCarburazione->CaricaMatriceInGriglia(map, 1);
    // An empty map puts 0 in the box, since map[0] may not be read then.
    state.forms.FRM_VEPCarburazione->CaricaMatriceInTextEasy(map.isEmpty() ? 0 : static_cast<quint8>(map[0]), 1);
}
