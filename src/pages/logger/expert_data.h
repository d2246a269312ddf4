#pragma once

#include "link/ecu_block.h"

#include <QString>

#include <optional>

// The expert window's list: one "NAME: value" line per live-data field, lines
// joined by CR LF. Nothing when the block holds fewer values than the list
// reads, so the window keeps its previous text.
std::optional<QString> expertDataText(const EcuBlock& live);
