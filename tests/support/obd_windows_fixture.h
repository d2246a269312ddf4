#pragma once

#include "editions/edition.h"
#include "link/ecu_block.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "support/test_program.h"

#include <QByteArray>

#include <gtest/gtest.h>

// A program state with every block present and nothing connected, for the
// OBD tool windows' rules.
class ObdWindowsTest : public ::testing::Test, protected TestProgram {
protected:
    ObdWindowsTest()
    {
        state.link.EcuBlocks.resize(EcuBlockCount);
        clock.advance(1000.0);
    }

    void setValue(int block, int index, qint32 v)
    {
        QList<qint32>& values = state.link.EcuBlocks[block].Values;
        if (values.size() <= index)
            values.resize(index + 1, 0);
        values[index] = v;
    }

    // A whole 127-byte table reply with the given cells (band, column, byte).
    static QByteArray table(std::initializer_list<std::tuple<int, int, int>> cells)
    {
        QByteArray t(127, '\0');
        t[0] = char(0x42);
        for (const auto& [band, column, v] : cells)
            t[6 + 8 * band + column] = char(v);
        return t;
    }

};
