/*
 * Reads single sections out of a configuration file and leaves the loaded configuration alone.
 * Each reader opens the file anew, finds the line after a key and turns its hex text into bytes. A
 * block parameter is decoded in a copy of the block, after a check that the line is long enough
 * for that field. The axis vectors are changed only once all four of their lines have been found.
 */
#include "config/config_sections.h"

#include "config/config_file.h"
#include "link/block_codec.h"
#include "base/hex.h"

namespace {

// Copies the payload into the vector from its first byte, keeping its size.
void fillVector(QByteArray& vector, const QByteArray& payload)
{
    const qsizetype n = std::min(vector.size(), payload.size());
    for (qsizetype k = 0; k < n; ++k)
        vector[k] = payload[k];
}

// Bytes of the reply a field needs, counted from its position; types not named here count as one
// byte.
int fieldSize(const QString& type)
{
    if (type == QLatin1String("UW") || type == QLatin1String("SW"))
        return 2;
    if (type == QLatin1String("SL"))
        return 5; // read word-swapped from the byte after its position
    return 1;
}

// Positions count from 1. In a 70-byte reply a "UW" at position 69 fits, as 68 + 2 = 70, while one
// at position 70 does not.
bool fieldFits(const EcuBlock& block, int index, qsizetype replyLength)
{
    if (index >= block.FieldPositions.size() || index >= block.FieldTypes.size())
        return false;
    const qint32 position = block.FieldPositions[index];
    return position >= 1 && position - 1 + fieldSize(block.FieldTypes[index]) <= replyLength;
}

} // namespace

bool ReadLineAfterKey(const QString& path, const QString& key, QString& line)
{
    // Cleared first, so every failure leaves an empty line; presetLineBytes relies on this.
    line.clear();
    const std::optional<QStringList> lines = ReadConfigFileLines(path);
    if (!lines)
        return false;
    const std::optional<QString> value = firstValueAfterKey(*lines, key);
    if (!value)
        return false;
    line = *value;
    return true;
}

bool ReadFileBlockParameter(const LinkData& link, int blockIndex, const QString& path, const QString& key,
                            int parameterIndex, qint32& value)
{
    value = 0;
    QString line;
    if (blockIndex < 0 || blockIndex >= link.EcuBlocks.size() || !ReadLineAfterKey(path, key, line))
        return false;
    // The copy brings the field lists the decoder needs, and also the block's present values,
    // which is why the field is checked before decoding.
    EcuBlock copy = link.EcuBlocks[blockIndex];
    const QByteArray reply = HexToBytes(line);
    // A field the line is too short for would read the block's own value,
    // not the file's.
    if (!hasBlockValue(copy, parameterIndex) || !fieldFits(copy, parameterIndex, reply.size()))
        return false;
    copy.LastReply = reply;
    decodeBlockReplyQuietly(reply, copy, link, 0.0f);
    value = copy.Values[parameterIndex];
    return true;
}

void ReadAxisVectorsFromFile(QByteArray& rpmVector, QByteArray& injTimeVector, const QString& path,
                             const ClsLingue& dictionary, UserPrompts& prompts, const QString& title)
{
    const std::optional<QStringList> lines = ReadConfigFileLines(path);
    // All four payloads are gathered before either vector is touched, so a missing last line
    // cannot leave the axes half replaced.
    QByteArray payloads[4];
    bool complete = lines.has_value();
    const QString keys[4] = {ConfigKey::VetRpm0, ConfigKey::VetRpm1, ConfigKey::VetTinj0, ConfigKey::VetTinj1};
    for (int k = 0; complete && k < 4; ++k) {
        const std::optional<QString> line = lastValueAfterKey(*lines, keys[k]);
        // A line too short to hold a payload counts as empty.
        complete = line && line->size() >= 12;
        if (complete)
            payloads[k] = ConfigFramePayload(*line);
    }
    if (!complete) {
        prompts.showMessage(title, dictionary.currentText(NoAxisVectorsEntry), UserPrompts::Icon::None,
                            UserPrompts::Buttons::Ok);
        return;
    }
    // The halves are joined in file order, _0 before _1.
    fillVector(rpmVector, payloads[0] + payloads[1]);
    fillVector(injTimeVector, payloads[2] + payloads[3]);
}
