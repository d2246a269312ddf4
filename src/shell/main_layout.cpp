/*
 * Turns the outer size of the main window, in twips, into rectangles and moves the forms into
 * them. computeMainWindowLayout is pure arithmetic and gives nothing below the minimum size, in
 * which case MDIForm_Resize touches no form. Otherwise the resize places the top band and the
 * pages first, then reads the home page's rectangle back to hang the bottom band under it.
 * ResizaFormPese places the current page's own form and works alone too, with a looser size check.
 */
#include "shell/main_layout.h"

#include "shell/page_table.h"
#include "forms/shell_data.h"
#include "shell/shell_window.h"

namespace {

constexpr double BandMargin = 120.0;   // left edge and top of the top band
constexpr double TopBandHeight = 750.0;
constexpr double BottomBandHeight = 1650.0;
constexpr double BarLeft = 1470.0;     // right of the connection box
constexpr double BusyBannerWidth = 3000.0;
constexpr double BusyBannerHeight = 375.0;

}

// Both limits are inclusive: 11700 by 6000 is still laid out.
bool isLaidOutSize(const TwipsSize& size)
{
    return size.width >= MinLayoutWidth && size.height >= MinLayoutHeight;
}

// Tested from the widest down, each limit exclusive: 17625 gives 10, while 17626 gives 11.
qint32 labelFontSizeForWidth(double width)
{
    if (width > 19000.0)
        return 12;
    if (width > 17625.0)
        return 11;
    if (width > 15765.0)
        return 10;
    return 9;
}

TwipsRect pageRectangle(const TwipsSize& size)
{
    // Height is what the bands leave over. An outer height of 9000 gives a page 5775 high ending
    // at 6765; the bottom band starts at 6885 and ends at 8535, which leaves 465 below it.
    return {BandMargin, 990.0, size.width - 345.0, size.height - 3225.0};
}

BottomBand bottomBandRects(const TwipsSize& size, double top)
{
    // The order must match the members of BottomBand. The port search spans the whole band and so
    // covers the other two: the switch panel ends at 1470, the dashboard starts at 1590, and
    // dashboard and port search share the right edge at width - 225.
    return {
        {1590.0, top, size.width - 1815.0, BottomBandHeight},
        {BandMargin, top, size.width - 345.0, BottomBandHeight},
        {BandMargin, top, 1350.0, BottomBandHeight},
    };
}

std::optional<MainWindowLayout> computeMainWindowLayout(const TwipsSize& size)
{
    if (!isLaidOutSize(size))
        return std::nullopt;
    MainWindowLayout layout;
    layout.labelFontSize = labelFontSizeForWidth(size.width);
    layout.connected = {BandMargin, BandMargin, 1350.0, TopBandHeight};
    layout.topBar = {BarLeft, BandMargin, size.width - 1695.0, TopBandHeight};
    layout.page = pageRectangle(size);
    layout.bottom = bottomBandRects(size, bottomBandTop(layout.page));
    layout.busyBanner = {(size.width - BusyBannerWidth) / 2.0, (size.height - BusyBannerHeight) / 2.0,
                         BusyBannerWidth, BusyBannerHeight};
    return layout;
}

std::optional<ShellForm> pageFormMovedForPage(qint32 page)
{
    // Some pages share a form, as Strategy and SequencePopUp do. Forms that MDIForm_Resize moves
    // to the page rectangle itself, such as FrmMatrix and FrmFirmware, are not listed, so those
    // pages fall to the default.
    switch (page) {
    case Pages::Changeover: return ShellForm::FRM_VEPCommutazione;
    case Pages::Diagnosis:
    case Pages::InjectorPopUp: return ShellForm::FRM_VEPDiagnosi;
    case Pages::SimplifiedMap:
    case Pages::Compensation: return ShellForm::FRM_VEPCarburazione;
    case Pages::CorrectionLine: return ShellForm::FrmRetta;
    case Pages::Strategy:
    case Pages::SequencePopUp: return ShellForm::FRM_VEPGestione;
    case Pages::Sensors: return ShellForm::FRM_VEPSensori;
    case Pages::LoadSave: return ShellForm::FRM_VEPLoadSave;
    case Pages::Obd: return ShellForm::FrmObd;
    case Pages::StartMenu: return ShellForm::FRM_VEPMenu;
    case Pages::Errors: return ShellForm::FrmError;
    case Pages::Logger: return ShellForm::FrmLogger;
    case Pages::AutoCalibration: return ShellForm::FrmAutoTuning;
    default: return std::nullopt;
    }
}

void MDIForm_Resize(ShellData& shell, ShellWindow& window)
{
    const TwipsSize size = window.outerSize();
    const std::optional<MainWindowLayout> layout = computeMainWindowLayout(size);
    if (!layout)
        return;
    // Stored before any form moves, so code that runs during a move already finds the new size.
    shell.LabelFontSize = layout->labelFontSize;

    window.moveForm(ShellForm::FRM_VEPConnected, layout->connected);
    window.moveForm(ShellForm::ParamTopBar, layout->topBar);
    window.moveForm(ShellForm::FRM_VEPMenuTop2, layout->topBar);
    for (ShellForm page : {ShellForm::FRM_VEPMain, ShellForm::FRM_VEPMap, ShellForm::FRM_VEPLambda, ShellForm::FrmMisc})
        window.moveForm(page, layout->page);

    // The bottom band follows wherever the home page really ended up.
    auto bottomBand = [&] { return bottomBandRects(size, bottomBandTop(window.formRect(ShellForm::FRM_VEPMain))); };
    // Each call of the lambda reads the home page's rectangle again, so these moves must stay
    // after the loop that places FRM_VEPMain.
    window.moveForm(ShellForm::FRM_VEPDashBoard, bottomBand().dashboard);
    window.moveForm(ShellForm::FRM_VEPPortSearch, bottomBand().portSearch);
    window.moveForm(ShellForm::FRM_VEPLanguage, layout->topBar);
    window.moveForm(ShellForm::FrmCommutatore, bottomBand().commutatore);
    window.moveForm(ShellForm::FrmUpdate, layout->busyBanner);
    window.moveForm(ShellForm::FrmMatrix, layout->page);
    window.moveForm(ShellForm::FrmFirmware, layout->page);

    ResizaFormPese(shell, window);
    for (ShellForm popUp : {ShellForm::FrmInjSetPopUp, ShellForm::FrmSeqInj, ShellForm::FrmCompensa})
        window.centerOverWindow(popUp);
    window.applyFontToWindow();
}

void ResizaFormPese(const ShellData& shell, ShellWindow& window)
{
    const std::optional<ShellForm> form = pageFormMovedForPage(shell.CurrentPage);
    // The size is checked here again because this function is also usable below the layout
    // minimum: 5000 by 4000 still gives a page of 4655 by 775.
    const TwipsRect page = pageRectangle(window.outerSize());
    // A window too small for a page (minimised) gives no size a form takes.
    if (form && page.width > 0.0 && page.height > 0.0)
        window.moveForm(*form, page);
}
