#pragma once

// What a test on the in-process simulated ECUs reads of an ECU and answers
// in the value dialog, shared by the tests that swap ECUs behind the link.

#include "sim_ecu.h"

#include "ui/startup/frm_enter_value.h"

#include <QApplication>
#include <QLineEdit>
#include <QList>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>

// A block's values as the ECU holds them, read straight from it.
inline QList<qint32> heldIn(const SimEcu& ecu, int block)
{
    QList<qint32> values;
    for (int f = 0; f < ecu.blocks().fieldCount(block); ++f)
        values.append(ecu.blocks().value(block, f));
    return values;
}

// Answers the value dialog each time it comes up: `typed` replaces its value,
// `meanwhile` runs, and Enter confirms it if it is still there to take it.
class ValueDialogAnswer final : public QObject {
public:
    explicit ValueDialogAnswer(QString typed, std::function<void()> meanwhile = {})
        : typed_(std::move(typed)), meanwhile_(std::move(meanwhile))
    {
        qApp->installEventFilter(this);
    }
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<FrmEnterValue*>(watched);
        if (dialog && event->type() == QEvent::Show) {
            ++shown;
            QTimer::singleShot(0, dialog, [this, dialog] {
                dialog->TxtValue()->selectAll();
                QTest::keyClicks(dialog->TxtValue(), typed_);
                if (meanwhile_)
                    meanwhile_();
                if (dialog->isVisible())
                    QTest::keyClick(dialog->TxtValue(), Qt::Key_Return);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString typed_;
    std::function<void()> meanwhile_;
};

