#pragma once

#include "pages/strategy/injection_sequence.h"

#include <QString>

// What the core calls on the injection-sequence page.
class FrmSeqInjOps {
public:
    virtual ~FrmSeqInjOps() = default;
    // The page's text for an acquisition the ECU could not make.
    virtual QString STR_IMPOSSIBILE() { return QString(); }
    // Refreshes the page from the blocks; all = every control.
    virtual void AggiornaSelezioni(bool all) { (void)all; }
    virtual void CaricaLingua() {} // texts and font, also after a language change
    // Whether the ECU runs an advanced injection sequence; the page also
    // shows the answer in its check box.
    virtual bool SonoAnticipato(const ProgramState& state) { return isAdvancedInjectionSequence(state); }
};
