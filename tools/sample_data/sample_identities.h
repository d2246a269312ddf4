#pragma once

// The ECU identities of our sample data: the simulated ECU, the message
// dictionary's accepted and feature-reference identities, the firmware
// images and the presets' [FW] lines are all built from these bytes, so they
// cannot drift apart. Plain C++ (no Qt) so every tool can include it.
//
// Identity layout (38 bytes, the 0x21 reply without its 5 head bytes and its
// checksum): major, minor, day, month (BCD), year high, year low (BCD),
// 28-byte name NUL-padded, 4 free bytes (always 0). The year high byte is
// always 0x20, which is a blank: the words the program splits the name into
// depend on it, so never put 0x20 into major, minor, day or year low.

#include <array>
#include <cstdint>
#include <string_view>

namespace sample_data {

inline constexpr std::size_t IdentityLength = 38;
inline constexpr std::size_t IdentityNameLength = 28;
inline constexpr std::size_t IdentityFrameLength = 44;
inline constexpr std::size_t IdentityNameOffset = 6;

using IdentityBytes = std::array<std::uint8_t, IdentityLength>;
using IdentityFrame = std::array<std::uint8_t, IdentityFrameLength>;

// Hardware generations as the program numbers them.
inline constexpr int GenerationHw3 = 0;
inline constexpr int GenerationHw5 = 1;
inline constexpr int Generation48P = 2;

struct SampleIdentity {
    std::string_view id; // our short name (S5, S8 ...)
    std::uint8_t major, minor, day, month, yearHigh, yearLow; // BCD
    std::string_view name; // without the NUL padding, with its closing blank
    int generation;
};

// Firmware family names (28-byte name field, trailing blank included).
inline constexpr std::string_view NameZn4ObdPerc = "KT311 Zn4ObdPerc HW5_INJ ";
inline constexpr std::string_view NameTorvObdPerc = "KT311 TorvObdPerc 48P_INJ ";
inline constexpr std::string_view NameMarlix = "KT305 Marlix HW3_INJ ";
inline constexpr std::string_view NameZn4NOObdPerc = "KT311 Zn4NOObdPerc HW5_INJ ";

// S5: the simulated ECU's default, all features, up to date with the images.
inline constexpr SampleIdentity S5 {"S5", 0x06, 0x05, 0x09, 0x03, 0x20, 0x23, NameZn4ObdPerc, GenerationHw5};
inline constexpr SampleIdentity S8 {"S8", 0x06, 0x05, 0x09, 0x03, 0x20, 0x23, NameTorvObdPerc, Generation48P};
inline constexpr SampleIdentity S3 {"S3", 0x01, 0x05, 0x12, 0x06, 0x20, 0x19, NameMarlix, GenerationHw3};
// No features; firmware 0x0210, below the second-generation threshold.
inline constexpr SampleIdentity S5N {"S5N", 0x02, 0x10, 0x15, 0x01, 0x20, 0x21, NameZn4NOObdPerc, GenerationHw5};
// Older than the image (update offered, no EURO6) and newer (the program closes).
inline constexpr SampleIdentity S5old {"S5old", 0x06, 0x04, 0x14, 0x11, 0x20, 0x22, NameZn4ObdPerc, GenerationHw5};
inline constexpr SampleIdentity S5new {"S5new", 0x06, 0x06, 0x01, 0x02, 0x20, 0x24, NameZn4ObdPerc, GenerationHw5};

inline constexpr std::array<SampleIdentity, 6> AllIdentities {S5, S8, S3, S5N, S5old, S5new};

// Feature references of the message dictionary: an ECU offers the feature
// when it is the same as or newer than the reference of its family.
inline constexpr SampleIdentity TesterZn4 {"TESTER-Zn4", 0x06, 0x00, 0x15, 0x01, 0x20, 0x22, NameZn4ObdPerc, GenerationHw5};
inline constexpr SampleIdentity TesterTorv {"TESTER-Torv", 0x06, 0x00, 0x15, 0x01, 0x20, 0x22, NameTorvObdPerc, Generation48P};
inline constexpr SampleIdentity TesterMarlix {"TESTER-Marlix", 0x01, 0x04, 0x01, 0x03, 0x20, 0x19, NameMarlix, GenerationHw3};
inline constexpr SampleIdentity CancZn4 {"CANC-Zn4", 0x06, 0x02, 0x11, 0x07, 0x20, 0x22, NameZn4ObdPerc, GenerationHw5};
inline constexpr SampleIdentity CancTorv {"CANC-Torv", 0x06, 0x02, 0x11, 0x07, 0x20, 0x22, NameTorvObdPerc, Generation48P};
inline constexpr SampleIdentity CancMarlix {"CANC-Marlix", 0x01, 0x05, 0x12, 0x06, 0x20, 0x19, NameMarlix, GenerationHw3};
inline constexpr SampleIdentity Euro6Zn4 {"EURO6-Zn4", 0x06, 0x05, 0x09, 0x03, 0x20, 0x23, NameZn4ObdPerc, GenerationHw5};
inline constexpr SampleIdentity Euro6Torv {"EURO6-Torv", 0x06, 0x05, 0x09, 0x03, 0x20, 0x23, NameTorvObdPerc, Generation48P};

// Boot-loader (fault) answers to 0x21, one per generation; byte 5 = generation.
inline constexpr std::array<std::string_view, 3> BootLoaderFramesHex {
    "420104210066", "420104210167", "420104210264"};

// Where the identity lies in a firmware image.
inline constexpr std::uint32_t FirmwareIdAddress = 0x00FFE000;

constexpr IdentityBytes identityBytes(const SampleIdentity& s)
{
    IdentityBytes b {};
    b[0] = s.major;
    b[1] = s.minor;
    b[2] = s.day;
    b[3] = s.month;
    b[4] = s.yearHigh;
    b[5] = s.yearLow;
    for (std::size_t i = 0; i < s.name.size() && i < IdentityNameLength; ++i)
        b[IdentityNameOffset + i] = static_cast<std::uint8_t>(s.name[i]);
    return b;
}

// The 28-byte name field alone, NUL-padded.
constexpr std::array<std::uint8_t, IdentityNameLength> identityName(const SampleIdentity& s)
{
    std::array<std::uint8_t, IdentityNameLength> n {};
    const IdentityBytes b = identityBytes(s);
    for (std::size_t i = 0; i < IdentityNameLength; ++i)
        n[i] = b[IdentityNameOffset + i];
    return n;
}

// The ECU's reply to 0x21: 42 01 2A 21 status, the identity, XOR checksum.
constexpr IdentityFrame identityFrame(const SampleIdentity& s, std::uint8_t status = 0x00)
{
    IdentityFrame f {};
    f[0] = 0x42;
    f[1] = 0x01;
    f[2] = 0x2A;
    f[3] = 0x21;
    f[4] = status;
    const IdentityBytes b = identityBytes(s);
    for (std::size_t i = 0; i < IdentityLength; ++i)
        f[5 + i] = b[i];
    std::uint8_t x = 0;
    for (std::size_t i = 0; i + 1 < IdentityFrameLength; ++i)
        x ^= f[i];
    f[IdentityFrameLength - 1] = x;
    return f;
}

} // namespace sample_data
