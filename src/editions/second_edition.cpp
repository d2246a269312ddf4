/*
 * Supplies builtEdition() for the second edition, built on first call.
 */
#include "editions/edition.h"

const Edition& builtEdition()
{
    static const Edition edition = makeSecondEdition();
    return edition;
}
