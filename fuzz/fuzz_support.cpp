/*
 * Builds what the targets share and keeps it for the life of the process: the application object,
 * a scratch folder, the first edition and the sample dictionary. Each is made once, so later
 * inputs pay only for using or copying it. Set-up trouble ends in fail(), just like a broken
 * property, so callers have no error result to check.
 */
#include "fuzz_support.h"

#include "base/line_reader.h"
#include "link/message_dictionary.h"
#include "base/text_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace fuzz {

namespace {

// In memory where the system offers it: the readers under test open files
// many times per input.
QString scratchTemplate()
{
    const QString shm = QStringLiteral("/dev/shm");
    const QString base = QFileInfo(shm).isDir() && QFileInfo(shm).isWritable() ? shm : QDir::tempPath();
    // QTemporaryDir replaces the X characters with a unique ending, which keeps fuzzers running
    // side by side out of each other's files.
    return QDir(base).filePath(QStringLiteral("torvin-fuzz-XXXXXX"));
}

QTemporaryDir& scratchFolder()
{
    // Removed by its destructor at a normal exit; an abort skips that and leaves the folder
    // behind.
    static QTemporaryDir folder(scratchTemplate());
    if (!folder.isValid())
        fail("no scratch folder");
    return folder;
}

QStringList readSampleLines()
{
    const QString path = QStringLiteral(TORVIN_SOURCE_DIR "/install/bin/SetObd.ini");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail("sample message dictionary missing");
    return SplitFileLines(QString::fromLatin1(file.readAll()));
}

} // namespace

void initialise(int* argc, char*** argv)
{
    // Never destroyed: at exit Qt's own globals may already be gone, and a
    // static pointer keeps it reachable for the leak checker.
    static QCoreApplication* const app = new QCoreApplication(*argc, *argv);
    (void)app;
    // Called for its effect: a folder that cannot be made stops the run before the first input.
    scratchFolder();
}

QString scratchPath(const QString& name) { return QDir(scratchFolder().path()).filePath(name); }

QString writeScratch(const QString& name, const QByteArray& content)
{
    const QString path = scratchPath(name);
    QFile file(path);
    // Truncating matters because names are reused: a shorter input must not keep the tail of a
    // longer one. The file closes on return, so the caller's reader finds all the bytes.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        fail("cannot write the scratch file");
    return path;
}

const Edition& sampleEdition()
{
    static const Edition edition = makeFirstEdition();
    return edition;
}

void loadSampleDictionary(LinkData& link)
{
    static const LinkData sample = [] {
        LinkData loaded;
        if (!applyMessageDictionaryLines(readSampleLines(), loaded))
            fail("sample message dictionary does not load");
        return loaded;
    }();
    // Copied field by field so that the rest of the caller's link, such as its server channel,
    // stays untouched. A further field filled by the dictionary reader reaches the targets only if
    // it is added here too.
    link.EcuBlocks = sample.EcuBlocks;
    link.PipeTimeout = sample.PipeTimeout;
    link.StoreWaitTime = sample.StoreWaitTime;
    link.StoreWaitFactor = sample.StoreWaitFactor;
    link.PortTypeSetting = sample.PortTypeSetting;
    link.FirmwareIdList = sample.FirmwareIdList;
    link.FirmwareKinds = sample.FirmwareKinds;
    link.FaultVersionList = sample.FaultVersionList;
    link.FaultVersionKinds = sample.FaultVersionKinds;
    link.FilteredLive = sample.FilteredLive;
    link.RpmFactor = sample.RpmFactor;
}

QStringList linesOf(const QByteArray& content) { return SplitFileLines(DecodeAnsiText(content)); }

void fail(const char* what)
{
    std::fprintf(stderr, "fuzz property failed: %s\n", what);
    // The abort signal is what libFuzzer reports as a crash, saving the input that caused it.
    std::abort();
}

} // namespace fuzz
