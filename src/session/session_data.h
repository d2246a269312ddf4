#pragma once

// Program-wide data of the session engine: connection state and flags.
struct SessionData {
};
