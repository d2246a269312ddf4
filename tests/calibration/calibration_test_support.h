#pragma once

#include "support/sim_ecu_fixture.h"

#include "base/line_reader.h"
#include "pages/calibration/calibration_data.h"
#include "fast_calibration_settings.h"
#include "forms/frm_autotuning_ops.h"
#include "link/ecu_frame.h"
#include "link/link_client.h"
#include "link/operating_point.h"
#include "session/session_tick.h"
#include "base/waits.h"
#include "forms/forms.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <functional>

// A test clock whose time also moves a little at every reading, so loops
// that never wait still see the engine move; every pump runs the operator.
class OperatorClock final : public Clock {
public:
    // The operator also acts between readings: some loops never wait.
    double microseconds() override
    {
        now_ += readStep;
        if (onPump && ++reads_ % 50 == 0)
            onPump();
        return now_;
    }
    void pumpEvents(int) override
    {
        now_ += pumpStep;
        if (onPump)
            onPump();
    }
    void set(double us) { now_ = us; }

    double readStep = 20.0;
    double pumpStep = 1000.0;
    std::function<void()> onPump;

private:
    double now_ = 1'000'000.0;
    long reads_ = 0;
};

// The calibration page: records what the run shows.
class RecordingAutoTuning final : public FrmAutoTuningOps {
public:
    int OffsetLinguaTune() override { return 100; }
    void SetLblCalMsg(const QString& text) override { messages.append(text); }
    void SetLblCalMsgVisible(bool visible) override { visibility.append(visible); }
    void SetLblCalStep(const QString& text) override { steps.append(text); }
    void SetPRG_AvanzamentoValue(int value) override { progress.append(value); }
    void SetSLD_UgelliText(const QString& text) override { ugelliText = text; }
    int SLD_UgelliValue() override { return ugelli; }
    void SetSLD_UgelliValue(int value) override { ugelli = value; }
    QString CmdCalStartCaption() override { return QStringLiteral("Start"); }
    void VisualizzaTempiCampionamentoBenzina(qint32 time, bool active) override
    {
        if (active)
            petrolSamples.append(time);
    }
    void VisualizzaTempiCampionamentoGas(qint32 time, bool active) override
    {
        if (active)
            gasSamples.append(time);
    }
    // The run waits for the cancel button after a failure message.
    bool asksForCancel() const
    {
        return !messages.isEmpty() && messages.last().endsWith(QStringLiteral(" < E138 >"));
    }

    QStringList messages;
    QStringList steps;
    QList<bool> visibility;
    QList<int> progress;
    QList<qint32> petrolSamples;
    QList<qint32> gasSamples;
    QString ugelliText;
    int ugelli = 0;
};

// What the simulated ECU holds that a failed run must give back.
struct EcuImage {
    QList<int> block2, block3, block5, block9, block15, block16;
    QByteArray descriptor, map, rpmVector, injVector;
    bool operator==(const EcuImage&) const = default;
};

// One injector type: id 7, base offset 300, lowest gas time 2500.
inline TypeRecord sampleInjectorType()
{
    TypeRecord t;
    t.Name = QStringLiteral("Sample");
    t.Values = {0, 7, 2100, 1600, 3100, 2500, 9000, 1000, 300, 0};
    return t;
}

