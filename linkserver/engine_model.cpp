/*
 * Simulates an engine and its gas system by rewriting the ECU's block store in place at each step.
 * EngineModel::step moves clock, rpm and stability on, then settles the fuel in use, then the
 * injector states and hour counters that depend on it, then the live block, and last the
 * acceleration column. Inputs arrive as EngineInputs, which setEngineInput fills from text, while
 * timers, fractions of a minute and the smoothed level stay in the model between steps.
 */
#include "engine_model.h"

#include "sim_blocks.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace simblk;

bool parseBool(const QString& v, bool& ok)
{
    const QString t = v.trimmed().toLower();
    ok = true;
    if (t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("on") || t == QLatin1String("yes"))
        return true;
    if (t == QLatin1String("0") || t == QLatin1String("false") || t == QLatin1String("off") || t == QLatin1String("no"))
        return false;
    ok = false;
    return false;
}

int cylinders(const SimBlockStore& b)
{
    return std::clamp(b.intValue(GasParam, 1), 0, 8);
}

// Two bits per LED of the switch: both set = steady, the lower one alone =
// fast blink.
constexpr int kLedShift[7] = {8, 6, 4, 2, 0, 12, 10};
int ledSteady(int led) { return 0x3 << kLedShift[led]; }
int ledFastBlink(int led) { return 0x1 << kLedShift[led]; }

// The petrol time the car's own injection commands: rising with load and,
// above idle, with speed, so idle and raised-speed samples differ.
double referencePetrolTime(double load, double rpm)
{
    // At 350 mbar and 800 rpm this gives 2500 + 300 = 2800, and at 3000 rpm 3350. Below idle the
    // speed term is held at 0 instead of turning negative.
    constexpr double IdleRpm = 800.0;
    return 2500.0 + 6.0 * (load - 300.0) + 0.25 * std::max(0.0, rpm - IdleRpm);
}

double lambdaVolts(qint64 clockMs, bool running)
{
    if (!running)
        return 0.0;
    return (clockMs % 1000) < 500 ? 0.8 : 0.1;
}

} // namespace

// Switch-like names are matched first, since words such as "on" would fail the number parse below.
// Numbers outside their range are clamped and still accepted: rpm = 12000 stores 9000 and returns
// true.
bool setEngineInput(EngineInputs& in, const QString& rawName, const QString& value)
{
    const QString name = rawName.trimmed().toLower();
    bool ok = false;
    if (name == QLatin1String("key")) {
        in.keyOn = parseBool(value, ok);
        return ok;
    }
    if (name == QLatin1String("engine") || name == QLatin1String("running")) {
        in.running = parseBool(value, ok);
        return ok;
    }
    if (name == QLatin1String("fuel_never_follows")) {
        in.fuelNeverFollows = parseBool(value, ok);
        return ok;
    }
    if (name == QLatin1String("injectors_never_ready")) {
        in.injectorsNeverReady = parseBool(value, ok);
        return ok;
    }
    if (name == QLatin1String("turbo")) {
        in.turbo = parseBool(value, ok);
        return ok;
    }
    const double v = value.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    struct NumberInput {
        const char* name;
        double EngineInputs::*field;
        double min;
        double max;
    };
    static const NumberInput numbers[] = {
        {"rpm", &EngineInputs::rpmTarget, 0, 9000},
        {"rpm_ramp", &EngineInputs::rpmRamp, 1, 100000},
        {"load", &EngineInputs::load, 0, 4000},
        {"reducer_temp", &EngineInputs::reducerStart, -40, 120},
        {"reducer_warm", &EngineInputs::reducerWarm, -40, 120},
        {"gas_temp", &EngineInputs::gasTemp, -40, 120},
        {"battery", &EngineInputs::batteryVolts, 0, 30},
        {"gas_pressure", &EngineInputs::gasPressure, 0, 4000},
        {"gas_level", &EngineInputs::gasLevel, 0, 100},
        {"ideal_offset", &EngineInputs::idealOffset, -5000, 5000},
        {"time_factor", &EngineInputs::timeFactor, 0, 100000},
        {"gas_deviation", &EngineInputs::gasDeviation, -90, 200},
    };
    for (const NumberInput& n : numbers) {
        if (name == QLatin1String(n.name)) {
            in.*(n.field) = std::clamp(v, n.min, n.max);
            return true;
        }
    }
    if (name == QLatin1String("changeover_delay_ms")) {
        in.changeoverDelayMs = static_cast<int>(std::clamp(v, 0.0, 600000.0));
        return true;
    }
    return false;
}

