#pragma once

#include <QComboBox>

// A combo box that builds its drop-down list when it is first shown or
// opened. Qt builds the list at the first font or style change, which every
// form makes on each of its lists while it is still hidden; the late list
// carries the box's last font and style, as it would have.
class LazyDropDownCombo : public QComboBox {
public:
    explicit LazyDropDownCombo(QWidget* parent = nullptr);

    void showPopup() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool holdsBack(const QEvent& event) const;
    void settle();

    bool settled_ = false;
    mutable bool measured_ = false;
    bool styleChanged_ = false;
    bool fontChanged_ = false;
};
