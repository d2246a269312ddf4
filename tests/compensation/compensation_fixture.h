/*
 * Gives the compensation tests a common starting point: a program state with sized blocks and one
 * blank grid for each table, already linked to the page inputs. Tests change values or grid texts
 * through the accessors, call the code under test and then look at the blocks, the grids or the
 * staged frames.
 */
#pragma once

#include "editions/edition.h"
#include "link/ecu_block.h"
#include "pages/compensation/compensation_tables.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "support/test_program.h"
#include "support/blank_blocks.h"

#include <gtest/gtest.h>

// A program state whose compensation blocks have the dictionary's field
// layout (signed bytes for 7 and 8, signed words for 9, 13 and 16), and five
// headless grids as the page holds them.
class CompensationState : public ::testing::Test, protected TestProgram {
protected:
    CompensationState()
    {
        state.link.EcuBlocks = sizedBlocks(90);
        for (CompTable t : AllCompTables) {
            const int block = compTableInfo(t).block;
            const bool word = compTableInfo(t).thousandths;
            EcuBlock& b = state.link.EcuBlocks[block];
            resizeBlockFields(b, CompVectorSize);
            for (int i = 0; i < CompVectorSize; ++i) {
                b.FieldTypes[i] = word ? "SW" : "SB";
                // Positions start at 6 and advance by the field's width: index 30 lies at 66 in a
                // word table and at 36 in a byte table.
                b.FieldPositions[i] = word ? 6 + 2 * i : 6 + i;
                b.FieldScales[i] = 1;
            }
            grids[compIndex(t)] = GridModel(2, CompGridColumns);
            grids[compIndex(t)].setFixed(0, 1);
            // The page keeps plain pointers into the fixture's own array, whose elements are
            // assigned in place and do not move.
            page.grids[compIndex(t)] = &grids[compIndex(t)];
        }
    }

    QList<qint32>& values(CompTable t) { return state.link.EcuBlocks[compTableInfo(t).block].Values; }
    qint32& b(int block, int index) { return state.link.EcuBlocks[block].Values[index]; }
    GridModel& grid(CompTable t) { return grids[compIndex(t)]; }
    // Returns a copy found by the table's selector, not by its index, so fetch it again after each
    // commit.
    QByteArray frame(CompTable t) const { return state.requests.CompensationFrames[compTableInfo(t).selector]; }

    std::array<GridModel, CompTableCount> grids;
    CompensationPageInputs page;
};
