#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QFile;

// Paths may use "/" or "\" as separators; both count alike.

// True when the path names a file that can be opened for reading.
bool FileExists(const QString& path);
// True when the path names an existing folder.
bool FolderExists(const QString& path);
// Creates the folder (and missing parents) unless it exists; false when it
// cannot be created.
[[nodiscard]] bool EnsureFolder(const QString& path);
// The part before the last separator when the path holds at least two
// separators, otherwise "". A trailing separator counts as the last one.
QString GetParentFolder(const QString& path);
// The folder joined with a relative path that a file names; nothing when
// that path is absolute or holds a ".." step, so it never leads out of the
// folder.
std::optional<QString> PathInsideFolder(const QString& folder, const QString& relative);

// True when the path names a regular file (a link to one counts); false for
// a folder, a FIFO, a device or a socket, which a reader must never open: a
// FIFO blocks the open and a device reads without end.
bool IsRegularFile(const QString& path);
// Opens the file for reading when it is a regular file.
[[nodiscard]] bool OpenRegularFileForReading(QFile& file);

enum class SaveMode {
    Atomic,          // a temporary file beside the target takes its place once it holds every byte
    AtomicOwnerOnly, // the same, the file readable and writable by its owner alone
    AtomicOwnerWrites, // the same, the file writable by its owner alone and readable by everyone
    // The same, or, when its folder takes no new file, the existing file
    // written over where it stands: for a short file whose readers skip
    // trailing blanks.
    AtomicOrInPlace,
};

// Writes the bytes as the file's whole content. False, with the reason in
// `error`, when any byte could not be written: the file then keeps its
// earlier bytes (or stays missing); after an in-place rewrite blanks may
// follow them.
[[nodiscard]] bool SaveFileBytes(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                                 SaveMode mode = SaveMode::Atomic);

// A write beyond the process's file-size limit (a quota, a service's limit)
// then fails with an error its writer reports, instead of ending the program
// as the limit's signal does by default. The program's start calls it.
void TakeFileSizeLimitAsWriteError();
