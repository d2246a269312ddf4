#pragma once

// Main-window and navigation state: current page, access level, display tick.
struct ShellData {
};
