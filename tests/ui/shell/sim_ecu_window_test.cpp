// The real main window on in-process simulated ECUs: the connection finds
// the ECU behind the link, and after the cable moves, the other one.

#include "support/sim_ecu_window.h"

#include "link/ecu_identity.h"

#include <gtest/gtest.h>

namespace {

TEST(SimEcuWindow, FindsTheEcuBehindTheLinkAndAfterTheCableMovesTheOther)
{
    FakeClock clock;
    RecordingPrompts prompts;
    SimEcuWindow program(clock);
    ASSERT_TRUE(program.start(makeFirstEdition(), prompts));
    ASSERT_TRUE(program.tickUntilOnline());
    ProgramState& state = program.state();
    EXPECT_EQ(state.map.FuelMap, program.ecu(SimEcuWindow::A).fuelMap());
    const EcuIdentity first = ecuIdentityOf(state.link.EcuBlocks);

    program.silentFor(20, SimEcuWindow::B);
    ASSERT_TRUE(program.tickUntil([&] { return program.port().frames > 0 && program.behindLink() == SimEcuWindow::B; }));
    ASSERT_TRUE(program.tickUntilOnline());

    EXPECT_EQ(state.map.FuelMap, program.ecu(SimEcuWindow::B).fuelMap());
    EXPECT_NE(program.ecu(SimEcuWindow::A).fuelMap(), program.ecu(SimEcuWindow::B).fuelMap());
    const EcuIdentity second = ecuIdentityOf(state.link.EcuBlocks);
    EXPECT_EQ(second.identification, first.identification);
    EXPECT_NE(second.serial, first.serial);
}

} // namespace
