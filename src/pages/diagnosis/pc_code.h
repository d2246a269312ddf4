#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class Clock;

// The installer-log PC code: three letters and five digits derived from the
// PC-code file "sdk_id.ini", which is made of clock-derived bytes on the
// first start and only read afterwards.

inline constexpr int PcCodeFileLength = 201;

// "sdk_id.ini" in the documents folder, or in the home folder when there is
// no documents folder.
QString PcCodeFilePath(const std::optional<QString>& documentsFolder);
// The code of the file at path, creating the file first when it is missing;
// an existing file is never rewritten.
QString GetPcCode(const QString& path, Clock& clock);
// The code the bytes give; missing bytes count as blanks.
QString PcCodeFromBytes(const QByteArray& bytes);
// 201 new bytes from the clock, as the file is created with.
QByteArray GeneratePcCodeBytes(Clock& clock);
