#pragma once

#include <QWidget>

// Stands in for a child form whose page is not built yet, so the page
// switch and the layout can already show, hide and place it. It draws the
// shell forms' plain background and outline.
class PlaceholderForm final : public QWidget {
    Q_OBJECT
public:
    PlaceholderForm(const QString& formName, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};
