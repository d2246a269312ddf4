#pragma once

#include "editions/edition.h"
#include "link/link_data.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

// Shared set-up of the fuzz targets: a Qt application object, a scratch
// folder for readers that only take a path, and the sample message
// dictionary of the install tree.
namespace fuzz {

// Creates the application object once; call from LLVMFuzzerInitialize.
void initialise(int* argc, char*** argv);

inline QByteArray bytesOf(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Bytes from the front of the input, up to `most` (libFuzzer's random-length
// string: a backslash ends it early).
inline QByteArray consumeBytes(FuzzedDataProvider& in, size_t most)
{
    const std::string bytes = in.ConsumeRandomLengthString(most);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A path in this process's scratch folder (created on first use).
QString scratchPath(const QString& name);
// Replaces the file's content; returns the path.
QString writeScratch(const QString& name, const QByteArray& content);

// The first edition, made once.
const Edition& sampleEdition();

// Fills the block table, timings and identity lists from
// install/bin/SetObd.ini (read once per process).
void loadSampleDictionary(LinkData& link);

// The plain data-file reader's lines: the bytes in the files' code page,
// CR LF line ends.
QStringList linesOf(const QByteArray& content);

// Stops the run with a message when a property that must hold does not.
[[noreturn]] void fail(const char* what);
inline void require(bool condition, const char* what)
{
    if (!condition)
        fail(what);
}

} // namespace fuzz
