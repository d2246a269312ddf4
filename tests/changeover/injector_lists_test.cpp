/*
 * Checks that one call to FillInjectorTypeLists hands two pages the same injector types and stores
 * the matching ids in the configuration. Two recording subclasses stand in for the pages and keep
 * the list they are given, so the test can compare both with the expected ids entry by entry.
 * Every case sets the access level and a value of block 3 in the shared state before making the
 * call.
 */
#include "changeover_fixture.h"

#include "forms/frm_autotuning_ops.h"
#include "editions/edition.h"
#include "forms/frm_vepcommutazione_ops.h"
#include "link/session_hooks.h"
#include "program/program_state.h"

#include <gtest/gtest.h>

namespace {

struct ChangeoverList final : FRM_VEPCommutazioneOps {
    void FillCmbTipoInj(const QStringList& items) override { shown = items; }
    QStringList shown;
};

struct CalibrationList final : FrmAutoTuningOps {
    void FillCmbTipoInj(const QList<TypeRecord>& types) override { shown = types; }
    QList<TypeRecord> shown;
};

// Index 1 carries the id that ends up in InjectorComboIds, index 9 the kind that decides whether
// the type is offered.
TypeRecord type(const char* name, qint32 id, qint32 kind)
{
    TypeRecord t;
    t.Name = name;
    t.Values[1] = id;
    t.Values[9] = kind;
    return t;
}

TEST(InjectorTypeLists, BothPagesGetTheOfferedTypesUnderTheSameTexts)
{
    FakeClock clock;
    SilentPrompts prompts;
    const Edition edition = makeFirstEdition();
    ProgramState state {edition, clock, prompts};
    state.link.EcuBlocks = sampleBlocks();
    ChangeoverList changeover;
    CalibrationList calibration;
    state.forms.FRM_VEPCommutazione = &changeover;
    state.forms.FrmAutoTuning = &calibration;
    // The second type of kind 0 comes last, so the expected ids also prove that the order is kept.
    state.startup.config.InjectorTypes = {type("Any", 3, 0), type("Lpg", 5, 1), type("Cng", 7, 2),
                                          type("Any again", 9, 0)};
    ProgramHooks hooks;

    const struct {
        qint32 level;
        qint32 block3Flags;
        QList<qint32> ids;
    } cases[] {
        {4369, 0x00, {3, 5, 9}},
        {4386, 0x20, {3, 7, 9}},
        {4420, 0x00, {3, 5, 7, 9}},
    };
    for (const auto& c : cases) {
        state.shell.AccessLevel = c.level;
        state.link.EcuBlocks[3].Values[33] = c.block3Flags;
        hooks.FillInjectorTypeLists(state);
        EXPECT_EQ(state.startup.config.InjectorComboIds, c.ids) << c.level;
        // Both sizes are asserted first, because the loop indexes both lists by the number of ids.
        ASSERT_EQ(calibration.shown.size(), c.ids.size()) << c.level;
        ASSERT_EQ(changeover.shown.size(), c.ids.size()) << c.level;
        for (qsizetype k = 0; k < c.ids.size(); ++k) {
            EXPECT_EQ(calibration.shown[k].Name, changeover.shown[k]) << c.level << " " << k;
            EXPECT_EQ(calibration.shown[k].Values[1], c.ids[k]) << c.level << " " << k;
        }
    }
    // The full level marks the one-fuel types.
    EXPECT_TRUE(changeover.shown[1].startsWith("Lpg - "));
    // The lists still hold the last case, level 4420; a type of kind 0 gets no prefix there.
    EXPECT_EQ(changeover.shown[0], "Any");
}

} // namespace
