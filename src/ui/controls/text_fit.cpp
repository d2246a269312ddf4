/*
 * Shrinks the font of labels and buttons until the text fits their room, and cuts the text with an
 * ellipsis when the smallest size does not do. Each fitting starts from the design text and font,
 * not from the last result, so a control can grow back when it gets more room. The design and what
 * was last shown are kept in a property of the control; a difference from what it shows now means
 * that a caller has set something new. While a TextFitBatch is open on the window or an owner of
 * it, fittings are held, and its destructor carries them out.
 */
#include "ui/controls/text_fit.h"

#include "ui/controls/lv_button.h"

#include <QAbstractButton>
#include <QApplication>
#include <algorithm>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>

#include <optional>

namespace {

constexpr double PointStep = 0.5;
constexpr char FitStateKey[] = "torvinFitState";
constexpr char BatchKey[] = "torvinFitBatch";

// What a control was given and what its last fitting left it showing; one
// property, as a control's properties are looked up by name.
struct FitState {
    // Unset until the first fitting, which is how refitFormTexts knows the controls to pass by.
    std::optional<QString> designText;
    std::optional<QFont> designFont;
    std::optional<QString> shownText;
    std::optional<QFont> shownFont;
};

FitState fitStateOf(const QWidget* control)
{
    const QVariant state = control->property(FitStateKey);
    return state.isValid() ? state.value<FitState>() : FitState{};
}

void keepFitState(QWidget* control, const FitState& state)
{
    // fitStateOf gives a copy, so a change to the state is lost unless it is stored again here.
    control->setProperty(FitStateKey, QVariant::fromValue(state));
}

// A button's "&" marks its shortcut and is not drawn; "&&" draws one.
QString drawnButtonText(const QString& text)
{
    QString drawn;
    drawn.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "Save && &Exit" gives "Save & Exit": the mark is skipped and the character after it
        // taken as it is. A single "&" at the very end has nothing to mark and is kept.
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
        }
        drawn.append(text[i]);
    }
    return drawn;
}

bool longestWordFits(const QFontMetricsF& metrics, const QString& text, int width)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    for (const QString& word : text.split(spaces, Qt::SkipEmptyParts)) {
        if (metrics.horizontalAdvance(word) > width)
            return false;
    }
    return true;
}

double widestLine(const QFontMetricsF& metrics, const QString& text)
{
    double widest = 0.0;
    for (const QString& line : text.split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// A wrapped text breaks only between words and must fit the box's height; a
// single line needs only the width: a box lower than its font's line still
// shows the text whole, as the design intends.
bool fitsBox(const QFont& font, const QString& text, const QSize& box, bool wordWrap)
{
    const QFontMetricsF metrics(font);
    // The widest of the lines decides, as the text may hold its own line breaks.
    if (!wordWrap)
        return widestLine(metrics, text) <= box.width();
    // Wrapping does not break inside a word, and the test below looks at the height alone, so a
    // word wider than the box would pass it.
    if (!longestWordFits(metrics, text, box.width()))
        return false;
    // The rectangle is given a height no text reaches, so the result is the height the wrapped
    // text really needs.
    const QRectF needed = metrics.boundingRect(QRectF(0, 0, box.width(), 1e6), Qt::TextWordWrap, text);
    return needed.height() <= box.height();
}

double pointsOf(const QFont& font)
{
    if (font.pointSizeF() > 0)
        return font.pointSizeF();
    // A font set in pixels reports no point size; at 96 pixels to the inch, 16 pixels give 12
    // points.
    return font.pixelSize() * 72.0 / 96.0;
}

QString elided(const QFont& font, const QString& text, int width)
{
    const QFontMetricsF metrics(font);
    QStringList lines = text.split(u'\n');
    // Each line is cut by itself, so the line breaks survive.
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, width);
    return lines.join(u'\n');
}

int buttonTextRoom(const QAbstractButton* button)
{
    const QStyle* style = button->style();
    int room = button->width();
    if (qobject_cast<const QCheckBox*>(button)) {
        // With a 13 pixel indicator and 6 pixels of spacing, a check box 100 pixels wide leaves 81
        // for the text.
        room -= style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button)
              + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
    } else if (qobject_cast<const QRadioButton*>(button)) {
        room -= style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button)
              + style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button);
    } else if (qobject_cast<const QPushButton*>(button)) {
        // Half the margin and one frame lie on each side: a margin of 6 and a frame of 2 take 2 *
        // (3 + 2) = 10 pixels.
        room -= 2 * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) / 2
                     + style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button));
    }
    if (!button->icon().isNull())
        room -= button->iconSize().width() + 4;
    // May be zero or less on a narrow button; fitTextToBox then gives back font and text as they
    // came.
    return room;
}

