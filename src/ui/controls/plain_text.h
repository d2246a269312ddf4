#pragma once

class QLabel;
class QString;
class QWidget;

// Texts from files, the dictionary and the ECU are shown as the characters
// they hold: Qt would otherwise take one that starts a tag for markup, draw
// it and load what it names.

void showPlainText(QLabel& label);

// A tooltip is read as markup whenever it looks like markup, so the text goes
// in escaped where it would be taken for markup; an empty text still means
// no tooltip.
void setPlainToolTip(QWidget& control, const QString& text);
