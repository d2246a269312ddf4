#pragma once

#include "link/ecu_block.h"
#include "link/ecu_identity.h"
#include "session/request_codes.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

struct LinkData;
class FrmUpdateOps;

inline constexpr int KeyCodeX = 88;

// The hidden panel key of the settings page, Ctrl+Shift+Alt with a key:
// X opens the panel when the shared flag is 0; X while it is 1, or any other
// key, closes it. Returns whether the panel shows.
bool toggleHiddenPanel(qint32& HiddenPanelToggle, int keyCode);

// The platform's numeric test of a box: optional blanks and sign, digits with
// at most one decimal separator, an optional exponent.
bool isNumericText(const QString& text, const QString& decimalSeparator);
// The box's text as a 32-bit whole number, halves to even; nothing when it is
// not a number or does not fit.
std::optional<qint32> productionValueFromText(const QString& text, const QString& decimalSeparator);

// Whether the value, divided by the field's scale, fits the field's type.
bool fitsField(const QString& fieldType, qint32 scale, qint32 value);

// The ECU write frame of block 5 with value `index` replaced: 41 02, command
// 0x2C and the encoded block. Nothing when the index is not a field of the
// block or the value does not fit its field (it would be cut short).
std::optional<QByteArray> buildProductionDataFrame(const EcuBlock& productionBlock, int index, qint32 value);

enum class ProductionSend { Sent, Invalid, Busy };

// Enter in production box `index`: checks the value, then stages the frame
// and posts request 19 with the busy banner, both only while no request is
// pending, so a refused edit never replaces the frame a pending request sends.
// The frame is made from the images; `madeFrom` is what the box showed.
ProductionSend SendProductionValue(LinkData& link, FrmUpdateOps& busyBanner, QByteArray& ProductionDataFrame, int index,
                                   const QString& text, const QString& decimalSeparator, const ConnectedEcu& madeFrom);

// The edit rule of the production boxes; one state for all eight, as only
// the focused box is edited.
class ProductionBoxEditor {
public:
    explicit ProductionBoxEditor(QString decimalSeparator = QStringLiteral("."))
        : decimalSeparator_(std::move(decimalSeparator))
    {
    }

    void gotFocus(const QString& text);
    // Before the key acts.
    void keyDown(const QString& text);
    // After a key other than Enter: the text the box must show, the last one
    // that read as a number.
    QString keyUp(const QString& text);
    // The value was sent: the box's present text is now the one to keep.
    void sent();
    // On leaving the box: the text to put back when an edit was not sent.
    std::optional<QString> lostFocus() const;

    const QString& TextAtFocus() const { return textAtFocus_; }
    const QString& LastGoodText() const { return lastGoodText_; }

private:
    QString decimalSeparator_;
    QString textAtFocus_;
    QString lastGoodText_;
};
