#pragma once

#include "ui/controls/text_fit.h"

#include <QPixmap>
#include <QString>
#include <QToolButton>

#include <optional>

// The owner-drawn button of the forms: command mode (a click), check mode (a
// pressed button stays down) and option mode (one selected among the option
// buttons of its container). Value is the pressed or selected state.
class LvButton : public QToolButton {
    Q_OBJECT
public:
    enum class Mode { Command = 0, Check = 1, Option = 2 };

    explicit LvButton(QWidget* parent = nullptr, Mode mode = Mode::Command);

    Mode mode() const { return mode_; }
    void setMode(Mode mode);

    bool value() const;
    void setValue(bool value);

    QString caption() const { return text(); }
    void setCaption(const QString& caption);

    // Windows colour values &H00BBGGRR.
    quint32 foreColor() const { return foreColor_; }
    void setForeColor(quint32 colour);
    void setBackColor(quint32 colour);
    void useButtonFaceBackColor();

    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const { return picture_; }
    // The picture's side in pixels.
    void setPictureSize(int pixels);

    // True suspends redrawing; False ends it with one redraw.
    void setDelayDrawing(bool delay);

    // Where the caption is drawn (beside the picture, if any), and the caption
    // at the font it is drawn with there: shrunk or cut to fit, broken only
    // between words.
    QRect captionArea() const;
    FittedText shownCaption() const;

signals:
    // True when the pointer moves onto the button, false once it has left.
    void mouseOnButton(bool onButton);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void nextCheckState() override;

private:
    bool sunken() const;
    QRect innerArea() const;
    int pictureSide() const;

    Mode mode_;
    quint32 foreColor_ = 0;
    std::optional<quint32> backColor_;
    QPixmap picture_;
    int pictureSize_ = 32;
    bool hovered_ = false;
};
