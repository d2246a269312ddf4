#pragma once

#include "base/user_prompts.h"

// The user interface's answer to core questions: a QMessageBox.
class MessageBoxPrompts final : public UserPrompts {
public:
    Answer showMessage(const QString& title, const QString& text, Icon icon, Buttons buttons) override;
};
