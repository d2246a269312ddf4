#pragma once

#include "link/ecu_block.h"

#include <QList>

#include <optional>

// Reads of block parameters for the displays: a parameter the block does not
// have gives nothing, and the display leaves the control it feeds as it is.
inline std::optional<qint32> blockParam(const EcuBlock& block, qsizetype index)
{
    if (!hasBlockValue(block, index))
        return std::nullopt;
    return block.Values[index];
}

inline std::optional<qint32> blockParam(const QList<EcuBlock>& blocks, qsizetype blockIndex, qsizetype index)
{
    if (blockIndex < 0 || blockIndex >= blocks.size())
        return std::nullopt;
    return blockParam(blocks[blockIndex], index);
}

// The element just below the highest index of the block's values.
inline std::optional<qint32> nextToLastParam(const QList<EcuBlock>& blocks, qsizetype blockIndex)
{
    if (blockIndex < 0 || blockIndex >= blocks.size())
        return std::nullopt;
    return blockParam(blocks[blockIndex], blocks[blockIndex].Values.size() - 2);
}

inline bool hasBits(std::optional<qint32> value, qint32 bits) { return value && (*value & bits) != 0; }
