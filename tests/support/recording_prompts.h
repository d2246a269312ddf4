#pragma once

#include <functional>

#include "base/user_prompts.h"

#include <QList>
#include <QString>

// Remembers every box the core showed and answers from a script (then Ok/Yes).
class RecordingPrompts final : public UserPrompts {
public:
    struct Shown {
        QString title;
        QString text;
        Icon icon;
        Buttons buttons;
    };

    Answer showMessage(const QString& title, const QString& text, Icon icon, Buttons buttons) override
    {
        shown.append({title, text, icon, buttons});
        if (whileShown)
            whileShown();
        if (!answers.isEmpty())
            return answers.takeFirst();
        return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::Yes : Answer::Ok;
    }

    void showNotice(const QString& title, const QString& text) override
    {
        notices.append({title, text, Icon::Information, Buttons::Ok});
        if (noticesTo)
            noticesTo->showNotice(title, text);
    }
    void closeNotice() override
    {
        if (noticesTo)
            noticesTo->closeNotice();
    }

    QList<Shown> shown;
    // The messages that wait for no answer.
    QList<Shown> notices;
    // The prompts that also show the notices, such as the real boxes.
    UserPrompts* noticesTo = nullptr;
    QList<Answer> answers;
    // What the program's timers do while a modal box waits for its answer.
    std::function<void()> whileShown;
};
