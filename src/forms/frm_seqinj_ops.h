#pragma once

#include "lang/cls_lingue.h"

#include <QString>

struct CoreContext;
// Defined with the injection-sequence logic, which the default answer asks.
bool isAdvancedInjectionSequence(const CoreContext& state);

// What the core calls on the injection-sequence page.
class FrmSeqInjOps {
public:
    virtual ~FrmSeqInjOps() = default;
    // The page's text for an acquisition the ECU could not make.
    virtual QString STR_IMPOSSIBILE() { return QString(); }
    // Refreshes the page from the blocks; all = every control.
    virtual void AggiornaSelezioni(bool all) { (void)all; }
    virtual void CaricaLingua() {} // texts and font, also after a language change
    // Where the window's texts start in the dictionary: its marker entry, -1
    // when there is none.
    virtual int SeqOffsetLingua(const ClsLingue& dictionary) const
    {
        return dictionary.findEntry(QStringLiteral("[FrmSeqInj]"), 0);
    }
    // Whether the ECU runs an advanced injection sequence; the page also
    // shows the answer in its check box.
    virtual bool SonoAnticipato(const CoreContext& state) { return isAdvancedInjectionSequence(state); }
};
