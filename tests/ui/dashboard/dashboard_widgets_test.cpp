/*
 * Paints the dashboard's gauge, LED bar, home page, live strip and switch panel, and checks their
 * models, texts, colours and answers to keys and clicks. Tests on the shared fixture build a page
 * on its state, write raw block fields through b(), call the page's refresh methods themselves and
 * read the widgets back. A page enters itself in state.forms when it is built, so a refresh called
 * through that pointer reaches the widget under test. What a click asks of the ECU is read from
 * the pending request in the same state. Pictures taken on the way are saved and also serve the
 * pixel checks.
 */
#include "pages/dashboard/home_live.h"
#include "support/key_stroke.h"
#include "support/test_pictures.h"
#include "support/test_paths.h"
#include "editions/edition.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "support/test_program.h"
#include "ui/controls/slide_indicatore.h"
#include "ui/controls/tachyonizer.h"
#include "ui/dashboard/dashboard_shape.h"
#include "ui/dashboard/frm_commutatore.h"
#include "ui/dashboard/frm_vepdashboard.h"
#include "ui/dashboard/frm_vepmain.h"
#include "support/recording_window.h"
#include "support/blank_blocks.h"
#include "forms/frm_commutatore_ops.h"
#include "forms/frm_vepdashboard_ops.h"
#include "forms/frm_vepmain_ops.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QSet>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace B = EcuBlockIndex;

namespace {

// Entry n is the number of fields of block n, so the order must follow the block indices. A list
// that is too short still compiles and leaves the last blocks with zero fields.
constexpr std::array<int, EcuBlockCount> FieldCounts {38, 54, 12, 57, 64, 8,   16, 32, 32, 32, 17,
                                                     71, 88, 32, 45, 88, 32, 120, 67, 62, 27, 16};

// A picture that cannot be saved fails the test but does not stop it: the image is returned either
// way, so the pixel checks still run.
QImage render(QWidget& widget, const QString& name)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; without the fill, places the widget leaves unpainted
    // would make the colour counts vary from run to run.
    image.fill(Qt::transparent);
    widget.render(&image);
    EXPECT_TRUE(savePicture(image, "dashboard", name));
    return image;
}

void keyUp(QWidget& w, Qt::Key key, Qt::KeyboardModifiers modifiers) { keyStroke(w, key, modifiers); }

