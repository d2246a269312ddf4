#pragma once

// Configuration lines and the tables and lists built from them at start.
struct ConfigData {
};
