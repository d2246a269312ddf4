#pragma once

// What the core calls on the parameter bar (FRM_VEPMenuTopEx, or
// FRM_VEPMenuTop, by edition).
class ParamTopBarOps {
public:
    virtual ~ParamTopBarOps() = default;
    // Presses button i: selects it and opens its page.
    virtual void BUT_Menu_Click(int index) { (void)index; }
};
