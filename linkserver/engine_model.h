#pragma once

#include "sim_layout.h"

#include <QByteArray>
#include <QString>

#include <random>

// What drives the simulated engine: set from linkserver.ini at start and
// changed while running through the control file.
struct EngineInputs {
    bool keyOn = true;
    bool running = true;
    double rpmTarget = 800.0;
    double rpmRamp = 2000.0;      // rpm per second
    double load = 350.0;          // manifold pressure, mbar
    double reducerStart = 20.0;   // reducer water at engine start, degrees C
    double reducerWarm = 80.0;
    double gasTemp = 25.0;
    double gasPressure = 900.0;   // mbar off gas
    double batteryVolts = 12.4;   // key on, engine off; running adds the alternator
    double gasLevel = 60.0;       // percent
    double idealOffset = 400.0;   // E: the gas-time offset the calibration should find, us
    double timeFactor = 1.0;      // simulated minutes per real minute for the hour counters
    double gasDeviation = 10.0;   // percent the learned gas sample lies above the petrol sample
    int changeoverDelayMs = 800;  // petrol -> gas once the switch asks for gas
    bool fuelNeverFollows = false;
    bool injectorsNeverReady = false;
    bool turbo = false;
};

// Sets one input from a "name = value" line of the settings or control
// file; false for an unknown name or a value that is not a number.
bool setEngineInput(EngineInputs& inputs, const QString& name, const QString& value);

// The small engine behind block 1 and the slowly changing values of blocks 2
// and 3. It works on the block store in place.
class EngineModel {
public:
    EngineModel();

    // Moves the model on by dtMs and rewrites the live block.
    void step(SimBlockStore& blocks, const EngineInputs& in, const QByteArray& rpmVector,
              const QByteArray& injVector, qint64 dtMs);
    void powerCycle(); // key off / on: warm-up and timers start again

    double rpm() const { return rpm_; }
    bool onGas() const { return onGas_; }
    // The working map cell (row, column) of the last step.
    int workingRow() const { return row_; }
    int workingColumn() const { return column_; }
    bool learningConditions() const { return learning_; }

    // Changes the ECU makes the moment a block is written.
    static void applyBlock2Write(SimBlockStore& blocks, const QByteArray& before);

private:
    void stepFuelState(SimBlockStore& blocks, const EngineInputs& in, qint64 dtMs);
    bool warmEnoughForGas(const SimBlockStore& blocks) const;
    void stepInjectorStates(SimBlockStore& blocks, const EngineInputs& in, qint64 dtMs);
    void stepCounters(SimBlockStore& blocks, const EngineInputs& in, qint64 dtMs);
    void stepAcceleration(SimBlockStore& blocks, bool running, double loadRise, qint64 dtMs);
    void writeLiveBlock(SimBlockStore& blocks, const EngineInputs& in, const QByteArray& rpmVector,
                        const QByteArray& injVector);

    double rpm_ = 0.0;
    double reducer_ = 20.0;
    qint64 runningMs_ = 0;
    qint64 clockMs_ = 0;
    qint64 fuelTimerMs_ = 0;
    qint64 injectorTimerMs_ = 0;
    qint64 stableMs_ = 0;
    double counterMinutes_ = 0.0;
    double petrolMinutes_ = 0.0;
    double lastLoad_ = 0.0;
    double lastRpm_ = 0.0;
    // The acceleration table's working column: set by a rise of the load,
    // back down one column a decay period.
    int accelerationColumn_ = 0;
    qint64 accelerationDecayMs_ = 0;
    bool onGas_ = false;
    bool started_ = false;
    bool learning_ = false;
    int row_ = 0;
    int column_ = 0;
    double smoothedLevel_ = -1.0;
    std::minstd_rand noise_;
};
