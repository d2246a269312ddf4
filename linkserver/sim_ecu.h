#pragma once

#include "engine_model.h"
#include "sim_car.h"
#include "sim_layout.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

struct EcuBlock;

// What the ECU does with one request frame.
struct SimAnswer {
    bool answered = false; // false: the ECU stays silent
    QByteArray frame;      // the whole reply frame
    int delayMs = 0;       // how long it works before the reply leaves
};

// Faults the ECU itself can show (the link-level ones live in the server).
struct SimEcuFaults {
    QSet<int> silentCommands;        // these commands get no answer
    QSet<int> refusedCommands;       // these commands are answered with a refusal (status 0xFF)
    int silentAfterFrames = -1;      // answer this many frames, then nothing
    QMap<int, int> procedureResult;  // procedure -> result code
    QMap<int, QByteArray> procedureDetails; // procedure -> r1..r8
    bool sequenceImpossible = false; // procedure 4 reports "impossible"
    bool sequenceNotPermutation = false; // procedure 4 names one injector twice
    bool shortTables = false;        // table replies one byte short
    bool eraseSilent = false;
    int flashWriteSilentAt = -1;     // the k-th flash write (0-based) gets no answer
    bool restartIntoBoot = false;
    bool restartReplyLost = false;   // the restart is carried out, its reply never leaves
    int restartSilentCount = 0;      // identification reads left unanswered after a restart
    QMap<int, int> shortReply;       // command -> reply cut to this many bytes
};

class SimEcu {
public:
    explicit SimEcu(QList<SimBlockLayout> layouts);

    // The block layouts of the program's message dictionary.
    static QList<SimBlockLayout> layoutsFromBlocks(const QList<EcuBlock>& blocks, QString* error = nullptr);

    // Replaces the start image with the blocks, map, axes and tables of a
    // configuration file in the program's own format; what the file lacks
    // keeps its default. False (with the reason) when the file cannot be read.
    bool loadStartImage(const QString& path, QString* error = nullptr);

    // The 38 identification bytes the ECU answers 0x21 with.
    void setIdentity(const QByteArray& identity);
    QByteArray identity() const { return identity_; }
    // "S5", "S8", "S3", "S5N", "S5old", "S5new"; false when unknown.
    bool setSampleIdentity(const QString& name);
    int generation() const;

    void enterBootLoader();
    bool inBootLoader() const { return boot_; }
    // The reply to the identification request in the present mode.
    QByteArray identificationFrame() const;

    // Handles one request frame at the given time (milliseconds, any origin,
    // never going backwards).
    SimAnswer handle(const QByteArray& requestFrame, qint64 nowMs);
    // Moves the engine and the car on to nowMs.
    void advanceTo(qint64 nowMs);

    // The four OBD tables (petrol samples, gas samples, result, histogram):
    // replaced by the given cells, missing ones 0, extra ones dropped.
    enum class ObdTable { PetrolSamples, GasSamples, Result, Histogram };
    void seedObdTable(ObdTable table, const QByteArray& cells);
    const QByteArray& obdTable(ObdTable table) const;

    EngineInputs& inputs() { return inputs_; }
    SimEcuFaults& faults() { return faults_; }
    SimCar& car() { return car_; }
    SimBlockStore& blocks() { return blocks_; }
    const SimBlockStore& blocks() const { return blocks_; }
    const QByteArray& fuelMap() const { return fuelMap_; }
    // A map of its own for this ECU; a map of another size is ignored.
    void setFuelMap(const QByteArray& map)
    {
        if (map.size() == fuelMap_.size())
            fuelMap_ = map;
    }
    const QByteArray& mapDescriptor() const { return descriptor_; }
    const QByteArray& rpmVector() const { return rpmVector_; }
    const QByteArray& injVector() const { return injVector_; }
    const QByteArray& flash() const { return flash_; }
    double delayScale() const { return delayScale_; }
    // Scales the ECU's working times (procedures, erase, store) so fast test
    // dictionaries with short time-outs still see them answered.
    void setDelayScale(double scale) { delayScale_ = scale; }
    // Puts the fault switches of the errors into block 4 (row 1 and row 21
    // naming injector 2), as a running engine with a fault would.
    void raiseSampleErrors();
    // Both states of one error row (1-based); false for a row block 4 lacks.
    bool setErrorRow(int row, int first, int second);
    // After a restart the ECU answers nothing for this long (0 = at once).
    void setRestartDelayMs(int ms) { restartDelayMs_ = std::max(0, ms); }

    static constexpr quint32 kFlashBase = 0xFF0000;
    static constexpr int kFlashSize = 0x10000;
    static constexpr quint32 kIdentityAddress = 0xFFE000;

private:
    void loadDefaults();
    void setBlockValues(int block, std::initializer_list<std::pair<int, double>> values);
    SimAnswer answerApplication(int command, const QByteArray& data);
    SimAnswer answerBootLoader(int command, const QByteArray& data);
    SimAnswer readBlock(int block);
    SimAnswer writeBlock(int block, int command, const QByteArray& data);
    SimAnswer readChunk(int command, const QByteArray& source, const QByteArray& data);
    SimAnswer writeChunk(int command, QByteArray& target, const QByteArray& data);
    SimAnswer runProcedure(const QByteArray& data);
    SimAnswer tableReply(int command, int head, const QByteArray& cells) const;
    SimAnswer adaptiveRead(int command, const QByteArray& table, const QByteArray& data) const;
    SimAnswer adaptiveWrite(int command, QByteArray& table, const QByteArray& data);
    SimAnswer flashWrite(const QByteArray& data);
    SimAnswer restart();
    // A restart out of the boot loader starts the new firmware from the
    // image the ECU was made with, so what the update restores shows.
    void rememberStartImage();
    void restoreStartImage();
    SimAnswer obdRequest(const QByteArray& data);
    void updateObdBlocks();
    void updateInfoErrors();
    void applyStrategyBits();
    void learnAdaptive();
    int adaptiveCell() const;
    // The operating cell learns from the car's short-term trim.
    void learnObd();
    int meanObdCorrection() const;
    int obdCell() const;
    int scaled(int ms) const;

    SimBlockStore blocks_;
    QMap<int, int> readCommandToBlock_;
    QMap<int, int> writeCommandToBlock_;
    QByteArray identity_;
    QByteArray fuelMap_;
    QByteArray descriptor_;
    QByteArray rpmVector_;
    QByteArray injVector_;
    QByteArray obdPetrol_, obdGas_, obdResult_, obdHisto_;
    QByteArray adaptGas_, adaptPetrol_, adaptHisto_, adaptResult_, adaptLock_;
    QByteArray flash_;
    bool boot_ = false;
    int bootGeneration_ = 1;
    int restartSilentLeft_ = 0;
    int flashWrites_ = 0;
    int framesAnswered_ = 0;
    EngineInputs inputs_;
    bool lastKeyOn_ = true;
    EngineModel engine_;
    SimCar car_;
    SimEcuFaults faults_;
    qint64 nowMs_ = -1;
    qint64 obdTimerMs_ = 0;
    qint64 learnTimerMs_ = 0;
    qint64 obdLearnTimerMs_ = 0;
    qint64 milTimerMs_ = -1;
    double delayScale_ = 1.0;
    bool liveValid_ = false;
    int restartDelayMs_ = 0;
    qint64 busyUntilMs_ = -1;
    static constexpr qint64 kMinStepMs = 5;

    struct StartImage {
        std::optional<SimBlockStore> blocks;
        QList<QByteArray> tables;
    };
    StartImage startImage_;
};
