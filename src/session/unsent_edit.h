#pragma once

#include <QtGlobal>

struct CoreContext;

// The requests that carry whole tables their page built from the images.
bool carriesWholeTables(qint32 request);

// The installer's edit waiting in the mailbox reaches no ECU: it leaves the
// mailbox and fails with the write's box, as one the loss of the link cuts.
void failEditNoEcuGets(CoreContext& state);
