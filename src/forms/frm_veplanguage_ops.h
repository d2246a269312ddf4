#pragma once

// What the core calls on the language bar.
class FRM_VEPLanguageOps {
public:
    virtual ~FRM_VEPLanguageOps() = default;
    // Flag buttons with the current language pressed, and the program font.
    virtual void CaricaLingua() {}
};
