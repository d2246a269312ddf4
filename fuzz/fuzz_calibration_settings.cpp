// The calibration settings file through its reader, read for either fuel.
#include "fuzz_support.h"

#include "pages/calibration/calibration_settings_file.h"
#include "base/clock.h"
#include "base/user_prompts.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::writeScratch(QStringLiteral("MRLXTun.Txt"), fuzz::bytesOf(data, size));
    FakeClock clock(1000.0);
    SilentPrompts prompts;
    for (const bool cng : {false, true}) {
        CalibrationSettings once;
        LoadCalibrationSettings(path, cng, once, clock, prompts);
        // A second read over the first changes nothing: every field comes
        // from its last line or stays.
        CalibrationSettings twice = once;
        LoadCalibrationSettings(path, cng, twice, clock, prompts);
        fuzz::require(once == twice, "reading the file again changed a setting");
    }
    return 0;
}
