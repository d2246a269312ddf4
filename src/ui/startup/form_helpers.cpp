#include "ui/startup/form_helpers.h"

#include "base/numbers.h"
#include "base/system_info.h"
#include "ui/controls/text_fit.h"

#include <QScopeGuard>
#include <QWidget>

int twipsToPixels(int twips) { return roundHalfEvenToInt(twips / 15.0); }

void ApplyFontToForm(QWidget& form, int charset, const QString& fontName)
{
    // The form has set its texts just before: they fit again whatever the font.
    const auto refit = qScopeGuard([&form] { refitFormTexts(form); });
    if (fontName.isEmpty() || charset < 0 || charset > 255)
        return;
    for (QWidget* control : form.findChildren<QWidget*>()) {
        QFont font = control->font();
        font.setFamily(fontName);
        control->setFont(font);
    }
}

void SetTopmost(QWidget& window, qint16 flag)
{
    const bool onTop = flag == -1;
    if (window.windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    const QRect place = window.geometry();
    const bool visible = window.isVisible();
    // A window never placed is left to the window manager: pinning it at its
    // default (0, 0) puts its title bar above the screen.
    const bool placed = visible || window.testAttribute(Qt::WA_Moved);
    // Changing a window flag hides the window; it comes back where it was.
    window.setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (placed)
        window.setGeometry(place);
    if (visible)
        window.show();
}

void MakeTopmostOnNt(QWidget& form, qint16 flag, const WindowsVersionRecord& system)
{
    if (!IsOldWindowsName(system.Name))
        SetTopmost(form, flag);
}
