#pragma once

// What the core calls on the main bar.
class FRM_VEPMenuTop2Ops {
public:
    virtual ~FRM_VEPMenuTop2Ops() = default;
    // Presses button i: selects it and opens its page (6 = firmware page).
    virtual void BUT_Menu_Click(int index) { (void)index; }
    // Captions from the dictionary and the program font.
    virtual void CaricaLingua() {}
    virtual void SetBUT_MenuVisible(int index, bool visible)
    {
        (void)index;
        (void)visible;
    }
    virtual void SetEnabled(bool enabled) { (void)enabled; }
};
