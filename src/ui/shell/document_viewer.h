#pragma once

#include <QObject>
#include <QString>

// Shows documents (a manual, the scan report) with their default program
// through the desktop's viewer command, the file's path its one argument,
// never a shell command line. That the command started does not yet mean a
// viewer shows the file: the command tells by its end, and one that ends
// with a failure (xdg-open: no program for this kind of file) emits
// noViewer with the path.
class DocumentViewer : public QObject {
    Q_OBJECT
public:
    explicit DocumentViewer(QObject* parent = nullptr);
    ~DocumentViewer() override;

    // The command in use, xdg-open unless set otherwise.
    void setCommand(const QString& program) { command_ = program; }
    const QString& command() const { return command_; }

    // False when the command could not start; noViewer then stays silent.
    bool OpenWithDefaultProgram(const QString& fullPath);

signals:
    void noViewer(const QString& fullPath);

private:
    QString command_;
};
