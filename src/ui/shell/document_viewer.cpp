/*
 * Runs the viewer command as a child process for each document and reports a later failure by
 * signal. A finished process deletes itself through the event loop; the destructor ends those
 * still running.
 */
#include "ui/shell/document_viewer.h"

#include <QProcess>

DocumentViewer::DocumentViewer(QObject* parent) : QObject(parent), command_(QStringLiteral("xdg-open")) {}

DocumentViewer::~DocumentViewer()
{
    // A command still waiting on its viewer is ended; the viewer, which
    // holds none of its pipes, stays open.
    for (QProcess* running : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        // Disconnected first, because the kill ends the process as a crash and the handler would
        // emit noViewer during destruction.
        running->disconnect(this);
        running->kill();
        running->waitForFinished();
    }
}

bool DocumentViewer::OpenWithDefaultProgram(const QString& fullPath)
{
    if (fullPath.isEmpty() || command_.isEmpty())
        return false;
    auto* process = new QProcess(this);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(command_, {fullPath});
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    // The start succeeded, so true is returned now and the exit status is judged later.
    connect(process, &QProcess::finished, this, [this, process, fullPath](int exitCode, QProcess::ExitStatus status) {
        process->deleteLater();
        if (status != QProcess::NormalExit || exitCode != 0)
            emit noViewer(fullPath);
    });
    return true;
}
