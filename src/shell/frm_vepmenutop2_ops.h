#pragma once

// What the core calls on the main bar.
class FRM_VEPMenuTop2Ops {
public:
    virtual ~FRM_VEPMenuTop2Ops() = default;
    // Presses button i: selects it and opens its page (6 = firmware page).
    virtual void BUT_Menu_Click(int index) { (void)index; }
};
