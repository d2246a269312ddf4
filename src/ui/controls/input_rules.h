#pragma once

#include <memory>

class QApplication;
class QObject;

// The program's rules on the keys and clicks it takes, on the application
// object. Whatever runs the program's forms (its start, the test mains, the
// fuzz targets) installs them here, so each runs the program the installer
// gets. They hold while the returned object lives.
[[nodiscard]] std::unique_ptr<QObject> installInputRules(QApplication& app);
