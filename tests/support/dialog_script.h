#pragma once

// Modal dialogs answered by a test as the installer would, through their
// own controls.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

// The modal dialogs a click opens, answered in turn as the installer would:
// each step waits until its kind of dialog is on top, then acts on it. The
// acts run outside the polling timer, so a dialog an act opens is seen.
class DialogScript {
public:
    struct Step {
        std::function<bool(QWidget* top)> isFor;
        std::function<void(QWidget* top)> act;
    };

    explicit DialogScript(QList<Step> steps) : steps_(std::move(steps))
    {
        QObject::connect(&poll_, &QTimer::timeout, [this] { next(); });
        poll_.start(10);
        sinceStart_.start();
    }

    bool done() const { return steps_.isEmpty(); }

private:
    void next()
    {
        QWidget* top = QApplication::activeModalWidget();
        if (!top)
            return;
        if (sinceStart_.elapsed() > HangGuardMs) {
            // Never a result: the test fails on the steps left, it does not hang.
            if (auto* dialog = qobject_cast<QDialog*>(top))
                dialog->reject();
            return;
        }
        if (steps_.isEmpty() || !steps_.first().isFor(top))
            return;
        QTimer::singleShot(0, top, [act = steps_.takeFirst().act, top] { act(top); });
    }

    static constexpr qint64 HangGuardMs = 60000;
    QList<Step> steps_;
    QTimer poll_;
    QElapsedTimer sinceStart_;
};

inline bool isFileDialog(QWidget* top) { return qobject_cast<QFileDialog*>(top) != nullptr; }
inline bool isMessageBox(QWidget* top) { return qobject_cast<QMessageBox*>(top) != nullptr; }
// Qt's own widget dialog, whatever dialog the desktop would give.
inline bool isQtsOwnFileDialog(QWidget* top)
{
    auto* dialog = qobject_cast<QFileDialog*>(top);
    return dialog && dialog->testOption(QFileDialog::DontUseNativeDialog);
}

// Types a name into the save dialog's name box over what it holds, then Enter.
inline void typeName(QWidget* dialog, const QString& name)
{
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    // Back from a question the dialog has the keyboard again.
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, name);
    QTest::keyClick(edit, Qt::Key_Return);
}
