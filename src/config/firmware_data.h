#pragma once

// The program's own firmware image and the identity read from it.
struct FirmwareData {
};
