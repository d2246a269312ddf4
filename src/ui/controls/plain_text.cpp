#include "ui/controls/plain_text.h"

#include <QLabel>
#include <QTextDocument>

void showPlainText(QLabel& label) { label.setTextFormat(Qt::PlainText); }

void setPlainToolTip(QWidget& control, const QString& text)
{
    control.setToolTip(text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpacePre));
}
