#pragma once

// The shared helpers every subsystem calls, gathered in one include.
#include "base/byte_arrays.h"
#include "base/error_message.h"
#include "base/file_helpers.h"
#include "base/hex.h"
#include "base/number_format.h"
#include "base/system_info.h"
#include "base/waits.h"
