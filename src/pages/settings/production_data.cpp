/*
 * Checks a typed production value, packs it into an ECU write frame and keeps the edit box to text
 * that reads as a number. SendProductionValue runs the path from text to 32-bit number, into a
 * copy of the production block, to the frame and on to the request; a value refused on the way
 * gives Invalid before anything is staged. ProductionBoxEditor works beside it on the key and
 * focus events, comparing two remembered texts, and needs sent() after a successful send, or
 * leaving the box brings the old text back.
 */
#include "pages/settings/production_data.h"

#include "link/block_codec.h"
#include "link/ecu_frame.h"
#include "link/request_gate.h"
#include "base/numbers.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

struct FieldRange {
    qint64 low;
    qint64 high;
};

// A type name not listed here has no range, which makes fitsField refuse the value.
std::optional<FieldRange> rangeOf(const QString& fieldType)
{
    if (fieldType == QLatin1String("UB"))
        return FieldRange {0, 255};
    if (fieldType == QLatin1String("SB"))
        return FieldRange {-128, 127};
    if (fieldType == QLatin1String("UW"))
        return FieldRange {0, 65535};
    if (fieldType == QLatin1String("SW"))
        return FieldRange {-32768, 32767};
    if (fieldType == QLatin1String("SL"))
        return FieldRange {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
    return std::nullopt;
}

QString normalisedNumber(const QString& text, const QString& decimalSeparator)
{
    QString number = text.trimmed();
    if (decimalSeparator != QLatin1String("."))
        number.replace(decimalSeparator, QStringLiteral("."));
    return number;
}

}

bool toggleHiddenPanel(qint32& HiddenPanelToggle, int keyCode)
{
    HiddenPanelToggle = (keyCode == KeyCodeX && HiddenPanelToggle == 0) ? 1 : 0;
    return HiddenPanelToggle == 1;
}

bool isNumericText(const QString& text, const QString& decimalSeparator)
{
    // With a comma as separator, "1.5" must be refused here, because after normalisation it would
    // look the same as "1,5".
    if (decimalSeparator != QLatin1String(".") && text.contains(QLatin1Char('.')))
        return false;
    // At least one digit is needed: "5.", ".5" and "1e3" pass, while an empty text, "." and "-" do
    // not.
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    return number.match(normalisedNumber(text, decimalSeparator)).hasMatch();
}

std::optional<qint32> productionValueFromText(const QString& text, const QString& decimalSeparator)
{
    if (!isNumericText(text, decimalSeparator))
        return std::nullopt;
    bool ok = false;
    const double value = normalisedNumber(text, decimalSeparator).toDouble(&ok);
    // The pattern sets no limit on the exponent, so a text such as "1e999" gets this far without
    // having a finite value.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    const double rounded = roundHalfEven(value);
    // The range is tested on the double, since casting one that does not fit a qint32 is undefined
    // behaviour.
    if (rounded < std::numeric_limits<qint32>::min() || rounded > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(rounded);
}

bool fitsField(const QString& fieldType, qint32 scale, qint32 value)
{
    const std::optional<FieldRange> range = rangeOf(fieldType);
    if (!range)
        return false;
    // A field without a scale is always written as 0.
    const double raw = scale == 0 ? 0.0 : roundHalfEven(double(value) / double(scale));
    // For a "UB" field with scale 10, 2554 gives 255.4, rounds to 255 and fits; 2555 gives 255.5,
    // rounds to the even 256 and is refused.
    return raw >= double(range->low) && raw <= double(range->high);
}

std::optional<QByteArray> buildProductionDataFrame(const EcuBlock& productionBlock, int index, qint32 value)
{
    // The three lists are separate and may differ in length, so the index is tested against each
    // before it is used.
    if (index < 0 || index >= productionBlock.Values.size() || index >= productionBlock.FieldTypes.size()
        || index >= productionBlock.FieldScales.size())
        return std::nullopt;
    if (!fitsField(productionBlock.FieldTypes[index], productionBlock.FieldScales[index], value))
        return std::nullopt;
    // The edit goes into a copy, so the caller's block keeps its values whether or not the frame
    // is sent.
    EcuBlock copy = productionBlock;
    copy.Values[index] = value;
    const QByteArray frame = buildEcuRequest(CMD_WRITE_BLK5, EncodeBlockValues(copy));
    if (frame.isEmpty())
        return std::nullopt;
    return frame;
}

ProductionSend SendProductionValue(LinkData& link, FrmUpdateOps& busyBanner, QByteArray& ProductionDataFrame, int index,
                                   const QString& text, const QString& decimalSeparator, const ConnectedEcu& madeFrom)
{
    const std::optional<qint32> value = productionValueFromText(text, decimalSeparator);
    // The size test has to come before the production block is taken from the list by index below.
    if (!value || link.EcuBlocks.size() <= EcuBlockIndex::ProductionData)
        return ProductionSend::Invalid;
    const std::optional<QByteArray> frame =
        buildProductionDataFrame(link.EcuBlocks[EcuBlockIndex::ProductionData], index, *value);
    if (!frame)
        return ProductionSend::Invalid;
    // The frame is already complete here, so the staging step only has to copy it, and a refusal
    // can only mean Busy.
    const bool taken = stageAndPost(link, busyBanner, REQ_WRITE_PRODUCTION_DATA, true,
                                    [&] { ProductionDataFrame = *frame; }, madeFrom);
    return taken ? ProductionSend::Sent : ProductionSend::Busy;
}

void ProductionBoxEditor::gotFocus(const QString& text)
{
    textAtFocus_ = text;
    lastGoodText_ = text;
}

void ProductionBoxEditor::keyDown(const QString& text)
{
    lastGoodText_ = text;
}

QString ProductionBoxEditor::keyUp(const QString& text)
{
    // After "12", typing "x" gives "12x", which fails the test, and the box gets "12" back.
    // Clearing the box or typing a lone minus sign is undone in the same way.
    if (!text.isEmpty() && isNumericText(text, decimalSeparator_))
        lastGoodText_ = text;
    return lastGoodText_;
}

void ProductionBoxEditor::sent()
{
    textAtFocus_ = lastGoodText_;
}

std::optional<QString> ProductionBoxEditor::lostFocus() const
{
    if (lastGoodText_ != textAtFocus_)
        return textAtFocus_;
    return std::nullopt;
}
