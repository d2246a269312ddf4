#include "shell/page_switch.h"
#include "link/ecu_identity.h"
#include "shell/page_table.h"
#include "shell_test_support.h"
#include "forms/frm_update_ops.h"
#include "forms/frm_vepmenu_ops.h"
#include "forms/frm_vepmenutop2_ops.h"
#include "forms/param_top_bar_ops.h"
#include "forms/forms.h"

#include <gtest/gtest.h>

namespace {

using F = ShellForm;

// Stands in for the parameter bar. The captions are kept as index=text in the order written, so a
// test can check both the texts and their order, while calls counts the requests to choose the
// buttons.
class RecordingParamBar final : public ParamTopBarOps {
public:
    int posLingua = 0;
    QStringList captions;
    QStringList calls;
    int PosLingua() override { return posLingua; }
    void SetBUT_MenuCaption(int index, const QString& caption) override
    {
        captions << QString::number(index) + "=" + caption;
    }
    void VisualizzaIlGiusto() override { calls << "VisualizzaIlGiusto"; }
};

// Keeps the last visibility set for a button. A button missing from the map was not addressed,
// which differs from one set to hidden.
class RecordingMainBar final : public FRM_VEPMenuTop2Ops {
public:
    QMap<int, bool> buttonVisible;
    void SetBUT_MenuVisible(int index, bool visible) override { buttonVisible[index] = visible; }
};

// Rounds and titles are recorded apart, so a test can tell that a button and its title are hidden
// or shown together.
class RecordingStartMenu final : public FRM_VEPMenuOps {
public:
    QMap<int, bool> roundVisible;
    QMap<int, bool> titleVisible;
    void SetBUT_RoundVisible(int index, bool visible) override { roundVisible[index] = visible; }
    void SetLAB_TitleVisible(int index, bool visible) override { titleVisible[index] = visible; }
};

// Counts timer starts, so a test can tell that posting a record did not start the banner.
class RecordingBusyBanner final : public FrmUpdateOps {
public:
    int started = 0;
    void StartTimer1() override { ++started; }
};

// The forms a page switch decides; the bottom band is the connection's business.
QSet<F> switchedForms(const QSet<F>& visible)
{
    QSet<F> result = visible;
    result.remove(F::FRM_VEPDashBoard);
    result.remove(F::FrmCommutatore);
    result.remove(F::FRM_VEPPortSearch);
    return result;
}

// The expected forms are written out by hand instead of being taken from the page table, so that a
// mistake in the table shows up here. A page with a pop-up lists three forms: base form, pop-up
// and top bar.
QSet<F> expectedVisible(qint32 id)
{
    const QMap<qint32, QSet<F>> pages {
        {0, {F::FRM_VEPMain, F::FRM_VEPMenuTop2}},
        {1, {F::FrmLogger, F::FRM_VEPMenuTop2}},
        {2, {F::FrmRetta, F::ParamTopBar}},
        {3, {F::FRM_VEPDiagnosi, F::FrmInjSetPopUp, F::ParamTopBar}},
        {5, {F::FrmAutoTuning, F::FRM_VEPMenuTop2}},
        {6, {F::FRM_VEPMap, F::ParamTopBar}},
        {7, {F::FrmObd, F::ParamTopBar}},
        {8, {F::FrmCompensa, F::ParamTopBar}},
        {10, {F::FrmMisc, F::FRM_VEPMenuTop2}},
        {11, {F::FrmError, F::FRM_VEPMenuTop2}},
        {12, {F::FrmMatrix, F::ParamTopBar}},
        {13, {F::FrmFirmware, F::FRM_VEPMenuTop2}},
        {14, {F::FRM_VEPLambda, F::ParamTopBar}},
        {15, {F::FRM_VEPGestione, F::FrmSeqInj, F::ParamTopBar}},
        {16, {F::FRM_VEPMenu, F::FRM_VEPLanguage}},
        {17, {F::FRM_VEPCommutazione, F::ParamTopBar}},
        {18, {F::FRM_VEPSensori, F::ParamTopBar}},
        {19, {F::FRM_VEPCarburazione, F::ParamTopBar}},
        {20, {F::FRM_VEPGestione, F::ParamTopBar}},
        {21, {F::FRM_VEPLoadSave, F::FRM_VEPMenuTop2}},
        {22, {F::FRM_VEPDiagnosi, F::ParamTopBar}},
    };
    // An id without a row gives an empty set, so an unknown page is expected to show just
    // FRM_VEPConnected, which is added for all ids.
    QSet<F> forms = pages.value(id);
    forms.insert(F::FRM_VEPConnected);
    return forms;
}

class PageSwitch : public ShellStateTest {
protected:
    PageSwitch()
    {
        // The state keeps pointers to the fixture's own recorders, which a switch then calls. The
        // recorders live as long as the fixture, so the pointers stay valid for the whole test.
        state.forms.ParamTopBar = &paramBar;
        state.forms.FRM_VEPMenuTop2 = &mainBar;
        state.forms.FRM_VEPMenu = &startMenu;
        state.forms.FrmUpdate = &busyBanner;
    }

