// The shared looks drawn from the one style sheet: each look colours the
// control it is given to, and only that control, not its neighbours.
#include "ui/looks/looks.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct LookCase {
    const char* name;
    Look look;
    bool list; // a list box, else a text box
    bool bold;
};

const LookCase Cases[] {
    {"SettingsList", Look::SettingsList, true, true},
    {"PlainList", Look::PlainList, true, false},
    {"WhiteBox", Look::WhiteBox, false, false},
    {"ClearBoldBox", Look::ClearBoldBox, false, true},
};

// A form in a colour of its own with two like controls; only the first
// takes the look.
struct TwoControls {
    explicit TwoControls(bool list)
    {
        form.setAutoFillBackground(true);
        QPalette palette = form.palette();
        palette.setColor(QPalette::Window, FormColour);
        // Not white, so a white box stands out from a plain one.
        palette.setColor(QPalette::Base, QColor(0xE0, 0xE0, 0xE0));
        form.setPalette(palette);
        form.resize(300, 100);
        for (QWidget*& control : controls) {
            control = list ? static_cast<QWidget*>(new QComboBox(&form)) : new QLineEdit(&form);
            if (auto* box = qobject_cast<QLineEdit*>(control))
                box->setFrame(false);
        }
        controls[0]->setGeometry(10, 10, 120, 24);
        controls[1]->setGeometry(10, 50, 120, 24);
    }
    QImage pictureOf(int i) { return form.grab(controls[i]->geometry()).toImage(); }
    QColor colourInside(int i) { return pictureOf(i).pixelColor(30, 12); }

    static inline const QColor FormColour {0x12, 0x34, 0x56};
    QWidget form;
    QWidget* controls[2] {};
};

class Looks : public ::testing::TestWithParam<LookCase> {};

TEST_P(Looks, TheLookChangesItsControlAloneAndSetsItsWeight)
{
    const LookCase& c = GetParam();
    TwoControls f(c.list);
    giveLook(*f.controls[0], c.look);
    f.form.show();
    f.controls[0]->ensurePolished();

    EXPECT_NE(f.pictureOf(0), f.pictureOf(1));
    EXPECT_EQ(f.controls[0]->font().bold(), c.bold);
    EXPECT_FALSE(f.controls[1]->font().bold());
    EXPECT_TRUE(f.controls[1]->styleSheet().isEmpty());
}

TEST(Looks, TheTextBoxesShowWhiteOrTheFormThrough)
{
    TwoControls f(false);
    giveLook(*f.controls[0], Look::WhiteBox);
    giveLook(*f.controls[1], Look::ClearBoldBox);
    f.form.show();

    EXPECT_EQ(f.colourInside(0), QColor(Qt::white));
    EXPECT_EQ(f.colourInside(1), TwoControls::FormColour);
}

INSTANTIATE_TEST_SUITE_P(EveryLook, Looks, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });

} // namespace
