#pragma once

#include "link/ecu_block.h"

#include <QList>

#include <array>

// Every ECU block, each with the given number of zero values and nothing
// else (no field types, positions or scales).
inline QList<EcuBlock> blankBlocks(qsizetype values)
{
    QList<EcuBlock> blocks(EcuBlockCount);
    for (EcuBlock& block : blocks)
        block.Values = QList<qint32>(values, 0);
    return blocks;
}

// Every ECU block with the given number of fields, each array zero.
inline QList<EcuBlock> sizedBlocks(qsizetype fields)
{
    QList<EcuBlock> blocks(EcuBlockCount);
    for (EcuBlock& block : blocks)
        resizeBlockFields(block, fields);
    return blocks;
}

// The same with a field count per block.
inline QList<EcuBlock> sizedBlocks(const std::array<int, EcuBlockCount>& fields)
{
    QList<EcuBlock> blocks(EcuBlockCount);
    for (int b = 0; b < EcuBlockCount; ++b)
        resizeBlockFields(blocks[b], fields[b]);
    return blocks;
}
