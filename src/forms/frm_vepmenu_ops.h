#pragma once

// What the main window and its display tick call on the start menu page.
class FRM_VEPMenuOps {
public:
    virtual ~FRM_VEPMenuOps() = default;
    // The display tick's refresh of the menu's pictures while page 16 shows.
    virtual void AggiornaIcone() {}
    // The marine-engine rule shows or hides round buttons 0..2 and titles 0..2.
    virtual void SetBUT_RoundVisible(int index, bool visible)
    {
        (void)index;
        (void)visible;
    }
    virtual void SetLAB_TitleVisible(int index, bool visible)
    {
        (void)index;
        (void)visible;
    }
    virtual void CaricaLingua() {} // titles and font, also after a language change
    virtual void UpdateDiscrepanza() {} // the parameters picture, each time page 16 is shown
};
