#pragma once

#include "ui/controls/twips_geometry.h"

#include <QColor>
#include <QWidget>

#include <functional>

// What every page and tool window is built on: drawn at its design size,
// its controls placed from their design rectangles at whatever size it is
// given, on its own background, with Esc previewed over all its controls.
class DesignForm : public QWidget {
    Q_OBJECT
public:
    // The form starts at its design size, in whole pixels.
    explicit DesignForm(const TwipsSize& designSize, QWidget* parent = nullptr);

    DesignLayout& designLayout() { return layout_; }

protected:
    void setBackground(const QColor& colour);
    // Esc released on the form or any control it holds now runs the action.
    void previewEsc(std::function<void()> onEsc);
    // Places every control for the form's current size.
    void placeControls();
    // What a form keeps of its own placing, after the layout's.
    virtual void afterPlacing() {}

    void resizeEvent(QResizeEvent* event) override;

private:
    DesignLayout layout_;
};

// The form's slot in the registry of forms: it holds the form while the form
// lives and gets the do-nothing default back once it is gone, so a late call
// lands nowhere.
template <class Ops>
class FormSlot {
public:
    FormSlot() = default;
    FormSlot(const FormSlot&) = delete;
    FormSlot& operator=(const FormSlot&) = delete;
    ~FormSlot()
    {
        static Ops idle;
        if (slot_ && *slot_ == form_)
            *slot_ = &idle;
    }

    void hold(Ops*& slot, Ops* form)
    {
        slot_ = &slot;
        form_ = form;
        slot = form;
    }

private:
    Ops** slot_ = nullptr;
    Ops* form_ = nullptr;
};
