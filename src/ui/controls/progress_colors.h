#pragma once

#include <QtGlobal>

class QProgressBar;

// The bar and background colours of a progress bar (Windows colour values).
void SetProgressBarColor(QProgressBar& bar, quint32 colour);
void SetProgressBackColor(QProgressBar& bar, quint32 colour);
