#pragma once

#include <QString>
#include <QStringList>

// Message boxes and questions asked from core code. The user interface shows
// them with QMessageBox; tests script the answers.
class UserPrompts {
public:
    enum class Icon { None, Information, Warning, Critical, Question };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~UserPrompts() = default;
    virtual Answer showMessage(const QString& title, const QString& text, Icon icon, Buttons buttons) = 0;
    // A message that waits for no answer: the caller goes on while it shows.
    virtual void showNotice(const QString& title, const QString& text)
    {
        (void)title;
        (void)text;
    }
    // Takes the notice away once what it said no longer holds.
    virtual void closeNotice() {}
};

// Answers every box with its first button and remembers nothing; the default
// until the user interface installs its own.
class SilentPrompts final : public UserPrompts {
public:
    Answer showMessage(const QString&, const QString&, Icon, Buttons buttons) override
    {
        return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::Yes : Answer::Ok;
    }
};
