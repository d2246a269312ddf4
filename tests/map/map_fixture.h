#pragma once

#include "editions/edition.h"
#include "link/ecu_block.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "support/test_program.h"
#include "support/blank_blocks.h"

#include <gtest/gtest.h>

// A program state with blocks 0..21 of a few values each, all 0.
class MapStateTest : public ::testing::Test, protected TestProgram {
protected:
    MapStateTest()
    {
        state.link.EcuBlocks = sizedBlocks(90);
    }

    qint32& b(int block, int index) { return state.link.EcuBlocks[block].Values[index]; }

};