// A program state on the in-process simulated ECU with the operator clock, a
// dictionary whose entry k reads "E<k>", and the recording page.
class CalibrationFixture : public SimEcuFixture<OperatorClock> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SimEcuFixture::SetUp());
        StartupPaths& paths = state->startup.paths;
        const QString tune = QDir(dir.path()).filePath(QStringLiteral("Tune/"));
        paths.CalibrationLogPaths = {tune + "StatoTun.Txt", tune + "StatoTun1.Txt", tune + "StatoTun2.Txt",
                                     tune + "StatoTun3.Txt", tune + "StatoTun4.Txt"};
        writeDictionary();
        state->forms.FrmAutoTuning = &page;
        state->startup.config.InjectorTypes = {TypeRecord {}, sampleInjectorType()};
        state->calibration.Settings = fastCalibrationSettings();
        ecu->inputs().rpmRamp = 100000;
        clock.onPump = [this] { operate(); };
    }

    void writeDictionary()
    {
        QFile file(QDir(dir.path()).filePath(QStringLiteral("dict.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("###\r\n#English&1&EN\r\n");
        for (int k = 0; k < 300; ++k)
            file.write("E" + QByteArray::number(k) + "\r\n");
        file.close();
        QFile current(QDir(dir.path()).filePath(QStringLiteral("lang.txt")));
        ASSERT_TRUE(current.open(QIODevice::WriteOnly));
        current.write("0\r\n");
        current.close();
        ClsLingue& d = state->language.LanguageDictionary;
        d.setPathDizionario(file.fileName());
        d.setPathAttualeLingua(current.fileName());
        d.LoadDizionario();
    }

    void connectOnline()
    {
        state->session.ConnectRequested = 1;
        Timer1_Timer(*state);
        ASSERT_EQ(state->session.SessionState, SessionStates::Online);
    }

    // What the installer does while the run waits: the test's script, and
    // the cancel button whenever the page asks for it.
    void operate()
    {
        if (script)
            script();
        if (page.asksForCancel())
            state->calibration.AutoCalCancel = true;
    }

    // Phase 1 as a test stands in for it: injector type 1, the given
    // calibration type, the run goes on.
    void scriptPhaseOne(qint32 calibrationType)
    {
        state->calibration.WaitCalibrationConditions = [calibrationType](CoreContext& s) {
            s.calibration.SelectedInjectorType = 1;
            s.calibration.CalibrationType = calibrationType;
            return CalibrationResults::Done;
        };
    }

    // The installer raises the engine speed when the high-rpm sampling asks.
    void raiseSpeedFromPhaseFour(double rpm = 2600)
    {
        script = [this, rpm] {
            if (state->calibration.AutoCalPhase >= 4 && state->calibration.AutoCalPhase <= 5)
                ecu->inputs().rpmTarget = rpm;
        };
    }

    void runCalibration()
    {
        state->session.AutoCalStartRequested = 1;
        Timer1_Timer(*state);
    }

    // The ECU frames of these commands the program sent.
    int sentCount(std::initializer_list<int> commands) const
    {
        int n = 0;
        for (const QByteArray& f : channel->frames()) {
            for (int c : commands)
                n += f.size() > 3 && static_cast<quint8>(f[3]) == c ? 1 : 0;
        }
        return n;
    }
    int writesSent() const
    {
        return sentCount({CMD_WRITE_BLK2, CMD_WRITE_BLK3, CMD_WRITE_MAP, CMD_WRITE_MAP_DESC, CMD_WRITE_COM_PRESS,
                          CMD_WRITE_BLK15, CMD_WRITE_RPM_AXIS, CMD_WRITE_TINJ_AXIS});
    }

    EcuImage ecuImage() const
    {
        using namespace EcuBlockIndex;
        auto values = [this](int block, std::initializer_list<int> skip = {}) {
            QList<int> v;
            for (int i = 0; i < ecu->blocks().fieldCount(block); ++i)
                v.append(std::find(skip.begin(), skip.end(), i) != skip.end() ? 0 : ecu->blocks().intValue(block, i));
            return v;
        };
        // Block 2's hour and minute counters run on by themselves.
        return {values(Settings, {1, 3, 4, 7, 10, 11}),
                values(GasParameters),
                values(ProductionData),
                values(PressureCompensation),
                values(ExtendedSettings),
                values(MultiAirCompensation),
                ecu->mapDescriptor(),
                ecu->fuelMap(),
                ecu->rpmVector(),
                ecu->injVector()};
    }

    QString logText() const
    {
        QFile f(state->startup.paths.CalibrationLogPaths[0]);
        return f.open(QIODevice::ReadOnly) ? DecodeAnsiText(f.readAll()) : QString();
    }

    RecordingAutoTuning page;
    std::function<void()> script;
};
