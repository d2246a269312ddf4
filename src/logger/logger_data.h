#pragma once

// Recording state of the data logger, filled by the block decoder.
struct LoggerData {
};
