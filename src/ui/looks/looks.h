#pragma once

class QWidget;

// The looks several forms share, kept in one style sheet (looks.qss) and
// picked there by the control's "look" property.
enum class Look { SettingsList, PlainList, WhiteBox, ClearBoldBox };

// The sheet goes on the control itself, not on the application: an
// application-wide sheet would put every control of every form through the
// style-sheet style, also the thousands that take no look.
void giveLook(QWidget& control, Look look);
