#pragma once

// Folders and data-file paths built once by the start routine.
struct StartupPaths {
};
