#pragma once

// What the start routine calls on the first-run language chooser.
class FrmLinguaOps {
public:
    virtual ~FrmLinguaOps() = default;
    // Shows the chooser modally; returns once the user has picked a language,
    // which the chooser has written as the current language.
    virtual void ShowModal() {}
};
