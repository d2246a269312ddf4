/*
 * Supplies builtEdition() for the first edition, built on first call.
 */
#include "editions/edition.h"

const Edition& builtEdition()
{
    static const Edition edition = makeFirstEdition();
    return edition;
}
