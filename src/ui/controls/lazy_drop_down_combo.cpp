#include "ui/controls/lazy_drop_down_combo.h"

#include <QAbstractItemView>
#include <QEvent>

namespace {

bool listBuilt(const QComboBox& box)
{
    return box.findChild<QAbstractItemView*>() != nullptr;
}

// Below a box with a style sheet the list keeps the application's font, and a
// form's font reaches it only where the form finds it among the box's
// children, which a late list never is: the list takes the box's font when it
// is built and whenever the box's font changes.
void giveListBoxFont(QComboBox& box)
{
    box.view()->setFont(box.font());
}

} // namespace

LazyDropDownCombo::LazyDropDownCombo(QWidget* parent)
    : QComboBox(parent)
{
}

void LazyDropDownCombo::showPopup()
{
    settle();
    giveListBoxFont(*this);
    QComboBox::showPopup();
}

// Qt keeps the hint until the next font or style change; once one is taken,
// such changes must reach QComboBox again to drop it.
QSize LazyDropDownCombo::sizeHint() const
{
    measured_ = true;
    return QComboBox::sizeHint();
}

QSize LazyDropDownCombo::minimumSizeHint() const
{
    measured_ = true;
    return QComboBox::minimumSizeHint();
}

void LazyDropDownCombo::changeEvent(QEvent* event)
{
    if (holdsBack(*event)) {
        (event->type() == QEvent::StyleChange ? styleChanged_ : fontChanged_) = true;
        QWidget::changeEvent(event);
        return;
    }
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        settle();
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::FontChange && listBuilt(*this))
        giveListBoxFont(*this);
}

void LazyDropDownCombo::showEvent(QShowEvent* event)
{
    settle();
    QComboBox::showEvent(event);
}

bool LazyDropDownCombo::holdsBack(const QEvent& event) const
{
    return !settled_ && !measured_
        && (event.type() == QEvent::StyleChange || event.type() == QEvent::FontChange);
}

// Hands QComboBox the changes it missed; it reads only the box's present
// style and font, so one of each gives the list what every one would have.
void LazyDropDownCombo::settle()
{
    if (settled_)
        return;
    settled_ = true;
    if (styleChanged_) {
        QEvent change(QEvent::StyleChange);
        QComboBox::changeEvent(&change);
    }
    if (fontChanged_) {
        QEvent change(QEvent::FontChange);
        QComboBox::changeEvent(&change);
    }
    if (listBuilt(*this))
        giveListBoxFont(*this);
}
