#pragma once

// What the display tick calls on the lambda page (page 14).
class FRM_VEPLambdaOps {
public:
    virtual ~FRM_VEPLambdaOps() = default;
    // The live probe values; posts nothing.
    virtual void AggiornaVisualizzazioniLambda() {}
};
