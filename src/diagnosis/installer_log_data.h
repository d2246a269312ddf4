#pragma once

// The installer log kept in the ECU and the PC code of this computer.
struct InstallerLogData {
};
