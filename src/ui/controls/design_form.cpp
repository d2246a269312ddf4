/*
 * Keeps a form's controls in step with its size: each resize event runs the layout for the new
 * size and then the form's own afterPlacing.
 */
#include "ui/controls/design_form.h"

#include "ui/controls/esc_key_preview.h"

#include <QResizeEvent>

namespace {

constexpr int TwipsPerPixel = 15;

} // namespace

// The division drops the remainder: 1000 twips become 66 pixels. Qt holds back the resize event of
// a hidden widget until it is shown, so no placing runs from here.
DesignForm::DesignForm(const TwipsSize& designSize, QWidget* parent) : QWidget(parent), layout_(designSize)
{
    // Whole pixels, cut as the forms have always been cut.
    resize(int(designSize.width) / TwipsPerPixel, int(designSize.height) / TwipsPerPixel);
}

void DesignForm::setBackground(const QColor& colour)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colour);
    setPalette(pal);
}

void DesignForm::previewEsc(std::function<void()> onEsc) { new EscKeyPreview(*this, std::move(onEsc)); }

void DesignForm::placeControls()
{
    layout_.apply(size());
    afterPlacing();
}

void DesignForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeControls();
}
