#pragma once

#include "base/user_prompts.h"

#include <QPointer>

class QMessageBox;

// The user interface's answer to core questions: a QMessageBox.
class MessageBoxPrompts final : public UserPrompts {
public:
    Answer showMessage(const QString& title, const QString& text, Icon icon, Buttons buttons) override;
    // A box that is not modal, one however often it is asked for.
    void showNotice(const QString& title, const QString& text) override;
    void closeNotice() override;

private:
    QPointer<QMessageBox> notice_;
};
