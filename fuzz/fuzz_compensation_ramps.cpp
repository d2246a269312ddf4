// The release and full-power ramps on any block 16 values, any vector length
// and any configured smooth positions: the vector keeps its length, the two
// corrections stay within -100..+100, and nothing is read or written outside.
#include "fuzz_support.h"

#include "pages/map/simplified_map.h"

#include <QList>

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 10)
        return 0;
    qint32 head[2];
    std::memcpy(head, data, sizeof head);
    const int count = data[8] % 40;
    const int step = (data[9] & 1) ? 1 : -1;
    QList<qint32> v(count, 0);
    for (int i = 0; i < count && 10 + 4 * (i + 1) <= int(size); ++i)
        std::memcpy(&v[i], data + 10 + 4 * i, 4);
    const SmoothPositions positions = smoothPositions(head[0], head[1], count);
    QList<qint32> release = v;
    releaseRamp(release, step, head[0] ^ head[1], positions);
    fuzz::require(release.size() == count, "the release ramp changed the length");
    if (count > 1)
        fuzz::require(release[1] >= -100 && release[1] <= 100, "the release correction left -100..+100");
    QList<qint32> power = v;
    fullPowerRamp(power, step, positions);
    fuzz::require(power.size() == count, "the full-power ramp changed the length");
    if (count >= 3)
        fuzz::require(power[count - 3] >= -100 && power[count - 3] <= 100, "the full-power correction left -100..+100");
    return 0;
}
