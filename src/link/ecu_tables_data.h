#pragma once

// The OBD learned tables and the adaptive map tables with their lock bits.
struct EcuTablesData {
};
