#pragma once

// A record of how a form's controls are placed and captioned, one short line
// per widget, so two builds of the same form can be compared line by line.
//
//   const QStringList lines = formRecord(*page);
//   // "Frame1/LblTitle QLabel 12,40,200x18 "DejaVu Sans",8,400 shown on "Speed""
//
// The form's own line comes first (its place in its parent or on the screen),
// then every widget below it, depth first in the order of the children. A
// widget is named by the path of object names from the form; one without a
// name is its class and its place among the unnamed siblings of that class
// (Frame1/QLabel#3). Windows below the form (pop-ups, tool windows) are left
// out: they are forms of their own. Nothing in a line depends on addresses,
// timings or hash seeds.

#include <QStringList>

class QWidget;

QStringList formRecord(const QWidget& form);
// The form's object name, or its class where it has none.
QString formNameOf(const QWidget& form);
