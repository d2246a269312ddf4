#include "ui/controls/design_table.h"

#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A form with the same design rectangle twice: once in a panel that gives
// its rows in the form's twips, once on the form itself.
struct TwoPlaces : QWidget {
    QWidget* panel = nullptr;
    QLabel* inPanel = nullptr;
    QLabel* onForm = nullptr;
};

QList<DesignRow<TwoPlaces>> twoPlacesTable(const TwipsRect& rect)
{
    using F = TwoPlaces;
    return {
        panel(slot(&F::panel, "panel"), {8040, 2280, 3840, 4620}, std::nullopt),
        label(slot(&F::inPanel, "inPanel"), rect).in("panel"),
        label(slot(&F::onForm, "onForm"), rect),
    };
}

} // namespace

// Cut to pixels from the form's origin, not the panel's, at sizes where the
// two differ by a pixel.
TEST(DesignTable, APanelInFormTwipsPlacesItsRowsAsTheFormWould)
{
    struct Case {
        QSize form;
        TwipsRect rect;
    };
    const Case cases[] = {
        {{1577, 785}, {8160, 2400, 2160, 315}},
        {{1577, 785}, {10380, 3180, 1260, 480}},
        {{777, 585}, {8160, 3180, 1740, 285}},
    };
    for (const Case& c : cases) {
        TwoPlaces form;
        DesignLayout layout(TwipsSize {12000, 7005});
        buildDesign(form, layout, twoPlacesTable(c.rect));
        layout.apply(c.form);
        takeOffPanelOrigin(*form.panel);
        EXPECT_EQ(QRect(form.inPanel->mapTo(&form, QPoint()), form.inPanel->size()), form.onForm->geometry());
    }
}
