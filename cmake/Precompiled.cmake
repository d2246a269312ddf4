# Precompiled Qt and standard headers. Nearly every file includes some of
# them, and parsing them took a large share of each compile.
set(TORVIN_PCH_CORE
  <QByteArray> <QString> <QStringList> <QList> <QHash> <QMap> <QVariant>
  <QObject> <QDir> <QFile> <QFileInfo> <QIODevice> <QTextStream>
  <algorithm> <array> <cstdint> <functional> <memory> <optional> <utility> <vector>)
set(TORVIN_PCH_UI ${TORVIN_PCH_CORE}
  <QWidget> <QLabel> <QPushButton> <QComboBox> <QLineEdit> <QCheckBox>
  <QPainter> <QPixmap> <QImage> <QColor> <QFont> <QFontMetrics> <QEvent>
  <QKeyEvent> <QMouseEvent> <QApplication>)
set(TORVIN_PCH_TEST <gtest/gtest.h> <gmock/gmock.h>)