EngineModel::EngineModel()
    : noise_(12345)
{
}

// started_ stays set, so the next step ramps up from 0 rpm instead of jumping to the target; the
// default inputs need 400 ms to reach 800 rpm.
void EngineModel::powerCycle()
{
    runningMs_ = 0;
    fuelTimerMs_ = 0;
    injectorTimerMs_ = 0;
    stableMs_ = 0;
    onGas_ = false;
    rpm_ = 0.0;
}

// The minute field is cleared with its hour counter, or the old minutes would shorten the next
// hour. A written 0x81F4 leaves an interval of 500 in value 9 and zeroes value 7, which
// stepCounters raises for each hour on gas.
void EngineModel::applyBlock2Write(SimBlockStore& b, const QByteArray& before)
{
    // 65535 resets an hour counter; 0x8000 + interval restarts the service count.
    if (b.intValue(Settings, 3) == 65535) {
        b.setValue(Settings, 3, 0);
        b.setValue(Settings, 10, 0);
    }
    if (b.intValue(Settings, 4) == 65535) {
        b.setValue(Settings, 4, 0);
        b.setValue(Settings, 11, 0);
    }
    const int interval = b.intValue(Settings, 9);
    if (interval & 0x8000) {
        b.setValue(Settings, 9, interval & 0x7FFF);
        b.setValue(Settings, 7, 0);
    }
    Q_UNUSED(before);
}

void EngineModel::step(SimBlockStore& b, const EngineInputs& in, const QByteArray& rpmVector,
                       const QByteArray& injVector, qint64 dtMs)
{
    dtMs = std::max<qint64>(0, dtMs);
    clockMs_ += dtMs;
    const bool running = in.keyOn && in.running;
    const double target = running ? in.rpmTarget : 0.0;
    const double maxStep = in.rpmRamp * static_cast<double>(dtMs) / 1000.0;
    // The stand-in starts with the engine already at its target.
    if (!started_)
        rpm_ = target;
    started_ = true;
    rpm_ += std::clamp(target - rpm_, -maxStep, maxStep);
    if (!running)
        rpm_ = 0.0;
    if (running)
        runningMs_ += dtMs;

    // The limits apply per step, not per second: a change of 50 rpm or 20 mbar since the last step
    // starts the stable time again. Learning later needs stableMs_ to reach 2000.
    const bool stable = running && std::abs(rpm_ - lastRpm_) < 50.0 && std::abs(in.load - lastLoad_) < 20.0;
    stableMs_ = stable ? stableMs_ + dtMs : 0;
    lastRpm_ = rpm_;
    // In the first step clockMs_ equals dtMs and lastLoad_ is still 0; without the check a load of
    // 350 would look like a sudden rise of 350 mbar.
    const double loadRise = clockMs_ > dtMs ? in.load - lastLoad_ : 0.0;
    lastLoad_ = in.load;

    // stepFuelState decides onGas_ for the calls after it. stepAcceleration has to follow
    // writeLiveBlock, which sets value 44 to 0 with the rest of the block.
    stepFuelState(b, in, dtMs);
    stepInjectorStates(b, in, dtMs);
    stepCounters(b, in, dtMs);
    writeLiveBlock(b, in, rpmVector, injVector);
    stepAcceleration(b, running, loadRise, dtMs);
}

// Block 1 value 44, low nibble: one column per 50 mbar of a sudden rise of
// the load, falling back one column every 500 ms.
void EngineModel::stepAcceleration(SimBlockStore& b, bool running, double loadRise, qint64 dtMs)
{
    constexpr double MbarPerColumn = 50.0;
    constexpr qint64 DecayMs = 500;
    // A rise of 120 mbar within one step gives column 2, and 750 or more gives 15. A rise no
    // higher than the present column does not stop the decay.
    const int rise = running && loadRise > 0 ? std::clamp(static_cast<int>(loadRise / MbarPerColumn), 0, 15) : 0;
    if (rise > accelerationColumn_) {
        accelerationColumn_ = rise;
        accelerationDecayMs_ = 0;
    } else if (accelerationColumn_ > 0) {
        accelerationDecayMs_ += dtMs;
        if (accelerationDecayMs_ >= DecayMs) {
            accelerationDecayMs_ = 0;
            --accelerationColumn_;
        }
    }
    if (!running)
        accelerationColumn_ = 0;
    b.setValue(Live, 44, (b.intValue(Live, 44) & ~0x0F) | accelerationColumn_);
}

