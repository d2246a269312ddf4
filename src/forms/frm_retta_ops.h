#pragma once

// What the core calls on the correction-line page. The line's model rules
// and its packing live in map/correction_line.h and run without the page.
class FrmRettaOps {
public:
    virtual ~FrmRettaOps() = default;
    // Full relayout and redraw from the model; enables the control frame
    // again after a posted line write.
    virtual void Ridisponi_TabMod() {}
    virtual void DeselezionaPuntiMod() {}
    // The point table and the alpha and offset boxes from the model.
    virtual void AggiornaStatoPuntoMod() {}
    // Dots, breakpoints and segments from table and model; animated lets
    // them appear one after another.
    virtual void PlottaMatricePuntiMod(bool animated) { (void)animated; }
    // Display tick: the live petrol and gas times on the line plot.
    virtual void VisualizzaPuntoInjTimeMod() {}
    virtual void CaricaLingua() {} // texts and font, also after a language change
    // Page entry: the switch to the ordinary map from access level 4420.
    virtual void SetCmdSwitch2MappaVisible(bool visible) { (void)visible; }
};
