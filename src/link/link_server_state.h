#pragma once

// State of the link-server exchange: the fields of the last reply.
struct LinkServerState {
};
