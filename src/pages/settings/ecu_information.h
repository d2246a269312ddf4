#pragma once

#include "link/ecu_block.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>

class ClsLingue;

inline constexpr int ProductionValueCount = 8;

// What the ECU-information routine shows: the firmware page's information
// title and text, and the production-data boxes of the settings page.
struct EcuInformation {
    QString title;
    QString text;
    std::array<QString, ProductionValueCount> productionValues;
};

// " [#]" when the low four bits of the hardware configuration are 5, else " [ ]".
QString productionMark(qint32 hardwareConfiguration);

// Builds the information from blocks 0 (through ecuId), 2 and 5 and the
// "[ABOUT]" texts of the current language. Block 2 values 3 and 4 that hold
// 65535 are set to 0 in the table, as the ECU reports "none" that way.
EcuInformation buildEcuInformation(QList<EcuBlock>& blocks, const ClsLingue& dictionary, const QByteArray& ecuId,
                                   const QByteArray& imageId, const QString& versionText);
