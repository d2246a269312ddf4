#pragma once

#include <QStringList>
#include <QtGlobal>

// What the display tick calls on the lambda page (page 14).
class FRM_VEPLambdaOps {
public:
    virtual ~FRM_VEPLambdaOps() = default;
    // The page's selections from the blocks.
    virtual void AggiornaSelezioni() {}
    // The live probe values; posts nothing.
    virtual void AggiornaVisualizzazioniLambda() {}
    // Table edits that came while another request ran, written once the
    // mailbox is free.
    virtual void writeWaitingEdits() {}
    virtual void CaricaLingua() {} // texts and font, also after a language change
    virtual void RiempiCmbSwtch(const QStringList& FileArr) { (void)FileArr; } // lists from ConfigLines
    // The controls page entry shows by edition and access level.
    virtual void ApplicaGatePagina(qint32 accessLevel, bool firstEdition)
    {
        (void)accessLevel;
        (void)firstEdition;
    }
};
