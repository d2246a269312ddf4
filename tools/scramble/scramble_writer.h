#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <random>

// Writes text in the program's scrambled form. The remainders that hide the
// character codes come from a seeded generator, so equal input and seed give
// equal output.
class ScrambleWriter {
public:
    explicit ScrambleWriter(std::uint32_t seed = 1) : remainders_(seed) {}

    // One stored line; without a value when a character code lies above 255.
    std::optional<QString> encodeLine(const QString& plain);
    // A whole file: the header, then each plain line, joined by CR LF.
    // Plain content is split the way the reader splits it, so reading the
    // result gives the lines a plain read of the content gives.
    std::optional<QByteArray> encodeFile(const QByteArray& plainContent);

private:
    std::mt19937 remainders_;
};

// The plain content of a scrambled file (the lines after the header joined
// by CR LF); without a value when the header or a line cannot be decoded.
std::optional<QByteArray> decodeScrambledFile(const QByteArray& scrambledContent);
