#pragma once

// Program-wide data of the ECU link: link state, block table, request mailbox.
struct LinkData {
};
