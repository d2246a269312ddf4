#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

// A small child window in front of the pages: a fixed single border, a
// caption with only a close box (no minimise, no maximise), and a body the
// form lays its controls on. The form sees every key released in it before
// the focused control does.
class ChildWindow : public QFrame {
    Q_OBJECT
public:
    static constexpr int CaptionPixels = 20;

    explicit ChildWindow(QWidget* parent = nullptr);

    QWidget* body() const { return body_; }
    // The window's size for a body of `pixels`.
    void setBodySize(const QSize& pixels);
    void setCaption(const QString& caption);
    QString caption() const;
    QToolButton* closeBox() const { return closeBox_; }

protected:
    // The close box: the form decides whether and how the window goes.
    virtual void closeBoxClicked() {}
    // A key released anywhere in the window; `shift` holds 1 Shift, 2 Ctrl, 4 Alt.
    virtual void keyUp(int keyCode, int shift) { (void)keyCode; (void)shift; }
    // Call after the body's controls are made, so their keys are seen first.
    void watchKeys();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    QWidget* captionBar_ = nullptr;
    QLabel* captionText_ = nullptr;
    QToolButton* closeBox_ = nullptr;
    QWidget* body_ = nullptr;
};

// The key code and shift state of a released key, as the forms' key
// handlers take them.
int windowsKeyCode(const QKeyEvent& event);
int windowsShiftState(const QKeyEvent& event);
