/*
 * Composes the ECU information text from production data, firmware versions and dictionary labels,
 * and returns the production values separately as strings. On the way it also changes the caller's
 * block table, through clearUnsetSettings.
 */
#include "pages/settings/ecu_information.h"

#include "config/firmware_image.h"
#include "lang/cls_lingue.h"
#include "link/firmware_id.h"

namespace {

void clearUnsetSettings(QList<EcuBlock>& blocks)
{
    // A table too short to hold the settings block is left alone, and each index is checked
    // against the values present.
    if (blocks.size() <= EcuBlockIndex::Settings)
        return;
    QList<qint32>& values = blocks[EcuBlockIndex::Settings].Values;
    for (qsizetype i : {3, 4}) {
        if (i < values.size() && values[i] == 65535)
            values[i] = 0;
    }
}

}

// Higher bits do not matter: 21 is 16 + 5, so it gets the mark, while 6 does not.
QString productionMark(qint32 hardwareConfiguration)
{
    return (hardwareConfiguration & 15) == 5 ? QStringLiteral(" [#]") : QStringLiteral(" [ ]");
}

EcuInformation buildEcuInformation(QList<EcuBlock>& blocks, const ClsLingue& dictionary, const QByteArray& ecuId,
                                   const QByteArray& imageId, const QString& versionText)
{
    const qint16 language = dictionary.IdLingua();
    const int about = dictionary.findEntry(QStringLiteral("[ABOUT]"), language);
    const auto text = [&](int offset) {
        // Without the "[ABOUT]" entry all labels are empty, but the values are still shown.
        return about < 0 ? QString() : dictionary.VoceDizionario(language, about + offset);
    };
    std::array<QString, ProductionValueCount> v;
    // Stands in when the table has no production block. It must live as long as the reference
    // below, which productionMark's argument still uses near the end.
    const EcuBlock empty;
    const EcuBlock& production = blocks.size() > EcuBlockIndex::ProductionData
                                     ? blocks[EcuBlockIndex::ProductionData]
                                     : empty;
    for (int i = 0; i < ProductionValueCount; ++i)
        v[i] = QString::number(blockValueOr(production, i));

    clearUnsetSettings(blocks);

    const QString crlf = QStringLiteral("\r\n");
    EcuInformation info;
    info.title = text(1);
    // Value 7 appears twice, as a number and as the mark behind it. An image id equal to
    // FirmwareLoadFailure() is shown as "---" instead of a version.
    info.text = text(3) + v[0] + QStringLiteral(", ") + v[1] + QStringLiteral(" - ") + text(4) + v[2]
                + QStringLiteral("/") + v[3] + QStringLiteral(" - ") + text(6) + v[4] + QStringLiteral(" -  ")
                + text(7) + v[5] + crlf + text(8) + v[6] + QStringLiteral(" - ") + text(9) + v[7]
                + productionMark(blockValueOr(production, 7)) + crlf + QStringLiteral("___________________") + crlf
                + text(10) + versionText + crlf + text(11) + FormatFirmwareVersion(ecuId) + crlf + text(12)
                + (imageId == FirmwareLoadFailure() ? QStringLiteral("---") : FormatFirmwareVersion(imageId)) + crlf;
    info.productionValues = v;
    return info;
}
