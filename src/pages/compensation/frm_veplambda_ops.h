#pragma once

// What the display tick calls on the lambda page (page 14).
class FRM_VEPLambdaOps {
public:
    virtual ~FRM_VEPLambdaOps() = default;
    // The page's selections from the blocks.
    virtual void AggiornaSelezioni() {}
    // Writes block 11 with its patch list; true when written.
    virtual bool WriteEmulationBlock() { return false; }
    // The live probe values; posts nothing.
    virtual void AggiornaVisualizzazioniLambda() {}
};
