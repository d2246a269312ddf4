/*
 * Turns a line edit into a focus holder without frame or caret, the caret being hidden by a style
 * that reports its width as zero.
 */
#include "ui/controls/focus_sink.h"

#include <QLineEdit>
#include <QProxyStyle>

namespace {

class NoCaretStyle final : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_TextCursorWidth)
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

void makeCaretlessFocusSink(QLineEdit& box)
{
    box.setReadOnly(true);
    box.setFrame(false);
    auto* style = new NoCaretStyle;
    // setStyle takes no ownership, so the box becomes the style's parent.
    style->setParent(&box);
    box.setStyle(style);
    box.setFocusPolicy(Qt::StrongFocus);
}