    void showEveryForm()
    {
        for (F f : childFormsInCreationOrder())
            window.visible.insert(f);
    }

    RecordingWindow window;
    RecordingParamBar paramBar;
    RecordingMainBar mainBar;
    RecordingStartMenu startMenu;
    RecordingBusyBanner busyBanner;
};

}

TEST_F(PageSwitch, EveryPageShowsExactlyItsFormsAndTopBar)
{
    QList<qint32> ids = allPageIds();
    // These four ids are no pages: 4 and 9 are gaps in the numbering, -1 and 23 lie just outside
    // it. The switch must still hide the other forms and store the id.
    ids << 4 << 9 << -1 << 23;
    for (qint32 id : ids) {
        // Each id gets a fresh window with all forms visible, so a form the switch forgets to hide
        // stays in the set and fails the comparison.
        RecordingWindow w;
        for (F f : childFormsInCreationOrder())
            w.visible.insert(f);
        SelezioneScheda(state, w, id);
        QSet<F> expected = expectedVisible(id);
        if (id == 8) // page 8 leaves the three map forms as they were
            expected += {F::FrmMatrix, F::FRM_VEPCarburazione, F::FrmRetta};
        EXPECT_EQ(switchedForms(w.visible), expected) << id;
        EXPECT_EQ(state.shell.CurrentPage, id);
        // The bottom band is never touched by a page switch.
        EXPECT_TRUE(w.visible.contains(F::FRM_VEPDashBoard)) << id;
        EXPECT_TRUE(w.visible.contains(F::FrmCommutatore)) << id;
        EXPECT_TRUE(w.visible.contains(F::FRM_VEPPortSearch)) << id;
        // The busy banner is handled last: it is brought to the front and then hidden, after the
        // new page has been put in place.
        EXPECT_EQ(w.calls.mid(w.calls.size() - 2), (QStringList {"front FrmUpdate", "hide FrmUpdate"})) << id;
    }
}

TEST_F(PageSwitch, TopBarOfEveryPage)
{
    for (qint32 id : {0, 1, 5, 10, 11, 13, 21})
        EXPECT_EQ(topBarOf(id), TopBar::MainBar) << id;
    for (qint32 id : {2, 3, 6, 7, 8, 12, 14, 15, 17, 18, 19, 20, 22})
        EXPECT_EQ(topBarOf(id), TopBar::ParamBar) << id;
    // Page 16, the start menu, is a real page but has neither bar, so it gives the same answer as
    // the ids that are no pages.
    for (qint32 id : {16, 4, 9, -1, 23})
        EXPECT_EQ(topBarOf(id), TopBar::None) << id;
}

TEST_F(PageSwitch, CompensationPageKeepsTheMapFormThatOpenedIt)
{
    // These three pages each show a different map form: FrmMatrix on 12, FRM_VEPCarburazione on 19
    // and FrmRetta on 2. Page 8 must keep the one that was open and not bring up the other two.
    for (qint32 mapPage : {12, 19, 2}) {
        RecordingWindow w;
        SelezioneScheda(state, w, mapPage);
        SelezioneScheda(state, w, 8);
        QSet<F> expected = expectedVisible(8);
        expected.insert(*mapFormShown(mapPage));
        EXPECT_EQ(switchedForms(w.visible), expected) << mapPage;
        // Leaving for a page without a map form hides it again.
        SelezioneScheda(state, w, 0);
        EXPECT_EQ(switchedForms(w.visible), expectedVisible(0)) << mapPage;
    }
}

TEST_F(PageSwitch, FromAPopUpPageToItsBasePageHidesOnlyThePopUp)
{
    // Page 3 is page 22 plus FrmInjSetPopUp, and page 15 is page 20 plus FrmSeqInj. Going to the
    // base page must take the pop-up away and leave the shared form visible.
    SelezioneScheda(state, window, 3);
    SelezioneScheda(state, window, 22);
    EXPECT_EQ(switchedForms(window.visible), expectedVisible(22));
    SelezioneScheda(state, window, 15);
    SelezioneScheda(state, window, 20);
    EXPECT_EQ(switchedForms(window.visible), expectedVisible(20));
}

