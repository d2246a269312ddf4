#pragma once

// What a form shows of the values behind it: every visible control's text,
// check state, slider or spin value and every table cell, one line each,
// named by its place among its parent's children. Geometry and fonts are
// form_record.h's; this is what the installer reads.

#include <QStringList>

class QWidget;

QStringList shownValues(const QWidget& form);
