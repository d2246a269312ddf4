/*
 * Shows the changeover switch as a picture with seven LEDs painted over it, and hands clicks and
 * key releases on to the program's own routines. A refresh steps the blink, derives the LED
 * colours from two live data values and repaints only if they differ; painting then reads nothing
 * but the members stored here. The picture's rectangle serves drawing, clicks and the pointer's
 * shape alike, so all three follow the size of the loaded image.
 */
#include "ui/dashboard/frm_commutatore.h"

#include "pages/dashboard/block_params.h"
#include "shell/page_table.h"
#include "program/program_state.h"
#include "program/start_routine.h"
#include "ui/dashboard/dashboard_pictures.h"
#include "forms/frm_vepcarburazione_ops.h"
#include "forms/mdi_frm_ops.h"

#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Left and top of each LED within the panel, twips.
constexpr QPoint LedPlaces[SwitchLedCount] = {{1043, 1185}, {848, 1185}, {638, 1185}, {443, 1185},
                                              {233, 1185},  {1043, 315}, {233, 315}};
constexpr int LedSize = 120;
constexpr QPoint PicturePlace {98, 225};
const QColor BorderGrey(153, 153, 153);

QRect twips(int left, int top, int width, int height)
{
    // Whole-number division drops the remainder: an LED at 1043, 1185 twips lands on pixel 69, 79
    // and is 120 / 15 = 8 pixels wide.
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

} // namespace

FrmCommutatore::FrmCommutatore(ProgramState& state, QWidget* parent)
    : DesignForm(TwipsSize {DesignWidth, DesignHeight}, parent), state_(state)
{
    leds_.fill(Rgb::Green); // the designed look until the first refresh
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events come only while a button is held, and the pointer would not
    // change over the picture.
    setMouseTracking(true);
    // The painted face goes in first, so there is a picture even when the file below cannot be
    // loaded.
    picture_ = switchFacePicture();
    slot_.hold(state_.forms.FrmCommutatore, this);

    // Load.
    blink_.BlinkPeriod = SwitchBlinkPeriodUs;
    CaricaImgCommutatore(QDir(state_.startup.paths.RootFolder).filePath(QStringLiteral("img/switch.jpg")));
    const QRect picture = pictureRect();
    // Worked out after the load, as a file's picture may differ in size from the painted face.
    // That face, 77 x 73 at 6, 15, gives a frame at 2, 11 of 84 x 80. The outline reaches one
    // pixel further right and down, which makes the rim 4 pixels on each side.
    frame_ = QRect(picture.left() - 4, picture.top() - 4, picture.width() + 7, picture.height() + 7);
}

QRect FrmCommutatore::pictureRect() const
{
    return QRect(QPoint(PicturePlace.x() / 15, PicturePlace.y() / 15), picture_.size());
}

void FrmCommutatore::CaricaImgCommutatore(const QString& path)
{
    // Loaded into a separate image, so a failed load leaves the present picture in place.
    QImage loaded;
    if (loaded.load(path))
        picture_ = loaded;
    update();
}

void FrmCommutatore::VisualizzaStatoCommutatore()
{
    // The blink is stepped before the colours are chosen, so they use the phase of this moment.
    stepSwitchBlink(blink_, state_.clock);
    const auto& blocks = state_.link.EcuBlocks;
    const auto colours = switchLedColours(blockParam(blocks, EcuBlockIndex::LiveData, 49),
                                          blockParam(blocks, EcuBlockIndex::LiveData, 37), blink_.BlinkPhase);
    if (colours != leds_) {
        leds_ = colours;
        update();
    }
    // Done at each refresh, even when no colour has changed.
    drawnFrom(state_.link.Connected);
}

void FrmCommutatore::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage texture = switchPanelTexture();
    painter.drawImage(QPoint(0, 0), texture);

    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(pressed_ ? palette().color(QPalette::Button) : QColor(Qt::black));
    painter.drawRoundedRect(frame_, 3, 3);
    const QRect picture = pictureRect();
    // A pressed switch moves one pixel right and down within its frame.
    painter.drawImage(picture.topLeft() + (pressed_ ? QPoint(1, 1) : QPoint()), picture_);
    if (pressed_) {
        painter.setPen(QPen(palette().color(QPalette::Dark), 1));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen draws one column and row beyond the given size; taking 1 off keeps the
        // line on the picture's last pixels.
        painter.drawRect(picture.adjusted(0, 0, -1, -1));
    }

    painter.setRenderHint(QPainter::Antialiasing);
    for (int k = 0; k < SwitchLedCount; ++k) {
        const QColor colour(leds_[k].r, leds_[k].g, leds_[k].b);
        painter.setPen(QPen(colour, 1)); // the border follows the fill
        painter.setBrush(colour);
        painter.drawEllipse(twips(LedPlaces[k].x(), LedPlaces[k].y(), LedSize, LedSize));
    }

    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(BorderGrey, 3));
    painter.setBrush(Qt::NoBrush);
    // Half of the 3-pixel pen, so the whole border lies within the widget.
    painter.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
}

void FrmCommutatore::mousePressEvent(QMouseEvent* event)
{
    // A click beside the picture gets QWidget's default handling, which ignores it and so lets it
    // reach the parent.
    if (!pictureRect().contains(event->position().toPoint())) {
        QWidget::mousePressEvent(event);
        return;
    }
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const SwitchClickOutcome outcome = switchPanelClick(state_, shift, shownFrom());
    // The pressed look depends on the outcome of the click, not on the click itself.
    if (outcome.pressedLook) {
        pressed_ = true;
        update();
    }
    if (outcome.focusSimplifiedMap)
        state_.forms.FRM_VEPCarburazione->TakeKeyboardFocus();
}

void FrmCommutatore::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // Qt sends the release to the widget that took the press, so the look is reset even if the
    // pointer has left the picture.
    if (pressed_) {
        pressed_ = false;
        update();
    }
}

void FrmCommutatore::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(pictureRect().contains(event->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void FrmCommutatore::keyReleaseEvent(QKeyEvent* event)
{
    // A held key sends repeated releases; only the final one acts.
    if (event->isAutoRepeat()) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    // Qt's Escape code is 0x01000000, whose low 16 bits are 0, so 27 is put in by hand. Other keys
    // keep their low 16 bits: A stays 65.
    HandleGlobalKeyUp(event->key() == Qt::Key_Escape ? 27 : event->key() & 0xFFFF);
    if (event->key() == Qt::Key_Escape)
        state_.forms.MDIFrm->SelezioneScheda(Pages::StartMenu);
}
