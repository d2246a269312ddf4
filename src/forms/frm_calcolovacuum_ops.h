#pragma once

#include <QString>

// The vacuum prompt the OBD page's information buttons open.
class FrmCalcoloVacuumOps {
public:
    virtual ~FrmCalcoloVacuumOps() = default;
    // Kind 0 follows the load band, any other the rpm column. An empty
    // suggestion caption puts the prompt in Stop mode. Shows it without
    // waiting, owned by the main window.
    virtual void CaricaMessaggio(int kind, const QString& message, const QString& suggestion)
    {
        (void)kind;
        (void)message;
        (void)suggestion;
    }
    virtual void CaricaLingua() {}
};
