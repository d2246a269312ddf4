#pragma once

#include <QByteArray>

// What the core calls on the correction-line page and its module.
class FrmRettaOps {
public:
    virtual ~FrmRettaOps() = default;
    // CorrectionLineTable from CorrectionLineModel.
    virtual void BuildCorrectionLineTable() {}
    // Writes CorrectionLineTable into the map's cells.
    virtual void PackCorrectionLineIntoMap(QByteArray& fuelMap) { (void)fuelMap; }
    // Page refreshes after the map or the line changed.
    virtual void CalcolaPuntiDaTabellaCorrezioni() {}
    virtual void Ridisponi_TabMod() {}
    virtual void DeselezionaPuntiMod() {}
    // Module routines: rebuild the correction-line table from a map, and the
    // line's model from that table.
    virtual void UnpackCorrectionLineFromMap(const QByteArray& fuelMap) { (void)fuelMap; }
    virtual void ReadCorrectionLineModel() {}
    // Display tick: the live petrol and gas times on the line plot.
    virtual void VisualizzaPuntoInjTimeMod() {}
    virtual void CaricaLingua() {} // texts and font, also after a language change
};
