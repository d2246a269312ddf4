#pragma once

#include "editions/edition.h"
#include "link/ecu_block.h"
#include "pages/map/full_matrix.h"
#include "program/program_state.h"
#include "support/test_program.h"
#include "support/blank_blocks.h"

#include <gtest/gtest.h>

// A program state with every block present (100 values each) and the map
// grid loaded from a map whose cell (r, c) holds r + c.
class MapState : public ::testing::Test, protected TestProgram {
protected:
    MapState() : grid(MatrixGridRows, MatrixGridCols)
    {
        state.link.EcuBlocks = blankBlocks(100);
        grid.setFixed(1, 1);
        for (int r = 0; r < FuelMapRows; ++r)
            for (int c = 0; c < FuelMapColumns; ++c)
                state.map.FuelMap[fuelMapIndex(r, c)] = char(r + c);
        CaricaMatriceInGriglia(grid, state.map.FuelMap, 1);
    }

    qint32& value(int block, int i) { return state.link.EcuBlocks[block].Values[i]; }
    quint8 mapCell(int gridRow, int gridCol) const
    {
        return static_cast<quint8>(state.map.FuelMap[fuelMapIndex(gridRow - 1, gridCol - 1)]);
    }
    void select(int row, int col, int rowSel, int colSel) { grid.setSelection(row, col, rowSel, colSel); }

    GridModel grid;
};
