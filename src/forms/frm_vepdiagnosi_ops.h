#pragma once

#include <QString>

// What the display tick calls on the diagnosis page (pages 22 and 3).
class FRM_VEPDiagnosiOps {
public:
    virtual ~FRM_VEPDiagnosiOps() = default;
    // The condition icons; posts request 4 for a marked error clear.
    virtual void AggiornaRealTime() {}
    // The per-injector test rows; posts request 13 for a pending test.
    virtual void AggiornaIniettorame() {}
    // Every 2 s, unless a request is pending or the program is offline, posts request 2.
    virtual void RichiediAggiornamentoBlocco3() {}
    virtual void CaricaLingua() {} // texts and font, also after a language change
    virtual void PredisponiDiagnosi() {} // pictures, thresholds and pressure table from ConfigLines
    // The result icons of the guided rows from GuidedTestStates.
    virtual void AggiornaStato() {}
    // The suggestion text the wizard leaves when it closes.
    virtual void setSuggestion(const QString& text) { (void)text; }
    // Page entry: guided tests 3 to 6 only on a newer HW3 firmware.
    virtual void applyFirmwareGate(bool newHw3Firmware) { (void)newHw3Firmware; }
};
