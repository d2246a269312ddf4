#pragma once

// The shared helpers every subsystem calls, gathered in one include.
#include "startup/byte_arrays.h"
#include "startup/error_message.h"
#include "startup/file_helpers.h"
#include "startup/hex.h"
#include "startup/number_format.h"
#include "startup/system_info.h"
#include "startup/waits.h"