QString currentText(const QWidget* control)
{
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    return {};
}

void showText(QWidget* control, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
}

bool isWordWrapped(const QWidget* control)
{
    const auto* label = qobject_cast<const QLabel*>(control);
    return label && label->wordWrap();
}

}

FittedText fitTextToBox(const QFont& font, const QString& text, const QSize& box, bool wordWrap)
{
    // A box without a size would drive any text to the smallest font, so the design is returned
    // untouched.
    if (text.isEmpty() || box.width() <= 0 || box.height() <= 0 || fitsBox(font, text, box, wordWrap))
        return {font, text};
    QFont smaller = font;
    // From 9.75 points the sizes tried are 9.25, 8.75 and so on, and the first that fits is the
    // largest of these steps that does.
    for (double points = pointsOf(font) - PointStep; points >= MinimumFittedPoints; points -= PointStep) {
        smaller.setPointSizeF(points);
        if (fitsBox(smaller, text, box, wordWrap))
            return {smaller, text};
    }
    // A design font already below the minimum never enters the loop, and the smaller of the two
    // sizes keeps it from being enlarged here.
    smaller.setPointSizeF(std::min(pointsOf(font), MinimumFittedPoints));
    return {smaller, elided(smaller, text, box.width())};
}

QSize textRoomOf(const QWidget* control)
{
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        QRect room = label->contentsRect();
        const int margin = label->margin();
        room.adjust(margin, margin, -margin, -margin);
        // Without an own indent a framed label keeps half an "x" clear.
        int indent = label->indent();
        if (indent < 0 && label->frameWidth() > 0)
            indent = QFontMetrics(label->font()).horizontalAdvance(u'x') / 2;
        // Only the size is returned, so the indent can come off the left whatever the alignment.
        // Contents of 100 by 20 with margin 2 and indent 5 leave 91 by 16.
        if (indent > 0)
            room.setLeft(room.left() + indent);
        return room.size();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return {buttonTextRoom(button), button->height()};
    return control->size();
}

namespace {

// Controls that must not be shrunk here; in a rich text the measuring would count the tags as
// drawn characters.
bool fitsItself(const QWidget* control)
{
    if (qobject_cast<const LvButton*>(control))
        return true;
    const auto* label = qobject_cast<const QLabel*>(control);
    return label && label->textFormat() == Qt::RichText;
}

void rememberDesignText(QWidget* control)
{
    const QString shown = currentText(control);
    // A text set since the last fitting is the new design.
    FitState state = fitStateOf(control);
    // A text equal to the one last shown may be a cut one, so the kept design stays; taking it
    // over would lose the full text. The second test records a first text even when it is empty.
    if (shown != state.shownText.value_or(QString()) || !state.designText) {
        state.designText = shown;
        keepFitState(control, state);
    }
}

QFont designFontOf(const QWidget* control)
{
    const FitState state = fitStateOf(control);
    // Before the first fitting the control's own font is the design.
    if (!state.designFont || !state.shownFont)
        return control->font();
    const QFont& shownFont = *state.shownFont;
    if (control->font() == shownFont)
        return *state.designFont;
    QFont font = control->font();
    // A new face on the shrunk font keeps the size of the design.
    if (font.pointSizeF() == shownFont.pointSizeF())
        font.setPointSizeF(state.designFont->pointSizeF());
    // With a design of 10 points shown at 8.5, a change of family alone goes back to 10 points,
    // while a font newly set to 12 stays at 12.
    return font;
}

TextFitBatch* openBatchFor(const QWidget* control)
{
    // Climbs from a window to the window that owns it, so a dialog's controls also join a batch
    // opened on its owner; the nearest batch wins.
    for (const QWidget* window = control->window(); window;) {
        const QVariant batch = window->property(BatchKey);
        if (batch.isValid())
            return static_cast<TextFitBatch*>(batch.value<void*>());
        const QWidget* owner = window->parentWidget();
        window = owner ? owner->window() : nullptr;
    }
    return nullptr;
}

QString measuredText(const QWidget* control, const QString& design)
{
    return qobject_cast<const QAbstractButton*>(control) ? drawnButtonText(design) : design;
}

// The text a fitting shows: the design itself unless it had to be elided.
QString shownAfterFit(const QString& design, const QString& measured, const FittedText& fitted)
{
    // A button is measured without its "&" marks, so showing the measured text would lose the
    // shortcut.
    return fitted.text == measured ? design : fitted.text;
}

void fitFrom(QWidget* control, const QFont& designFont)
{
    FitState state = fitStateOf(control);
    state.designFont = designFont;
    const QString design = state.designText.value_or(QString());
    const QString measured = measuredText(control, design);
    const QSize room = textRoomOf(control);
    const bool wordWrap = isWordWrapped(control);
    // In a batch the control shows its unshrunk design for now. Recording that as shown keeps a
    // further fitting in the same batch from taking it for a caller's change.
    if (TextFitBatch* batch = openBatchFor(control)) {
        control->setFont(designFont);
        showText(control, design);
        state.shownText = design;
        // Read back from the control, because Qt may complete a font from the inherited one, and
        // later comparisons are made with control->font().
        state.shownFont = control->font();
        keepFitState(control, state);
        // The room is the one measured now; a control resized later in the batch has to be fitted
        // again, which replaces this entry.
        batch->hold({control, designFont, design, room, wordWrap, design, control->font()});
        return;
    }
    const FittedText fitted = fitTextToBox(designFont, measured, room, wordWrap);
    const QString toShow = shownAfterFit(design, measured, fitted);
    control->setFont(fitted.font);
    showText(control, toShow);
    state.shownText = toShow;
    state.shownFont = control->font();
    keepFitState(control, state);
}

}

