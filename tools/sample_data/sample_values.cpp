/*
 * Holds the sample ECU's numbers and lays them out by block. sampleBlockValues starts from a list
 * of zeros and passes it to the filler for the block, which writes runs of values at fixed indexes
 * through put. Fuel changes only blocks 3 and 15. The map descriptor, the map and the axes stand
 * apart, and axisToVector expands an axis into a lookup table.
 */
#include "sample_values.h"

#include "sample_identities.h"

#include <initializer_list>

namespace sample_data {
namespace {

// Sets values from index `first` on.
void put(QList<qint32>& v, int first, std::initializer_list<qint32> values)
{
    // Values beyond the end are dropped and the list never grows, so a block with fewer fields
    // than the table keeps its length.
    int k = first;
    for (qint32 x : values) {
        if (k < v.size())
            v[k] = x;
        ++k;
    }
}

// A compensation table: 15 axis points at the even indexes, 0 % between.
void putAxisPairs(QList<qint32>& v, qint32 start, qint32 step)
{
    // Start -20 and step 10 give -20, 0, -10, 0 and so on up to 120 at index 28.
    for (int k = 0; k < 15; ++k)
        put(v, 2 * k, {start + k * step, 0});
}

void identification(QList<qint32>& v)
{
    const IdentityBytes id = identityBytes(S5);
    for (int k = 0; k < static_cast<int>(id.size()); ++k)
        put(v, k, {id[k]});
}

void liveData(QList<qint32>& v)
{
    put(v, 34, {378}); // 12.4 V, key off
    put(v, 42, {20, 25});
}

void settings(QList<qint32>& v)
{
    put(v, 3, {12, 3});
    // An interval both service lists offer, 60 hours from the next service.
    put(v, 7, {940});
    // 1000 less the 940 above leaves the 60 hours.
    put(v, 9, {1000});
}

void gasParameters(QList<qint32>& v, Fuel fuel)
{
    const bool cng = fuel == Fuel::Cng;
    put(v, 0, {4, SampleCylinders, cng ? 20 : 35, 7500, 1, 0, 2000, 1500, 3000});
    // Injector i at 16 - i: the four cylinders enabled.
    for (int i = 0; i < SampleCylinders; ++i)
        put(v, 16 - i, {1});
    // Fills 25 to 32; the next run covers 33 to 56. There 36 holds 2000 and 54 holds 2248, so the
    // pedestal is 248 and a change to 36 has to move 54 too.
    put(v, 25, {1, 0, 0, 200, 400, 600, 800, 1023});
    // Value 54, the Euro 6 minimum on-time, at its floor: value 36 and the pedestal the lists ship.
    put(v, 33, {cng ? 0x20 : 0x00, 200, 65535, 2000, 1638375, 1, 600, 3000, 0, 1, 0, 10, 20, 0, 1, 5, 30, 0, 5, 20,
                5, 2248, 0, 40});
}

void changeoverDelays(QList<qint32>& v)
{
    const qint32 temps[] = {-20, 0, 10, 20, 30, 40, 50, 60};
    // One delay at every temperature, as the page's delay list sets them.
    const qint32 delays[] = {5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000};
    for (int k = 0; k < 8; ++k)
        put(v, 2 * k, {temps[k], delays[k]});
}

void freezeFrame(QList<qint32>& v)
{
    // Trouble code P0171, then each PID with its data: load 40, coolant 130 (90 °C), engine speed
    // 0x0C80 (3200 / 4 = 800 rpm) and speed 0.
    put(v, 0, {0x0171, 0x04, 40, 0x05, 130, 0x0C, 0x0C, 0x80, 0x0D, 0});
}

void lambdaEmulation(QList<qint32>& v)
{
    put(v, 0, {800, 1200, 1600, 2000, 2500, 3000, 3500, 4000, 4500, 5000, 5500, 6000, 300, 500, 700, 900});
    // 48 equal cells, 12 times 4, behind the 12 and 4 rising values that fill indexes 0 to 15.
    for (int k = 16; k < 64; ++k)
        put(v, k, {127});
    put(v, 64, {1000, 40, 5, 40, 5, 0, 0});
}

void obdData(QList<qint32>& v)
{
    put(v, 0, {0, 11});
    put(v, 14, {0x00, 0x00, 0x07, 0xE8, 0x03, 0x06, 0x07, 0, 0, 0x15, 0x04, 0x01});
    put(v, 82, {5, 8, 0xBE, 0x3E, 0xB8, 0x11});
}

void obdSettings2(QList<qint32>& v)
{
    put(v, 0, {0, 3, 3000, 65535, 65535});
    put(v, 30, {2, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5});
}

void extendedSettings(QList<qint32>& v, Fuel fuel)
{
    put(v, 0, {1000, 4800, 960, -10, 5, 0x01, 0, 1, 2, 3, 4, 5, 6, 7});
    for (int c = 0; c < SampleCylinders; ++c)
        put(v, 15 + c, {3});
    // The default configuration id; blockImage overwrites it for a product preset.
    put(v, 47, {fuel == Fuel::Cng ? 2 : 6});
    put(v, 70, {40, 127, 41, 0, 200, 480, 2, 0, 0, 2, 3, 1, 4, 5, 6, 7, 1600, 400});
}

void obdSettings3(QList<qint32>& v)
{
    // The first eight values repeat obdData's 18 to 25, and the four from index 20 repeat its 84
    // to 87.
    put(v, 0, {0x03, 0x06, 0x07, 0, 0, 0x15, 0x04, 0x01, 0x05, 0x0C});
    put(v, 20, {0xBE, 0x3E, 0xB8, 0x11, 0x80, 0x00, 0xA0, 0x01, 0x44, 0x00, 0x80, 0x00});
}

} // namespace

QList<qint32> sampleBlockValues(int block, qsizetype fieldCount, Fuel fuel)
{
    // The zeros come first because the fillers set only some of the fields.
    QList<qint32> v(fieldCount, 0);
    switch (block) {
    case 0: identification(v); break;
    case 1: liveData(v); break;
    case 2: settings(v); break;
    case 3: gasParameters(v, fuel); break;
    case 5: put(v, 0, {666, 1280, 12, 23, 281, 32774, SampleCylinders, 4}); break;
    case 6: changeoverDelays(v); break;
    case 7:
    case 8: putAxisPairs(v, -20, 10); break;
    case 9: putAxisPairs(v, 400, 200); put(v, 30, {1, 6}); break;
    case 10: freezeFrame(v); break;
    case 11: lambdaEmulation(v); break;
    case 12: obdData(v); break;
    case 13: putAxisPairs(v, 0, 1000); put(v, 31, {4}); break;
    case 14: obdSettings2(v); break;
    case 15: extendedSettings(v, fuel); break;
    case 16: putAxisPairs(v, 200, 200); break;
    case 17: v.fill(0xFF); break; // every installer-log record empty
    case 19: obdSettings3(v); break;
    case 20: put(v, 0, {0x01, 0, 0x0300}); put(v, 14, {0x0420}); break;
    case 21: put(v, 0, {0x08}); break;
    default: break; // 4 error list, 18 PID values: all 0
    }
    return v;
}

QByteArray sampleMapDescriptor()
{
    const char bytes[] = {55, 2, 5, 15, 0, 0, 16, 30, 40, 40, 0, 0, 3, 0, 0, 0x00};
    return QByteArray(bytes, sizeof bytes);
}

// 552 is 24 rpm points times 23 injection-time points, so the size depends on both axes below.
QByteArray sampleFuelMap() { return QByteArray(552, char(100)); }

QByteArray sampleRpmAxis()
{
    const char axis[] = {0, 8, 11, 13, 16, 19, 22, 25, 28, 31, 35, 39, 43, 47, 52, 57, 62, 68, 74, 80, 87, 94, 102, 110};
    return QByteArray(axis, sizeof axis);
}

QByteArray sampleInjTimeAxis()
{
    // Unsigned, because 132, 147 and 163 do not fit a signed char.
    const unsigned char axis[] = {0, 8, 12, 16, 20, 24, 28, 32, 36, 40, 45, 50,
                                  56, 62, 69, 77, 86, 96, 107, 119, 132, 147, 163};
    return QByteArray(reinterpret_cast<const char*>(axis), sizeof axis);
}

QByteArray axisToVector(const QByteArray& axis, int vectorSize)
{
    QByteArray vector(vectorSize, '\0');
    // The axis must rise. With the rpm axis, entries 0 to 7 become 0, entries 8 to 10 become 1,
    // and 110 to 127 become 23. An empty axis leaves the vector all 0.
    const int last = static_cast<int>(axis.size()) - 1;
    for (int n = 0; n <= last; ++n) {
        // Without the cast, a breakpoint above 127 could turn negative and index before the
        // vector.
        const int from = static_cast<quint8>(axis[n]);
        const int to = n < last ? static_cast<quint8>(axis[n + 1]) : vectorSize;
        for (int x = from; x < to && x < vectorSize; ++x)
            vector[x] = char(n);
    }
    return vector;
}

} // namespace sample_data