void mouse(QWidget& w, QEvent::Type type, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint at)
{
    // Qt reports in buttons() what is held after the event, so a release carries no button while a
    // press carries its own. sendEvent returns after the handler has run, so callers can check the
    // result at once.
    QMouseEvent event(type, QPointF(at), w.mapToGlobal(QPointF(at)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, modifiers);
    QApplication::sendEvent(&w, &event);
}

// Looks at every second pixel in both directions: a 200 x 200 picture gives 100 x 100 samples.
// Colours found just on skipped pixels are missed, so callers compare with a lower bound and not
// an exact count.
int distinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

// Each test gets a fresh fixture, so block values, access level and pending requests never carry
// over from one test to the next.
class DashboardWidgets : public ::testing::Test, protected TestProgram {
protected:
    DashboardWidgets()
    {
        state.link.EcuBlocks = sizedBlocks(FieldCounts);
        // Must come after the blocks are sized, so that the filtered values start with as many
        // fields as the live block.
        state.link.FilteredLive = state.link.EcuBlocks[B::LiveData];
    }
    // Returns a reference, so a test assigns a raw field directly. Nothing is repainted by that:
    // the page shows the value after its refresh method is called.
    qint32& b(int block, int index) { return state.link.EcuBlocks[block].Values[index]; }

};

TEST(DashboardControls, GaugeAndLedBarPaintThemselves)
{
    Tachyonizer gauge;
    gauge.resize(200, 200);
    gauge.properties().TK_Cerchio_ColoreInterno = {51, 51, 51};
    gauge.properties().TK_ValMax = 60;
    gauge.properties().TK_Colore1 = Rgb::Green;
    gauge.Aggiorna_Parametri_Visuali();
    gauge.RiposizionaScala();
    gauge.setTK_ValOre(35);
    gauge.show();
    QApplication::processEvents();
    const QImage dial = render(gauge, QStringLiteral("tachyonizer"));
    EXPECT_GT(distinctColours(dial), 10);
    EXPECT_EQ(dial.pixelColor(100, 100).rgb(), QColor(Qt::green).rgb()); // the hub
    // The model measures in units of 15 to a pixel: 200 pixels give 3000.
    EXPECT_EQ(gauge.model().width(), 3000);

    SlideIndicatore bar;
    bar.resize(280, 81);
    bar.setSL_ValMax(5);
    bar.setSL_ValOre(0.5f);
    bar.setSL_STRTit(QStringLiteral("Lambda"));
    bar.show();
    QApplication::processEvents();
    const QImage leds = render(bar, QStringLiteral("slide_indicatore"));
    EXPECT_GT(distinctColours(leds), 8);
    // 0.5 on a scale up to 5 is a tenth of the range, and that already lights LED 1.
    EXPECT_TRUE(bar.model().isLedLit(1));
}

// The dial face is kept from one paint to the next: each new look or size
// must still show at the next paint.
TEST(DashboardControls, GaugeShowsEachNewLookAndSize)
{
    Tachyonizer gauge;
    gauge.resize(200, 200);
    gauge.show();
    QApplication::processEvents();
    // One change to the gauge and the pixel that proves it was painted.
    struct Step {
        const char* what;
        std::function<void(Tachyonizer&)> change;
        QPoint at; // on the face, clear of ticks, texts and needle
        QColor shown;
    };
    // The steps build on each other and their order matters. "no circle" finds blue because the
    // step before set the background, and "larger" finds the grey fill set in the second step.
    const std::array<Step, 5> steps {{
        {"design look", [](Tachyonizer&) {}, {100, 190}, Qt::white},
        {"circle fill", [](Tachyonizer& g) { g.properties().TK_Cerchio_ColoreInterno = {51, 51, 51}; },
         {100, 190}, QColor(51, 51, 51)},
        {"background", [](Tachyonizer& g) {
             g.properties().TK_Tachione_Trasparente = false;
             g.properties().TK_Tachione_ColoreSfondo = Rgb::Blue;
         }, {2, 2}, Qt::blue},
        {"no circle", [](Tachyonizer& g) { g.properties().TK_Cerchio_Visible = false; }, {100, 190}, Qt::blue},
        {"larger", [](Tachyonizer& g) {
             // The circle is switched on again because the step before hid it; the sample point
             // lies on its fill, 130 pixels below the new centre at (150, 150).
             g.properties().TK_Cerchio_Visible = true;
             g.resize(300, 300);
         }, {150, 280}, QColor(51, 51, 51)},
    }};
    for (const Step& step : steps) {
        step.change(gauge);
        gauge.Aggiorna_Parametri_Visuali();
        QApplication::processEvents();
        // Large enough for the last step. While the gauge is still 200 x 200 the rest of the image
        // stays transparent, and the points sampled then lie inside the gauge.
        QImage image(300, 300, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        gauge.render(&image);
        // rgb() drops the alpha value, so an unpainted pixel reads as black, a colour that none of
        // the steps expects.
        EXPECT_EQ(image.pixelColor(step.at).rgb(), step.shown.rgb()) << step.what;
    }
}

TEST_F(DashboardWidgets, HomePageAfterLoadAndLiveRefresh)
{
    FRM_VEPMain home(state);
    EXPECT_EQ(state.forms.FRM_VEPMain, &home);
    home.show();
    QApplication::processEvents();
    // Load shows the fixed gauge captions until the page is first selected.
    EXPECT_EQ(home.TK_RPM->model().caption1Text(), QStringLiteral("RPM"));
    EXPECT_EQ(home.TK_RPM->model().caption2Text(), QStringLiteral("(x100)"));
    EXPECT_EQ(home.TK_TRID->model().caption1Text(), QStringLiteral("\u00b0C"));
    EXPECT_EQ(home.TK_Press->model().caption2Text(), QStringLiteral("Gas Press."));
    EXPECT_FLOAT_EQ(home.TK_RPM->TK_ValOre(), 35);
    EXPECT_EQ(home.TK_RPM->TK_ValCha(), QStringLiteral("3500"));
    const QImage loaded = render(home, QStringLiteral("home_page_load"));
    EXPECT_GT(distinctColours(loaded), 50);

    b(B::GasParameters, 1) = 4;
    b(B::Settings, 1) = 3;
    // The dial counts in hundreds: 3550 puts the needle at 35.5, while the text beside it keeps
    // the full 3550.
    b(B::LiveData, 32) = 3550;
    // Shown divided by 1000 with two decimals: 1254 becomes 1.25.
    b(B::LiveData, 33) = 1254;
    b(B::LiveData, 42) = 80;
    b(B::LiveData, 15) = 30000;
    b(B::LiveData, 7) = 4000;
    b(B::PressureCompensation, 30) = 1;
    state.forms.FRM_VEPMain->VisualizzazioneBarreTempoInj();
    state.forms.FRM_VEPMain->AggiornaStatoEcu();
    state.forms.FRM_VEPMain->AggiornaParametriObd();
    state.forms.FRM_VEPMain->AggiornaCorrezioniVarie();
    EXPECT_FLOAT_EQ(home.TK_RPM->TK_ValOre(), 35.5f);
    EXPECT_EQ(home.TK_RPM->TK_ValCha(), QStringLiteral("3550"));
    EXPECT_EQ(home.TK_Press->TK_ValCha(), QStringLiteral("1.25"));
    EXPECT_EQ(home.PRG_Ben[0]->value(), 250);
    EXPECT_EQ(home.PRG_Gas[0]->value(), 40);
    EXPECT_EQ(home.LBL_Fast_1_Val->text(), QStringLiteral(" - - "));
    EXPECT_FALSE(home.SLD_Lambda1->isVisible());
    EXPECT_EQ(home.lamps[PGas]->fill(), QColor(128, 255, 128));
    const QImage live = render(home, QStringLiteral("home_page_live"));
    // Guards against a refresh that changes the models but never reaches the painted page.
    EXPECT_NE(live, loaded);
}

TEST_F(DashboardWidgets, HomePageHiddenKeysNeverRaiseTheLevel)
{
    FRM_VEPMain home(state);
    // Starts above the standard level, so that both a raise and a drop would show.
    state.shell.AccessLevel = AccessLevelAdvanced;
    keyUp(home, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(state.shell.AccessLevel, AccessLevelAdvanced);
    // The same three modifiers with X do act: they open the expert window and at the same time
    // lower the level to standard.
    keyUp(home, Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(state.shell.AccessLevel, AccessLevelStandard);
    EXPECT_TRUE(state.shell.ExpertWindowOpen);
}

TEST_F(DashboardWidgets, HomePageRescalesWithTheWindow)
{
    FRM_VEPMain home(state);
    home.resize(1200, 700);
    home.show();
    QApplication::processEvents();
    // The gauge takes 4095 of 12000 parts of the page width: 1200 pixels give 409.5, so widths
    // from 408 to 411 pass. Dividing and multiplying by 15 cancels out.
    EXPECT_NEAR(home.TK_RPM->width(), 4095 * 1200.0 / 12000 / 15 * 15, 2);
    render(home, QStringLiteral("home_page_large"));
}

TEST_F(DashboardWidgets, StripShowsTheLiveValues)
{
    FRM_VEPDashBoard strip(state);
    // isVisible() is false for every child of a window that is not shown, so the visibility checks
    // below need this call.
    strip.show();
    QApplication::processEvents();
    b(B::LiveData, 37) = 1;
    b(B::LiveData, 32) = 850;
    b(B::LiveData, 43) = -55;
    state.forms.FRM_VEPDashBoard->VisulizzaBarraVariabili();
    EXPECT_EQ(strip.LABDXL[4]->text(), QStringLiteral("850"));
    EXPECT_EQ(strip.LABDXL[1]->text(), QStringLiteral(" - - "));
    EXPECT_TRUE(strip.FRM[5]->isVisible());
    EXPECT_FALSE(strip.FRM[6]->isVisible());
    const QImage image = render(strip, QStringLiteral("dashboard_strip"));
    EXPECT_GT(distinctColours(image), 20);
}

TEST_F(DashboardWidgets, SwitchPanelBlinksAndTakesClicks)
{
    FrmCommutatore panel(state);
    panel.show();
    QApplication::processEvents();
    b(B::LiveData, 37) = 1;
    b(B::LiveData, 49) = 0x0400 | 0x0300; // LED 6 fast, LED 0 steady
    state.forms.FrmCommutatore->VisualizzaStatoCommutatore();
    // The colours below belong to this phase, reached with a single refresh; another refresh
    // before the checks could change the blinking LED.
    EXPECT_EQ(panel.blink().BlinkPhase, 1);
    EXPECT_EQ(panel.ledColours()[0], Rgb::Green);
    EXPECT_EQ(panel.ledColours()[6], (RgbColor {255, 128, 0}));
    const QImage image = render(panel, QStringLiteral("switch_panel"));
    EXPECT_GT(distinctColours(image), 10);

    mouse(panel, QEvent::MouseButtonPress, Qt::LeftButton, Qt::NoModifier, panel.pictureRect().center());
    EXPECT_TRUE(panel.pressed());
    // The request is made on the press, not on the release, which just lets the button up again.
    EXPECT_EQ(state.link.PendingRequest, 12);
    mouse(panel, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoModifier, panel.pictureRect().center());
    EXPECT_FALSE(panel.pressed());

    // Cleared so that the 54 expected below can come from nothing but the right click.
    state.link.PendingRequest = 0;
    mouse(panel, QEvent::MouseButtonPress, Qt::RightButton, Qt::ShiftModifier, panel.pictureRect().center());
    EXPECT_FALSE(panel.pressed());
    EXPECT_EQ(state.link.PendingRequest, 54);
    // The patch gives parameter 5 of block 15 the value 16.
    EXPECT_EQ(state.requests.Block15Patches, (QList<ParamPatch> {ParamPatch {16, 5, 16}}));
}

TEST_F(DashboardWidgets, SwitchPanelShowsTheInstalledPictureOrItsOwn)
{
    // The folder is set before the panel is built, and each folder gets a panel of its own.
    state.startup.paths.RootFolder = sourcePath("/install");
    FrmCommutatore installed(state);
    const QImage shipped = render(installed, QStringLiteral("switch_panel_installed"));
    const QPoint corner = installed.pictureRect().topLeft();
    EXPECT_GT(QColor(shipped.pixel(corner)).green(), 100); // the shipped picture's green rim

    state.startup.paths.RootFolder = QStringLiteral("/nonexistent");
    FrmCommutatore builtIn(state);
    const QImage own = render(builtIn, QStringLiteral("switch_panel_builtin"));
    // The same corner pixel tells the two pictures apart: green above 100 is the shipped one,
    // below 100 the panel's own.
    EXPECT_LT(QColor(own.pixel(builtIn.pictureRect().topLeft())).green(), 100);
    EXPECT_EQ(builtIn.pictureRect().size(), QSize(77, 73));
}

TEST_F(DashboardWidgets, EscapeOpensTheStartMenu)
{
    RecordingWindow window;
    // Has to be in place before the keys are sent, as it records the pages they ask for.
    state.forms.MDIFrm = &window;
    FRM_VEPMain home(state);
    FrmCommutatore panel(state);
    keyUp(home, Qt::Key_Escape, Qt::NoModifier);
    keyUp(panel, Qt::Key_Escape, Qt::NoModifier);
    keyUp(panel, Qt::Key_A, Qt::NoModifier);
    // One entry for each Escape, from the home page and from the panel; the A key adds none.
    EXPECT_EQ(window.pages, (QList<int> {16, 16}));
    EXPECT_EQ(state.shell.AccessLevel, AccessLevelStandard);
}

TEST(DashboardSecondEdition, HomePageNeverShowsTheObdArea)
{
    const Edition second = makeSecondEdition();
    // Edition, clock and prompts are declared ahead of the state built on them, so they are
    // destroyed after it.
    FakeClock clock;
    RecordingPrompts prompts;
    ProgramState state(second, clock, prompts);
    FRM_VEPMain home(state);
    home.resize(900, 525);
    home.show();
    QApplication::processEvents();
    EXPECT_FALSE(home.LBL_OBDStatus->isVisible());
    EXPECT_FALSE(home.LBL_Fast_1_Val->isVisible());
    EXPECT_FALSE(home.lamps[OBDAd]->isVisible());
    // A lamp outside the OBD area is visible, which shows that the three checks above do not pass
    // merely because the page is hidden.
    EXPECT_TRUE(home.lamps[PGas]->isVisible());
    // The refresh still fills the hidden texts.
    home.AggiornaParametriObd();
    EXPECT_EQ(home.LBL_Fast_1_Val->text(), QStringLiteral(" - - "));
}

} // namespace
