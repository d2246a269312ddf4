#pragma once

class QLineEdit;

// A locked, borderless text box that takes the focus after a page's refresh
// and never shows a caret.
void makeCaretlessFocusSink(QLineEdit& box);
