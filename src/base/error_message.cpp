/*
 * Composes the shared error box's text and shows it through the prompts interface. The error
 * number decides whether a second line appears and how it is written.
 */
#include "base/error_message.h"

#include <cerrno>

namespace {

// Not worth a second line: the one handled number that only repeats the
// message (never for a system error).
constexpr std::int64_t kSilentHandledNumber = 3146;
constexpr std::int64_t kHighestDecimalNumber = 99999;

QString numberText(std::int64_t number)
{
    if (number >= 1 && number <= kHighestDecimalNumber)
        return QString::number(number);
    // Keeps the low 32 bits: 100000 gives " = &H000186A0" and -1 gives " = &HFFFFFFFF".
    const auto word = static_cast<std::uint32_t>(number);
    return QStringLiteral(" = &H%1").arg(word, 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace

// Call this right after the failure, since later library calls may overwrite errno.
ErrorDetail LastSystemError() { return {errno, QString()}; }

QString ErrorMessageText(const QString& first, const QString& second, bool systemError, const ErrorDetail& error)
{
    const QChar cr(u'\r');
    QString text = second + QStringLiteral("Error") + first + QLatin1Char(':') + cr;
    const bool silent = error.number == 0 || (error.number == kSilentHandledNumber && !systemError);
    if (!silent) {
        // A system error's second line therefore ends after the dash, even if the caller filled in
        // a description.
        const QString description = systemError ? QString() : error.description;
        text += cr + numberText(error.number) + QStringLiteral(" - ") + description;
    }
    return text;
}

void ShowErrorMessage(UserPrompts& prompts, const QString& programTitle, const QString& first, const QString& second,
                      bool systemError, const ErrorDetail& error)
{
    prompts.showMessage(programTitle + QStringLiteral(": Error"), ErrorMessageText(first, second, systemError, error),
                        UserPrompts::Icon::Warning, UserPrompts::Buttons::Ok);
}
