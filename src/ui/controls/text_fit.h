#pragma once

#include <QFont>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QVariant>

class QWidget;

// A text at the font it is drawn with in its box.
struct FittedText {
    QFont font;
    QString text;
};

// The smallest font size a shrunk text may take.
inline constexpr double MinimumFittedPoints = 6.0;

// Keeps the font where the text fits its box; else steps the size down by
// half points, to no less than 6 points, and elides the text at its end when
// even that is too wide. A word-wrapped text must fit the box's height at the
// box's width, breaking only between words. An empty text or an empty box is
// given back as it is.
FittedText fitTextToBox(const QFont& font, const QString& text, const QSize& box, bool wordWrap);

// The room a control leaves its text: its rectangle less frame and margins.
QSize textRoomOf(const QWidget* control);

// Applies the rule to a label, button, check or option box in place, from the
// text and design font it was given (kept as properties, so a second call
// after a resize starts again from the design). A font set since the last
// fitting is the new design; one that keeps the shrunk size only changes the
// face, and the design size stays. The owner-drawn button fits its caption
// where it draws it and is left alone.
void fitControlText(QWidget* control);
// The same from a design font the caller knows (a layout that scales fonts).
void fitControlText(QWidget* control, const QFont& designFont);

// Fits again every label and button below the form that has been fitted
// before, once the form has set new texts or fonts (a language change).
void refitFormTexts(QWidget& form);

// The text a control was given before fitting (it may show it elided).
QString designTextOf(const QWidget* control);

// The width a window needs to show its whole title beside the title bar's
// icon and buttons (the title drawn bold in the application's font).
int titleFitWidth(const QString& title);

// Sets a control's design text and font, then fits them.
void setFittedText(QWidget* control, const QString& text);

// While one is open on a window, the controls inside that window are fitted
// once, when it closes, from the last design each was given: a form that
// sets its texts and fonts several times while it is built (layout, captions,
// the user's face) measures each text once, in its final face. Until then a
// control shows its design text in its design font. What each control shows
// afterwards is what fitting it at every step would have left.
class TextFitBatch {
public:
    explicit TextFitBatch(QWidget& window);
    ~TextFitBatch();
    TextFitBatch(const TextFitBatch&) = delete;
    TextFitBatch& operator=(const TextFitBatch&) = delete;

    struct Pending {
        QPointer<QWidget> control;
        QFont designFont;
        QString designText;
        QSize room;
        bool wordWrap = false;
        QString shownText;
        QFont shownFont;
    };
    // The fitting is held back until the batch closes.
    void hold(Pending pending);

private:
    QWidget& window_;
    QVariant previous_;
    QList<Pending> pending_;
};
