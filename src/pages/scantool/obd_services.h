#pragma once

#include "pages/scantool/scan_grid.h"
#include "pages/scantool/scan_tool_tables.h"

#include <QString>
#include <QtGlobal>

struct CoreContext;

// The scan-tool window's message box, its plate and its grid, as the OBD
// services write them.
class ScanServiceView {
public:
    virtual ~ScanServiceView() = default;
    virtual void setMessageText(const QString& text) = 0;
    virtual void setPlateText(const QString& text) = 0;
    virtual void setBoxesShown(bool shown) = 0;
    virtual quint32 messageBackColor() const = 0;
    virtual void setMessageBackColor(quint32 color) = 0;
    virtual ScanGrid& grid() = 0;
    // The grid's contents changed and may be shown.
    virtual void gridChanged() {}
};

// The OBD services the request executor runs through the scan-tool window:
// each asks the car through the ECU (command 0x0B) in link mode 2 under the
// long reply time-out and gives both back on every way out.
void ReadFreezeFrame(CoreContext& state, const ScanToolTables& tables, ScanServiceView& view);
// request 91: stored codes ($03); any other: pending codes ($07).
void ReadObdDtcs(CoreContext& state, const ScanToolTables& tables, ScanServiceView& view, qint32 request);
void ClearObdDtcs(CoreContext& state, const ScanToolTables& tables, ScanServiceView& view);
void ReadVehicleInfo(CoreContext& state, const ScanToolTables& tables, ScanServiceView& view);

// The OBD protocol code the ECU answers on (block 12 parameter 1).
qint32 ObdProtocolCode(const CoreContext& state);
