#pragma once

// What the core calls on the injection-sequence page.
class FrmSeqInjOps {
public:
    virtual ~FrmSeqInjOps() = default;
    // Refreshes the page from the blocks; all = every control.
    virtual void AggiornaSelezioni(bool all) { (void)all; }
};
