#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct LinkContext;

// Feature keys of the message dictionary.
inline const QString FeatureTester = QStringLiteral("[TESTER]");
inline const QString FeatureCancErrSel = QStringLiteral("[CANC_ERR_SEL]");
inline const QString FeatureEuro6 = QStringLiteral("[EURO6]");

// True when the message dictionary (read afresh, plain or scrambled) has an
// entry for the key whose ECU family (third blank-separated word) is the
// identification's, and the identification's firmware is that entry's or
// newer. The identification is block 0's LastReply: the answer to 0x21
// without its five head bytes and its checksum. False when the file, the key
// or the family is missing.
bool CheckFirmwareFeature(LinkContext& state, const QByteArray& identification, const QString& featureKey);

// The same over the dictionary's lines. An entry whose reference line is
// missing or too short to hold a version and a date is skipped; a date that
// is not decimal answers false.
bool checkFirmwareFeatureInLines(const QStringList& lines, const QByteArray& identification,
                                 const QString& featureKey);