TextFitBatch::TextFitBatch(QWidget& window) : window_(window), previous_(window.property(BatchKey))
{
    // The window holds a bare pointer to this batch, so the batch must not be copied or moved
    // while open, and nested batches on one window must close in reverse order.
    window_.setProperty(BatchKey, QVariant::fromValue<void*>(this));
}

void TextFitBatch::hold(Pending pending)
{
    // One entry for each control, the last request winning, so a control set several times is
    // measured once at the end.
    for (Pending& held : pending_) {
        if (held.control == pending.control) {
            held = std::move(pending);
            return;
        }
    }
    pending_.append(std::move(pending));
}

TextFitBatch::~TextFitBatch()
{
    // Closed before the loop, so a fitting set off by the changes below does not add to the list
    // being walked. An invalid previous value removes the property; a valid one reopens the outer
    // batch.
    window_.setProperty(BatchKey, previous_);
    for (const Pending& held : pending_) {
        QWidget* control = held.control;
        if (!control)
            continue;
        const QString measured = measuredText(control, held.designText);
        const FittedText fitted = fitTextToBox(held.designFont, measured, held.room, held.wordWrap);
        const QString toShow = shownAfterFit(held.designText, measured, fitted);
        // A text or font set since the held fitting stays, as it would have
        // stayed over the fitted one.
        const bool textKept = currentText(control) == held.shownText;
        const bool fontKept = control->font() == held.shownFont;
        if (fontKept)
            control->setFont(fitted.font);
        if (textKept)
            showText(control, toShow);
        FitState state = fitStateOf(control);
        // Recorded even when a later text was kept: the next fitting then sees the difference and
        // takes that text as the new design. The font below works the same way.
        state.shownText = toShow;
        state.shownFont = fontKept ? control->font() : fitted.font;
        keepFitState(control, state);
    }
}

void fitControlText(QWidget* control)
{
    if (!control || fitsItself(control))
        return;
    // Must come first, as fitFrom reads the design text from the stored state.
    rememberDesignText(control);
    fitFrom(control, designFontOf(control));
}

void fitControlText(QWidget* control, const QFont& designFont)
{
    if (!control)
        return;
    if (fitsItself(control)) {
        // No state is stored for these controls, so refitFormTexts leaves them alone.
        control->setFont(designFont);
        return;
    }
    rememberDesignText(control);
    fitFrom(control, designFont);
}

QString designTextOf(const QWidget* control)
{
    const QString shown = currentText(control);
    const FitState state = fitStateOf(control);
    // While the control still shows what the last fitting left, the full design is returned in
    // place of a cut text; a text set since then is its own design.
    if (shown == state.shownText.value_or(QString()) && state.designText)
        return *state.designText;
    return shown;
}

void setFittedText(QWidget* control, const QString& text)
{
    // Shown first, since the fitting takes its design from what the control displays.
    showText(control, text);
    fitControlText(control);
}

void refitFormTexts(QWidget& form)
{
    // Reaches nested children too, and suits a form whose controls have changed size.
    for (QWidget* control : form.findChildren<QWidget*>()) {
        if (fitStateOf(control).designText)
            fitControlText(control);
    }
}

int titleFitWidth(const QString& title)
{
    constexpr int TitleBarAllowancePixels = 110;
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    // Measured in the bold application font: a title 200 pixels wide asks for 310.
    return QFontMetrics(titleFont).horizontalAdvance(title) + TitleBarAllowancePixels;
}