TEST_F(PageSwitch, PopUpsStandCentredInFrontOfTheirBasePage)
{
    SelezioneScheda(state, window, 15);
    const qsizetype centre = window.calls.indexOf("center FrmSeqInj");
    ASSERT_GE(centre, 0);
    // The pop-up is centred before it is shown, so it does not appear in its old place first. It
    // comes to the front last, over the base form that was shown earlier.
    EXPECT_EQ(window.calls.mid(centre, 3), (QStringList {"center FrmSeqInj", "show FrmSeqInj", "front FrmSeqInj"}));
    EXPECT_LT(window.calls.indexOf("show FRM_VEPGestione"), centre);
}

TEST_F(PageSwitch, ParamBarIsShownThenAskedWhichButtonsItOffers)
{
    SelezioneScheda(state, window, 17);
    // One request comes from the switch to page 17. The list staying the same after page 0 shows
    // that a main bar page does not ask again.
    EXPECT_EQ(paramBar.calls, QStringList {"VisualizzaIlGiusto"});
    SelezioneScheda(state, window, 0);
    EXPECT_EQ(paramBar.calls, QStringList {"VisualizzaIlGiusto"});
}

TEST_F(PageSwitch, ParamBarCaptionsAreRewrittenOnEverySwitchEvenWhenHidden)
{
    QStringList entries {"TORVIN OBD", "~", "[Start_VEP_FRM_MTOP]"};
    for (int i = 0; i < 8; ++i)
        entries << QString("Caption %1").arg(i);
    loadDictionary(entries);
    // Entry 3 is the first one after the marker at entry 2. Caption i is read at this position
    // plus i, so button 7 takes entry 10.
    paramBar.posLingua = 3;
    for (qint32 id : {0, 17}) {
        // Captions pile up in the recorder, so they are cleared to make each page prove its own
        // rewrite. Page 0 has the main bar, and the hidden parameter bar must get its captions all
        // the same.
        paramBar.captions.clear();
        SelezioneScheda(state, window, id);
        EXPECT_EQ(paramBar.captions, (QStringList {"0=Caption 0", "1=Caption 1", "2=Caption 2", "3=Caption 3",
                                                   "4=Caption 4", "5=Caption 5", "6=Caption 6", "7=Caption 7"}))
            << id;
    }
}

TEST_F(PageSwitch, InstallerLogIsWrittenAtThePageChangeAfterAnEcuWriteWhenNothingIsPending)
{
    // A reference into the state, so the later checks see what the switch does to the flag.
    bool& due = state.startup.values.EcuWrittenSincePageChange;
    due = true;
    state.link.Connected.ecu = ecuIdentityOf(state.link.EcuBlocks);
    state.requests.InstallerLogRecordsOwed = {state.link.Connected.ecu};
    // There is one slot for a pending request. While it is taken the record must wait: the 7 may
    // not be overwritten, and the flag must stay set or the record would be lost.
    state.link.PendingRequest = 7;
    SelezioneScheda(state, window, 17);
    EXPECT_EQ(state.link.PendingRequest, 7);
    EXPECT_TRUE(due);

    state.link.PendingRequest = 0;
    SelezioneScheda(state, window, 17); // the page already shown runs every step again
    // With the slot free, the switch posts request 63 and clears the flag in the same step.
    EXPECT_EQ(state.link.PendingRequest, 63);
    EXPECT_FALSE(due);
    EXPECT_EQ(busyBanner.started, 0);

    // The slot is emptied again so that a second record would be noticed. The flag is already
    // cleared, so the next page change posts nothing.
    state.link.PendingRequest = 0;
    SelezioneScheda(state, window, 18);
    EXPECT_EQ(state.link.PendingRequest, 0);
}

