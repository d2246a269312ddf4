#pragma once

// The checks of a form's texts as a person sees them: each shown label's and
// button's text whole in its box at its font, nothing cut by its container,
// and no two texts of one form over each other. Each finding is one line.

#include <QStringList>

class QWidget;

// The shown controls below the root (and the root) whose text does not fit.
QStringList misfitTexts(QWidget& root);
// The shown labels below the root whose texts run into each other or into a
// shown list box of their form.
QStringList overlappingTexts(QWidget& root);