bool EngineModel::warmEnoughForGas(const SimBlockStore& b) const
{
    // With the temperature condition on, the reducer must reach the
    // changeover temperature first.
    if (!(b.intValue(GasParam, 33) & 0x04))
        return true;
    // reducer_ is set later in the step, by writeLiveBlock, so this compares the temperature of
    // the previous step.
    return reducer_ >= b.value(GasParam, 2);
}

// Value 0 is the fuel asked for and value 1 the fuel in use, with 3 for gas and 0 for petrol. A
// change needs its condition to hold without a break, because the last branch sets the timer back:
// changeoverDelayMs towards gas, 200 ms back to petrol. Key off goes to petrol at once.
void EngineModel::stepFuelState(SimBlockStore& b, const EngineInputs& in, qint64 dtMs)
{
    const bool running = in.keyOn && in.running;
    const bool wantGas = b.intValue(Settings, 0) == 3;
    const int current = b.intValue(Settings, 1);
    if (!in.keyOn) {
        b.setValue(Settings, 1, 0);
        fuelTimerMs_ = 0;
    } else if (wantGas && current != 3 && running && !in.fuelNeverFollows && warmEnoughForGas(b)) {
        fuelTimerMs_ += dtMs;
        if (fuelTimerMs_ >= in.changeoverDelayMs) {
            b.setValue(Settings, 1, 3);
            fuelTimerMs_ = 0;
        }
    } else if (!wantGas && current != 0 && !in.fuelNeverFollows) {
        fuelTimerMs_ += dtMs;
        if (fuelTimerMs_ >= 200) {
            b.setValue(Settings, 1, 0);
            fuelTimerMs_ = 0;
        }
    } else {
        fuelTimerMs_ = 0;
    }
    const bool wasOnGas = onGas_;
    onGas_ = b.intValue(Settings, 1) == 3 && running;
    if (wasOnGas && !onGas_) {
        // Back on petrol: the injectors are enabled again, no longer switched.
        for (int i = 9; i <= 16; ++i) {
            if (b.intValue(GasParam, i) == 3)
                b.setValue(GasParam, i, 1);
        }
    }
}

// States 1 and 2 wait, and 3 is switched to gas. The waiting injectors change together after 600
// ms on gas; until then writeLiveBlock gives them a gas time of 0.
void EngineModel::stepInjectorStates(SimBlockStore& b, const EngineInputs& in, qint64 dtMs)
{
    bool waiting = false;
    for (int i = 9; i <= 16; ++i) {
        const int s = b.intValue(GasParam, i);
        waiting = waiting || s == 1 || s == 2;
    }
    if (!onGas_ || !waiting || in.injectorsNeverReady) {
        injectorTimerMs_ = 0;
        return;
    }
    injectorTimerMs_ += dtMs;
    if (injectorTimerMs_ < 600)
        return;
    injectorTimerMs_ = 0;
    for (int i = 9; i <= 16; ++i) {
        const int s = b.intValue(GasParam, i);
        if (s == 1 || s == 2)
            b.setValue(GasParam, i, 3);
    }
}

void EngineModel::stepCounters(SimBlockStore& b, const EngineInputs& in, qint64 dtMs)
{
    if (!(in.keyOn && in.running))
        return;
    const double minutes = static_cast<double>(dtMs) / 60000.0 * in.timeFactor;
    // Gas and petrol keep separate fractions of a minute. With timeFactor 60 a 500 ms step adds
    // 0.5, so two steps count one minute; the loop handles steps worth several.
    double& acc = onGas_ ? counterMinutes_ : petrolMinutes_;
    acc += minutes;
    while (acc >= 1.0) {
        acc -= 1.0;
        const int minuteField = onGas_ ? 10 : 11;
        int m = b.intValue(Settings, minuteField) + 1;
        if (m >= 60) {
            m = 0;
            const int hourField = onGas_ ? 3 : 4;
            // Stops at 65534, because applyBlock2Write reads 65535 as a reset request.
            b.setValue(Settings, hourField, std::min(65534, b.intValue(Settings, hourField) + 1));
            if (onGas_)
                b.setValue(Settings, 7, std::min(65534, b.intValue(Settings, 7) + 1));
        }
        b.setValue(Settings, minuteField, m);
    }
}

