#pragma once

#include "link/link_server_state.h"

// Program-wide data of the ECU link: block table, request mailbox, timings.
struct LinkData {
    LinkServerState server;
};
