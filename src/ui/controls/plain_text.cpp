#include "ui/controls/plain_text.h"

#include <QLabel>
#include <QTextDocument>

void showPlainText(QLabel& label) { label.setTextFormat(Qt::PlainText); }

void setPlainToolTip(QWidget& control, const QString& text)
{
    // Qt shows a tooltip that does not look like markup as it is.
    control.setToolTip(Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpacePre) : text);
}
