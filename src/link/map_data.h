#pragma once

// The fuel map, its axes and the map descriptor, as last read or edited.
struct MapData {
};
