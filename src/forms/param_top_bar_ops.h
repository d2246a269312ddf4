#pragma once

#include <QString>

// What the core calls on the parameter bar (FRM_VEPMenuTopEx, or
// FRM_VEPMenuTop, by edition).
class ParamTopBarOps {
public:
    virtual ~ParamTopBarOps() = default;
    // Presses button i: selects it and opens its page.
    virtual void BUT_Menu_Click(int index) { (void)index; }
    // Captions and font; the bar finds its first caption entry (PosLingua).
    virtual void CaricaLingua() {}
    // The dictionary entry of button 0's caption; button i's is PosLingua + i.
    virtual int PosLingua() { return 0; }
    virtual void SetBUT_MenuCaption(int index, const QString& caption)
    {
        (void)index;
        (void)caption;
    }
    // Shows the buttons this edition's bar offers.
    virtual void VisualizzaIlGiusto() {}
    virtual void SetEnabled(bool enabled) { (void)enabled; }
};
