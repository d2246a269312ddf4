#pragma once

#include <QByteArray>
#include <QString>

// Byte strings (ECU frames, link records, file data) are QByteArray; hex text
// is two digits per byte, upper case when written, either case when read.

// An odd-length text first gets a "0" in front; any pair that is not hex makes
// the whole result empty.
QByteArray HexToBytes(const QString& hex);
// Same, but an odd-length text is padded in the caller's variable as well,
// which later reads of that text rely on.
QByteArray HexToBytes(QString& hex);
QString BytesToHex(const QByteArray& bytes);
