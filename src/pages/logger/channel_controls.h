#pragma once

#include "pages/logger/logger_channels.h"

// A channel's vertical zoom one step in or out, by the kind of its variable.
void zoomChannelIn(LoggerChannel& channel);
void zoomChannelOut(LoggerChannel& channel);
// The zero line one percent down or up, held within 0 to 98.
void moveChannelDown(LoggerChannel& channel);
void moveChannelUp(LoggerChannel& channel);
// The label of a shown channel: its name and zoom; "" when hidden.
QString channelLabelText(const LoggerChannel& channel);
