/*
 * Passes ECU news to the widgets that implement EcuValuesView, picked out of the application's
 * widgets by a cast.
 */
#include "ui/shell/ecu_view_walk.h"

#include "ui/controls/ecu_values_view.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>

void EcuViewWalk::connectionChanged()
{
    // A view may close or delete others while it redraws.
    QList<QPointer<QWidget>> open;
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->isVisible() && dynamic_cast<EcuValuesView*>(widget))
            open.append(widget);
    // The guarded pointer turns null if an earlier view deleted this widget; visibility is asked
    // again in case it was hidden.
    for (const QPointer<QWidget>& widget : open)
        if (widget && widget->isVisible())
            dynamic_cast<EcuValuesView*>(widget.data())->showConnection();
}

void EcuViewWalk::ecuRewritten(const EcuIdentity& before, const ConnectedEcu& now)
{
    // Hidden views are told too, unlike in connectionChanged.
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* view = dynamic_cast<EcuValuesView*>(widget))
            view->followRewrite(before, now);
}