void EngineModel::writeLiveBlock(SimBlockStore& b, const EngineInputs& in, const QByteArray& rpmVector,
                                 const QByteArray& injVector)
{
    // Values not set further down stay 0 from this clearing. With the key off that is all but the
    // battery voltage, where 12.4 V is stored as 378.
    const int fieldCount = b.fieldCount(Live);
    for (int i = 0; i < fieldCount; ++i)
        b.setValue(Live, i, 0);
    const bool running = in.keyOn && in.running && rpm_ > 0.0;
    const double volts = in.keyOn ? (running ? 14.2 : in.batteryVolts) : in.batteryVolts;
    b.setValue(Live, 34, std::nearbyint(volts * 1000.0 / 32.8125));
    if (!in.keyOn) {
        learning_ = false;
        return;
    }

    const int c = cylinders(b);
    const double tRef = running ? referencePetrolTime(in.load, rpm_) : 0.0;
    const double offset = b.value(Settings, 6);
    const double deadTime = b.value(ExtSettings, 0);
    // Cylinders are stored in reverse: cylinder 1 uses live values 7, 15 and 23 and gas parameter
    // 16 for its state, cylinder 8 uses 0, 8 and 16 and parameter 9.
    for (int cyl = 1; cyl <= 8; ++cyl) {
        double petrol = 0.0;
        double gas = 0.0;
        if (running && cyl <= c) {
            if (onGas_) {
                const double jitter = static_cast<double>(static_cast<int>(noise_() % 41) - 20);
                // On gas the petrol time is off by the error of the stored offset. With
                // idealOffset 400 and offset 0, 2800 becomes 3080 plus or minus 20; with offset
                // 400 only the jitter is left.
                petrol = tRef * (1.0 + (in.idealOffset - offset) / 4000.0) + jitter;
            } else {
                petrol = tRef;
            }
            petrol = std::clamp(petrol, 0.0, 65535.0);
            const int state = b.intValue(GasParam, 16 - (cyl - 1));
            if (onGas_ && state == 3) {
                const double trim = b.value(GasParam, 24 - (cyl - 1));
                gas = std::clamp(petrol + offset + 10.0 * trim + deadTime, 0.0, 65535.0);
            }
        }
        b.setValue(Live, 8 - cyl, gas);
        b.setValue(Live, 16 - cyl, petrol);
        b.setValue(Live, 24 - cyl, petrol);
    }

    if (running) {
        // running implies rpm_ above 0 here, so the divisions are defined. With bit 0 clear, one
        // coil, four cylinders and 800 rpm give 4687.5, stored as 4688.
        const int coils = b.intValue(GasParam, 0);
        double raw = 0.0;
        if (b.intValue(GasParam, 33) & 0x01) {
            const int mode = std::max(1, b.intValue(GasParam, 42));
            raw = 15e6 / (rpm_ * mode);
        } else if (c > 0) {
            raw = 15e6 * coils / (c * rpm_);
        }
        b.setValue(Live, 32, std::clamp(std::nearbyint(raw), 0.0, 65535.0));
    }

    const double pressure = onGas_ ? 1100.0 + static_cast<double>(static_cast<int>(noise_() % 31) - 15) : in.gasPressure;
    b.setValue(Live, 33, pressure);

    const double lambda = lambdaVolts(clockMs_, running);
    const int lambdaRaw = static_cast<int>(std::nearbyint(lambda * 1024.0 / 5.0));
    b.setValue(Live, 35, lambdaRaw);
    b.setValue(Live, 36, lambdaRaw);
    const bool high = lambda > 0.45;
    auto emulated = [&](int use, int highLevel, int lowLevel) {
        if (use == 0)
            return static_cast<int>(std::nearbyint(lambda * 255.0 / 5.0));
        const int counts = b.intValue(Emulation, high ? highLevel : lowLevel);
        return std::clamp(static_cast<int>(std::nearbyint(counts * 19.6 * 255.0 / 5000.0)), 0, 255);
    };
    b.setValue(Live, 38, emulated(b.intValue(Emulation, 69), 65, 66));
    b.setValue(Live, 39, emulated(b.intValue(Emulation, 70) & 0x0F, 67, 68));

    int flags = 0x01;
    if (running)
        flags |= 0x08;
    bool errors = false;
    for (int i = 0; i < b.fieldCount(Errors); ++i)
        errors = errors || b.intValue(Errors, i) != 0;
    if (errors)
        flags |= 0x10;
    // 127 switches this flag off. reducer_ still holds the previous step's temperature here.
    const int heating = b.intValue(ExtSettings, 71);
    if (heating != 127 && reducer_ < heating)
        flags |= 0x80;

    // An inverted sensor reads its highest threshold with the tank empty.
    const bool inverted = (b.intValue(GasParam, 26) & 0x20) != 0;
    // Swapping the end thresholds reverses the line: with 100 and 900, a level of 60 percent reads
    // 580, or 420 when inverted.
    const double th0 = b.value(GasParam, inverted ? 31 : 28);
    const double th100 = b.value(GasParam, inverted ? 28 : 31);
    const double level = std::clamp(th0 + (th100 - th0) * in.gasLevel / 100.0, 0.0, 1023.0);
    // A negative value marks that there is no reading yet, so the first is taken whole. After that
    // each step closes a fifth of the gap: from 500 towards 600 gives 520.
    smoothedLevel_ = smoothedLevel_ < 0.0 ? level : smoothedLevel_ + 0.2 * (level - smoothedLevel_);
    b.setValue(Live, 40, std::nearbyint(smoothedLevel_));
    b.setValue(Live, 41, std::nearbyint(level));

    // Full warmth takes 180 s of running, so a way from 20 to 80 degrees is at 50 after 90 s.
    // Stopping the engine only pauses this; powerCycle starts it over.
    const double warmUp = std::min(1.0, static_cast<double>(runningMs_) / 180000.0);
    reducer_ = in.reducerStart + (in.reducerWarm - in.reducerStart) * warmUp;
    b.setValue(Live, 42, std::nearbyint(reducer_));
    b.setValue(Live, 43, std::nearbyint(in.gasTemp));
    b.setValue(Live, 45, std::clamp(static_cast<int>((reducer_ + 20.0) / 10.0), 0, 15));
    b.setValue(Live, 46, std::clamp(static_cast<int>((in.gasTemp + 20.0) / 10.0), 0, 15));
    b.setValue(Live, 47, std::clamp(static_cast<int>((pressure - 400.0) / 200.0), 0, 15));
    b.setValue(Live, 48, in.turbo ? std::min(2000.0, in.load) : std::min(1000.0, in.load));

    int leds = 0;
    const int fuelRequested = b.intValue(Settings, 0);
    const int fuelInUse = b.intValue(Settings, 1);
    if (fuelInUse == 3)
        leds |= ledSteady(6);
    else if (fuelRequested == 3)
        leds |= ledFastBlink(6);
    const int quarters = in.gasLevel <= 0.0 ? 0 : std::min(4, static_cast<int>(std::ceil(in.gasLevel / 25.0)));
    for (int q = 0; q < quarters; ++q)
        leds |= ledSteady(3 - q);
    if (in.gasLevel < 10.0)
        leds |= ledSteady(4);
    if (errors)
        leds |= ledSteady(5);
    b.setValue(Live, 49, leds);

    if (running) {
        // The row comes from the reference time, so jitter and offset error on gas do not move the
        // cell. 800 rpm and a time of 2800 look up entries 12 and 21; an entry beyond its vector
        // gives 0.
        const int rpmIndex = std::min(127, static_cast<int>(rpm_ / 64.0));
        const int tIndex = std::clamp(static_cast<int>(tRef / 128.0), 0, 179);
        column_ = rpmIndex < rpmVector.size() ? static_cast<quint8>(rpmVector[rpmIndex]) : 0;
        row_ = tIndex < injVector.size() ? static_cast<quint8>(injVector[tIndex]) : 0;
        b.setValue(Live, 50, column_);
        b.setValue(Live, 51, row_);
    }
    learning_ = onGas_ && reducer_ > 60.0 && stableMs_ >= 2000;
    b.setValue(Live, 52, learning_ ? 0x0F : 0x00);
    b.setValue(Live, 53, b.intValue(Obd, 0) >= 1 ? 0x01 : 0x00);
    b.setValue(Live, 37, flags);
}
