#pragma once

#include "base/user_prompts.h"

#include <QString>

#include <cstdint>

// The error behind a failure: its number (0 = none) and description.
struct ErrorDetail {
    std::int64_t number = 0;
    QString description;
};

// The error detail of the system's last failed call (errno), without a
// description.
ErrorDetail LastSystemError();

// The shared error box's text: second, "Error", first, ":" and a CR; then,
// for a number other than 0, a second CR, the number (or " = &H" and eight
// hex digits outside 1..99999), " - " and the description. A system error
// never carries a description.
QString ErrorMessageText(const QString& first, const QString& second, bool systemError, const ErrorDetail& error);

// Shows that text with a warning icon and an OK button, titled with the
// program title and ": Error".
void ShowErrorMessage(UserPrompts& prompts, const QString& programTitle, const QString& first, const QString& second,
                      bool systemError = false, const ErrorDetail& error = {});
