#pragma once

// The program's real message box in place of the recorded one, closed by the
// installer's press of one key: the box takes the press, and the release,
// sent by the test, lands wherever the focus is once the box has gone.
// `alsoWhileShown` runs first, while the box is being asked for.

#include "support/recording_prompts.h"
#include "ui/message_box_prompts.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

class RealBoxClosedByKey {
public:
    RealBoxClosedByKey(RecordingPrompts& prompts, Qt::Key key, std::function<void()> alsoWhileShown = {})
        : prompts_(prompts)
    {
        prompts_.whileShown = [this, key, alsoWhileShown] {
            if (alsoWhileShown)
                alsoWhileShown();
            QTimer::singleShot(0, [key] {
                if (QWidget* box = QApplication::activeModalWidget())
                    QTest::keyPress(box->focusWidget() ? box->focusWidget() : box, key);
            });
            const RecordingPrompts::Shown& box = prompts_.shown.last();
            real_.showMessage(box.title, box.text, box.icon, box.buttons);
        };
    }
    ~RealBoxClosedByKey() { prompts_.whileShown = nullptr; }
    RealBoxClosedByKey(const RealBoxClosedByKey&) = delete;
    RealBoxClosedByKey& operator=(const RealBoxClosedByKey&) = delete;

private:
    RecordingPrompts& prompts_;
    MessageBoxPrompts real_;
};
