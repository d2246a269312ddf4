#include "ui/controls/text_fit.h"

#include "ui/controls/lv_button.h"

#include <QAbstractButton>
#include <algorithm>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

constexpr double PointStep = 0.5;
constexpr char DesignTextKey[] = "torvinFitDesignText";
constexpr char DesignFontKey[] = "torvinFitDesignFont";
constexpr char ShownTextKey[] = "torvinFitShownText";
constexpr char ShownFontKey[] = "torvinFitShownFont";

// A button's "&" marks its shortcut and is not drawn; "&&" draws one.
QString drawnButtonText(const QString& text)
{
    QString drawn;
    drawn.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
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
    if (!wordWrap)
        return widestLine(metrics, text) <= box.width();
    if (!longestWordFits(metrics, text, box.width()))
        return false;
    const QRectF needed = metrics.boundingRect(QRectF(0, 0, box.width(), 1e6), Qt::TextWordWrap, text);
    return needed.height() <= box.height();
}

double pointsOf(const QFont& font)
{
    if (font.pointSizeF() > 0)
        return font.pointSizeF();
    return font.pixelSize() * 72.0 / 96.0;
}

QString elided(const QFont& font, const QString& text, int width)
{
    const QFontMetricsF metrics(font);
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, width);
    return lines.join(u'\n');
}

int buttonTextRoom(const QAbstractButton* button)
{
    const QStyle* style = button->style();
    int room = button->width();
    if (qobject_cast<const QCheckBox*>(button)) {
        room -= style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button)
              + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
    } else if (qobject_cast<const QRadioButton*>(button)) {
        room -= style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button)
              + style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button);
    } else if (qobject_cast<const QPushButton*>(button)) {
        room -= 2 * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) / 2
                     + style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button));
    }
    if (!button->icon().isNull())
        room -= button->iconSize().width() + 4;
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
    if (text.isEmpty() || box.width() <= 0 || box.height() <= 0 || fitsBox(font, text, box, wordWrap))
        return {font, text};
    QFont smaller = font;
    for (double points = pointsOf(font) - PointStep; points >= MinimumFittedPoints; points -= PointStep) {
        smaller.setPointSizeF(points);
        if (fitsBox(smaller, text, box, wordWrap))
            return {smaller, text};
    }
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
        if (indent > 0)
            room.setLeft(room.left() + indent);
        return room.size();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return {buttonTextRoom(button), button->height()};
    return control->size();
}

namespace {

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
    if (shown != control->property(ShownTextKey).toString() || !control->property(DesignTextKey).isValid())
        control->setProperty(DesignTextKey, shown);
}

QFont designFontOf(const QWidget* control)
{
    const QVariant design = control->property(DesignFontKey);
    const QVariant shown = control->property(ShownFontKey);
    if (!design.isValid() || !shown.isValid())
        return control->font();
    const QFont shownFont = shown.value<QFont>();
    if (control->font() == shownFont)
        return design.value<QFont>();
    QFont font = control->font();
    // A new face on the shrunk font keeps the size of the design.
    if (font.pointSizeF() == shownFont.pointSizeF())
        font.setPointSizeF(design.value<QFont>().pointSizeF());
    return font;
}

void fitFrom(QWidget* control, const QFont& designFont)
{
    control->setProperty(DesignFontKey, designFont);
    const QString design = control->property(DesignTextKey).toString();
    const bool isButton = qobject_cast<const QAbstractButton*>(control) != nullptr;
    const QString measured = isButton ? drawnButtonText(design) : design;
    const FittedText fitted = fitTextToBox(designFont, measured, textRoomOf(control), isWordWrapped(control));
    const QString toShow = (fitted.text == measured) ? design : fitted.text;
    control->setFont(fitted.font);
    showText(control, toShow);
    control->setProperty(ShownTextKey, toShow);
    control->setProperty(ShownFontKey, control->font());
}

}

void fitControlText(QWidget* control)
{
    if (!control || fitsItself(control))
        return;
    rememberDesignText(control);
    fitFrom(control, designFontOf(control));
}

void fitControlText(QWidget* control, const QFont& designFont)
{
    if (!control)
        return;
    if (fitsItself(control)) {
        control->setFont(designFont);
        return;
    }
    rememberDesignText(control);
    fitFrom(control, designFont);
}

QString designTextOf(const QWidget* control)
{
    const QString shown = currentText(control);
    if (shown == control->property(ShownTextKey).toString() && control->property(DesignTextKey).isValid())
        return control->property(DesignTextKey).toString();
    return shown;
}

void setFittedText(QWidget* control, const QString& text)
{
    showText(control, text);
    fitControlText(control);
}

void refitFormTexts(QWidget& form)
{
    for (QWidget* control : form.findChildren<QWidget*>()) {
        if (control->property(DesignTextKey).isValid())
            fitControlText(control);
    }
}
