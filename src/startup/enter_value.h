#pragma once

#include <QChar>
#include <QLocale>
#include <QString>

#include <cstdint>

// The value-entry dialog's limits and its check of the typed number, kept
// apart from the widgets.

// Limits of the three modes, in the order SistemaSoglie takes them.
struct EnterValueLimits {
    std::int32_t MaxAdd = 0;
    std::int32_t MinAdd = 0;
    std::int32_t MaxPerc = 0;
    std::int32_t MinPerc = 0;
    std::int32_t MaxAbs = 0;
    std::int32_t MinAbs = 0;
};

// The limits each table editor uses.
inline constexpr EnterValueLimits CompensationGridLimits {127, -127, 100, -100, 127, -127};
inline constexpr EnterValueLimits LambdaEmulationGridLimits {255, -255, 100, -100, 127, -127};
inline constexpr EnterValueLimits ChangeoverDelayGridLimits {255, -255, 100, -100, 127, -127};
inline constexpr EnterValueLimits FuelMapGridLimits {100, -100, 50, -50, 254, 0};

// Option 0 add, 1 percent, 2 absolute value.
enum class EnterValueOption { Add = 0, Percent = 1, Absolute = 2 };

struct EnterValueCheck {
    bool passed = false;
    // When the check fails: the dictionary entry of the current language,
    // and the limit to show after it (a blank between), if any.
    int messageEntry = 0;
    bool showsLimit = false;
    std::int32_t limit = 0;
    double value = 0.0;
};

// Checks the text against the option's limits; both limits are allowed.
EnterValueCheck CheckEnteredValue(const QString& text, EnterValueOption option, const EnterValueLimits& limits,
                                  const QLocale& locale = QLocale::system());
// The message of a failed check: the entry's text, and " " and the limit.
QString EnterValueMessage(const EnterValueCheck& check, const QString& entryText);
// The characters the text box accepts: backspace, digits, ",", "-" and ".".
bool IsAcceptedEnterValueCharacter(QChar c);
// EnterValueMode of a confirmed option: 1, 2 or 3.
std::int32_t EnterValueModeFor(EnterValueOption option);
