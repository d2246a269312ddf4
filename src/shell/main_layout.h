#pragma once

#include "shell/shell_forms.h"
#include "base/twips_rect.h"

#include <QtGlobal>

#include <optional>

struct ShellData;
class ShellWindow;

// Smaller sizes (a minimised window, for one) leave every form where it is.
inline constexpr double MinLayoutWidth = 11700.0;
inline constexpr double MinLayoutHeight = 6000.0;

bool isLaidOutSize(const TwipsSize& size);

// 12 above 19000 twips, 11 above 17625, 10 above 15765, else 9.
qint32 labelFontSizeForWidth(double width);

// Where the current page's large form goes.
TwipsRect pageRectangle(const TwipsSize& size);

// The bottom band (switch panel, dashboard strip, port-search banner) starts
// 120 twips below the home page.
inline double bottomBandTop(const TwipsRect& homePage) { return homePage.bottom() + 120.0; }

struct BottomBand {
    TwipsRect dashboard;
    TwipsRect portSearch;
    TwipsRect commutatore;
};
BottomBand bottomBandRects(const TwipsSize& size, double top);

// The whole layout for one outer size of the main window.
struct MainWindowLayout {
    qint32 labelFontSize = 9;
    TwipsRect connected;
    TwipsRect topBar; // both bars and the language bar share it
    TwipsRect page;
    BottomBand bottom;
    TwipsRect busyBanner;
};
std::optional<MainWindowLayout> computeMainWindowLayout(const TwipsSize& size);

// The form that ResizaFormPese moves for the page, when it moves one.
std::optional<ShellForm> pageFormMovedForPage(qint32 page);

// The main window's resize: label font size, every band and page, the
// current page's form, the pop-ups centred, the window's own font.
void MDIForm_Resize(ShellData& shell, ShellWindow& window);
// Moves only the current page's form of the page table to the page rectangle.
void ResizaFormPese(const ShellData& shell, ShellWindow& window);
