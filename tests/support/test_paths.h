#pragma once

// Where the tests find the source tree and the staged install trees, and
// where they leave their pictures. The folders are compiled into one support
// file, not into every test, so a test's object does not depend on where the
// tree was checked out.
//
//   sourcePath("/install/bin/SetObd.ini")
//   stagePath("/TorvinOBD/lng/06 LPG_STL14.xmx")
//   picturesPath("/scantool")   the build tree's test-pictures, or $TORVIN_TEST_PICTURES

#include <QString>

QString sourcePath(const QString& tail = {});
QString stagePath(const QString& tail = {});
QString picturesPath(const QString& tail = {});
