// The installer PC code from the bytes of a PC-code file of any origin.
#include "fuzz_support.h"

#include "pages/diagnosis/pc_code.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString code = PcCodeFromBytes(fuzz::bytesOf(data, size));
    fuzz::require(code.size() == 8, "a PC code not of eight characters");
    for (const QChar c : code)
        fuzz::require(c.unicode() <= 255, "a PC code character beyond one byte");
    return 0;
}
