/*
 * Creates the application-wide KeystrokeRule and passes its ownership to the caller.
 */
#include "ui/controls/input_rules.h"

#include "ui/controls/keystroke_rule.h"

#include <QApplication>

std::unique_ptr<QObject> installInputRules(QApplication& app)
{
    return std::make_unique<KeystrokeRule>(app);
}