// The page change settles the mark of the ECU it was made on, posting the
// record only when that ECU keeps a log; another ECU's page change leaves it
// for its own ECU.
TEST_F(PageSwitch, InstallerLogIsNotWrittenToAnEcuWithoutOne)
{
    // The two identities differ in the identification text alone, which is enough to make them
    // different ECUs.
    state.link.EcuBlocks[EcuBlockIndex::Identification].LastReply = "ECU A";
    const EcuIdentity ecuA = ecuIdentityOf(state.link.EcuBlocks);
    state.link.Connected.ecu = ecuA;
    EcuIdentity ecuB = ecuA;
    ecuB.identification = "ECU B";
    struct Case {
        const char* name;
        EcuIdentity markedOn;
        bool logSupported;
        // The request expected in the slot after the switch, where 0 means that nothing was
        // posted.
        qint32 posted;
        // Whether the mark survives the switch. It does so only when it was made on the other ECU,
        // whatever the log support of the connected one.
        bool kept;
    };
    for (const Case& c : {Case {"this ECU, with a log", ecuA, true, 63, false},
                          Case {"this ECU, without a log", ecuA, false, 0, false},
                          Case {"another ECU", ecuB, true, 0, true},
                          Case {"another ECU, this one without a log", ecuB, false, 0, true}}) {
        SCOPED_TRACE(c.name);
        state.link.PendingRequest = 0;
        state.startup.values.EcuWrittenSincePageChange = true;
        // The mark and the owed list are set again for each case, because a settled case clears
        // the flag.
        state.requests.InstallerLogRecordsOwed = {c.markedOn};
        state.session.InstallerLogSupported = c.logSupported;
        SelezioneScheda(state, window, 17);
        EXPECT_EQ(state.link.PendingRequest, c.posted);
        EXPECT_EQ(state.startup.values.EcuWrittenSincePageChange, c.kept);

        state.link.PendingRequest = 0;
        // Support is turned on before the second switch so that it cannot be what holds a record
        // back. After the case without a log, this shows that the mark was dropped and not merely
        // delayed.
        state.session.InstallerLogSupported = true;
        SelezioneScheda(state, window, 18);
        EXPECT_EQ(state.link.PendingRequest, 0) << "settled, or left for the other ECU";
    }
}

TEST_F(PageSwitch, EverySwitchClearsTheDeclinedAdaptivityWarning)
{
    state.shell.AdaptivityWarningDeclined = 1;
    // Id 4 is no page, so the clearing does not depend on a page being found.
    SelezioneScheda(state, window, 4);
    EXPECT_EQ(state.shell.AdaptivityWarningDeclined, 0);
}

TEST_F(PageSwitch, MarineButtonsHiddenOnlyForMarineOlderHardwareAtStandardLevel)
{
    // All three conditions must hold for the buttons to be hidden: marine, a generation below 2
    // and level 4369. Rows three to six each break one of them.
    const struct {
        bool marine;
        qint32 generation;
        qint32 level;
        bool hidden;
    } cases[] {
        {true, 0, 4369, true},   {true, 1, 4369, true},   {true, 2, 4369, false},
        {true, 0, 4386, false},  {true, 1, 4420, false},  {false, 0, 4369, false},
        {false, 1, 4369, false},
    };
    for (const auto& c : cases) {
        // Marine is bit 0x20. The other value, 0x1F, sets all the bits below it, so a test for any
        // nonzero value would give the wrong answer here.
        value(2, 5) = c.marine ? 0x20 : 0x1F;
        state.session.HardwareGeneration = c.generation;
        state.shell.AccessLevel = c.level;
        EXPECT_EQ(marineButtonsHidden(state), c.hidden) << c.marine << c.generation << c.level;
        SelezioneScheda(state, window, 16);
        for (int i : {0, 1, 2}) {
            EXPECT_EQ(startMenu.roundVisible.value(i), !c.hidden);
            EXPECT_EQ(startMenu.titleVisible.value(i), !c.hidden);
        }
        // The main bar loses button 7 as well as the first three. Button 3 is not touched in
        // either direction, so the rule leaves its visibility to others.
        for (int i : {0, 1, 2, 7})
            EXPECT_EQ(mainBar.buttonVisible.value(i), !c.hidden) << i;
        EXPECT_FALSE(mainBar.buttonVisible.contains(3));
    }
}

TEST_F(PageSwitch, MarineRuleKeepsEveryButtonWithoutBlockTwo)
{
    // Generation 0 would allow hiding, so the missing block alone decides: with no flag to read,
    // the buttons stay.
    state.link.EcuBlocks.clear();
    state.session.HardwareGeneration = 0;
    EXPECT_FALSE(marineButtonsHidden(state));
}

TEST_F(PageSwitch, PopUpLocksTheNinePageFormsInOrderUntilTheProgramCloses)
{
    // The order is part of the check, because the whole call list is compared and not a set of
    // forms.
    AbilitaDisabilitaForm(state, window, false);
    EXPECT_EQ(window.calls, (QStringList {"disable FRM_VEPMain", "disable ParamTopBar", "disable FRM_VEPMenuTop2",
                                          "disable FRM_VEPCommutazione", "disable FrmCommutatore",
                                          "disable FrmMatrix", "disable FRM_VEPCarburazione",
                                          "disable FRM_VEPGestione", "disable FRM_VEPDiagnosi"}));
    window.calls.clear();
    // Once an exit is requested the call does nothing, so the forms are not enabled again while
    // the program closes.
    state.session.ExitRequested = 1;
    AbilitaDisabilitaForm(state, window, true);
    EXPECT_TRUE(window.calls.isEmpty());
}
