#pragma once

#include <QString>

#include <optional>

// The program's own line-scrambled text form. Each character of a plain line
// becomes four decimal digits whose quotient by the divisor is the character
// code; the digits of a line are stored reversed. The first stored line
// decodes to the marker word. The writer tool uses these same constants.
namespace ScrambledForm {

inline constexpr int Divisor = 37;
inline constexpr int DigitsPerCharacter = 4;
inline constexpr int HighestCode = 255;
inline const QString MarkerWord = QStringLiteral("LINECODED");

// A character code with its remainder must fit four digits.
static_assert(HighestCode * Divisor + (Divisor - 1) <= 9999);

// Decodes one stored line. Without a value: a group is not a number, or its
// quotient lies above the highest character code.
std::optional<QString> decodeLine(const QString& stored);

} // namespace ScrambledForm
