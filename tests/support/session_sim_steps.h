#pragma once

// The steps of a simulated installer's session: what he does on the real
// pages and what the link does to him meanwhile, chosen from bytes (a
// seed's or the fuzzer's), and printed as readable steps.
//
//   const QList<SimStep> steps = chooseSimSteps(seedBytes(7, 600));
//   qInfo().noquote() << describeSimSteps(steps);

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>

enum class SimStepKind : quint8 {
    // The installer's actions.
    MapCellStep,      // a row, b column, c 0 Up / 1 Down
    MapCellValue,     // a row, b column, c the value typed on the cell's own
    SimplifiedStep,   // a the control, c 0 Up / 1 Down
    LineStep,         // a the point, c 0 Up / 1 Down
    CompensationEdit, // a the table, b the cell, c 0 Up / 1 Down
    LambdaEdit,       // a row, b column, c the value typed
    ChangeoverEdit,   // a the cell, c 0 Up / 1 Down
    SettingWrite,     // a which setting
    FuelSwitch,
    GuidedTest,       // a 0 test 6 started, 1 the open test left with Exit
    PageChange,       // a the page
    ConfigSave,
    ConfigLoad,
    ConfigLoadOffline,
    Stop,
    Search,
    InjectorClick,    // a the injector (diagnosis page)
    ErrorFlag,        // a the error row, b 0 the first flag / 1 the second
    SensorsBar,       // a the level bar, c 0 Up / 1 Down
    MapUndoPaste,     // a row, b column, c 0 Undo / 1 the cell copied with Ctrl+C, pasted one to the right with Ctrl+V
    Ticks,            // a how many session ticks pass
    ProductionValue,  // a the production box (1..7), c 0 one up / 1 one down, typed and Enter
    ObdPick,          // a 0 the management / 1 the enable setting of the OBD page, c 0 Up / 1 Down
    AdaptivityAnswer, // a 0 the next adaptivity question answered Yes / 1 No, 2 the reminder's Restore
    LoggerAction,     // a 0 the logger's run / 1 its stop / 2 the trace saved
    LineReset,        // a 0 the line page's reset / 1 a point moved and at once the reset; its question up for b ms
    FirmwareUpdate,   // a 0 OK / 1 Cancel at the question; b > 0 a close tried after b frames of it
    Calibration,      // started, then a 0 Cancel at once / 1 after a few seconds / 2 run to its end; b the line, map or
                      // easy kind; c > 0 instead of Cancel the cable moved c ECUs on
    // The link's and the machine's faults.
    LostAnswer,       // a after this many more frames
    Refusal,          // a after this many more frames
    CutAnswer,        // a after this many more frames, b bytes kept
    Silence,          // a after this many more frames, b frames unanswered
    Swap,             // a the ECU then behind the link
    LinkTimeout,
    FileUnwritable,   // a 0 a full disk, 1 a folder that takes no file
    BoxInKey,         // the next box comes at a key's press, and its release lands after it
    HeldKey,          // the next key is held for a auto-repeats
    Count
};

// a, b, c mean what the kind says; `atFrame`: 0, the action comes between two
// session ticks; n, at the program's first pump of events after the n-th ECU
// frame of the next tick (in a search, a download, its closing banner).
struct SimStep {
    SimStepKind kind = SimStepKind::Ticks;
    int a = 0;
    int b = 0;
    int c = 0;
    int atFrame = 0;
    bool operator==(const SimStep&) const = default;
};

inline constexpr int SimEcuCount = 3;
// What a question's time up is counted in.
inline constexpr int SimQuestionWaitMs = 25; // A and B of one firmware, C of another

inline QString simEcuName(int index) { return QString(QChar(u'A' + std::clamp(index, 0, 25))); }

inline bool isSimFault(SimStepKind kind) { return kind >= SimStepKind::LostAnswer && kind < SimStepKind::Count; }
// An action that waits through ticks of its own comes between two ticks only.
inline bool runsItsOwnTicks(SimStepKind kind)
{
    return kind == SimStepKind::FirmwareUpdate || kind == SimStepKind::Calibration;
}

inline QString describeFirmwareUpdate(const SimStep& s)
{
    if (s.a == 1)
        return QStringLiteral("firmware update, key off, Update, Cancel");
    return QStringLiteral("firmware update, key off, Update, OK%1")
        .arg(s.b > 0 ? QStringLiteral(", a close tried after %1 frames").arg(s.b) : QString());
}

inline QString describeCalibration(const SimStep& s)
{
    const QString end = s.c > 0 ? QStringLiteral("the cable moved %1 ECUs on").arg(s.c) : QStringLiteral("Cancel");
    return s.a == 0   ? QStringLiteral("calibration started, %1 at once").arg(end)
           : s.a == 1 ? QStringLiteral("calibration started, %1 after a few seconds").arg(end)
                      : QStringLiteral("calibration started, run to its end");
}

inline QString describeSimStep(const SimStep& s)
{
    const QString dir = s.c == 0 ? QStringLiteral("Up") : QStringLiteral("Down");
    QString text;
    switch (s.kind) {
    case SimStepKind::MapCellStep: text = QStringLiteral("map cell %1,%2 %3").arg(s.a).arg(s.b).arg(dir); break;
    case SimStepKind::MapCellValue:
        text = QStringLiteral("map cell %1,%2 Enter, %3 typed, Enter").arg(s.a).arg(s.b).arg(s.c);
        break;
    case SimStepKind::SimplifiedStep: text = QStringLiteral("simplified map control %1 %2").arg(s.a).arg(dir); break;
    case SimStepKind::LineStep: text = QStringLiteral("correction line point %1 %2").arg(s.a).arg(dir); break;
    case SimStepKind::CompensationEdit:
        text = QStringLiteral("compensation table %1 cell %2 %3").arg(s.a).arg(s.b).arg(dir);
        break;
    case SimStepKind::LambdaEdit:
        text = QStringLiteral("lambda cell %1,%2 Enter, %3 typed, Enter").arg(s.a).arg(s.b).arg(s.c);
        break;
    case SimStepKind::ChangeoverEdit: text = QStringLiteral("changeover cell %1 %2").arg(s.a).arg(dir); break;
    case SimStepKind::SettingWrite: text = QStringLiteral("setting %1 written").arg(s.a); break;
    case SimStepKind::FuelSwitch: text = QStringLiteral("fuel switch"); break;
    case SimStepKind::GuidedTest:
        text = s.a == 0 ? QStringLiteral("guided test 6 started") : QStringLiteral("guided test left with Exit");
        break;
    case SimStepKind::PageChange: text = QStringLiteral("page %1").arg(s.a); break;
    case SimStepKind::ConfigSave: text = QStringLiteral("configuration saved"); break;
    case SimStepKind::ConfigLoad: text = QStringLiteral("configuration loaded"); break;
    case SimStepKind::ConfigLoadOffline: text = QStringLiteral("configuration loaded offline"); break;
    case SimStepKind::Stop: text = QStringLiteral("STOP"); break;
    case SimStepKind::Search: text = QStringLiteral("Search"); break;
    case SimStepKind::InjectorClick: text = QStringLiteral("injector %1 clicked").arg(s.a + 1); break;
    case SimStepKind::ErrorFlag:
        text = QStringLiteral("error row %1 flag %2 clicked").arg(s.a + 1).arg(s.b + 1);
        break;
    case SimStepKind::SensorsBar: text = QStringLiteral("level bar %1 %2").arg(s.a + 1).arg(dir); break;
    case SimStepKind::MapUndoPaste:
        text = s.c == 0 ? QStringLiteral("map Undo")
                        : QStringLiteral("map cell %1,%2 copied, pasted to its right").arg(s.a).arg(s.b);
        break;
    case SimStepKind::Ticks: text = QStringLiteral("%1 ticks").arg(s.a); break;
    case SimStepKind::ObdPick:
        text = QStringLiteral("OBD %1 %2").arg(s.a == 0 ? "management" : "enable setting").arg(dir);
        break;
    case SimStepKind::AdaptivityAnswer:
        text = s.a == 2 ? QStringLiteral("the adaptivity reminder's Restore")
                        : QStringLiteral("the next adaptivity question answered %1").arg(s.a == 0 ? "Yes" : "No");
        break;
    case SimStepKind::LoggerAction:
        text = s.a == 0 ? QStringLiteral("logger run") : s.a == 1 ? QStringLiteral("logger stop") : QStringLiteral("trace saved");
        break;
    case SimStepKind::LineReset:
        text = QStringLiteral("%1the correction line reset, its question up for %2 ms")
                   .arg(s.a == 1 ? QStringLiteral("a line point moved and at once ") : QString())
                   .arg(s.b);
        break;
    case SimStepKind::FirmwareUpdate: text = describeFirmwareUpdate(s); break;
    case SimStepKind::Calibration: text = describeCalibration(s); break;
    case SimStepKind::ProductionValue:
        text = QStringLiteral("production value %1 one %2, Enter").arg(s.a).arg(s.c == 0 ? "up" : "down");
        break;
    case SimStepKind::LostAnswer: text = QStringLiteral("answer lost after %1 frames").arg(s.a); break;
    case SimStepKind::Refusal: text = QStringLiteral("refusal after %1 frames").arg(s.a); break;
    case SimStepKind::CutAnswer:
        text = QStringLiteral("answer cut to %2 bytes after %1 frames").arg(s.a).arg(s.b);
        break;
    case SimStepKind::Silence:
        text = QStringLiteral("ECU silent after %1 frames for %2 frames").arg(s.a).arg(s.b);
        break;
    case SimStepKind::Swap: text = QStringLiteral("cable moved to ECU %1").arg(simEcuName(s.a)); break;
    case SimStepKind::LinkTimeout: text = QStringLiteral("link timed out"); break;
    case SimStepKind::FileUnwritable:
        text = s.a == 0 ? QStringLiteral("disk full") : QStringLiteral("folder takes no file");
        break;
    case SimStepKind::BoxInKey: text = QStringLiteral("next key: a box between its press and release"); break;
    case SimStepKind::HeldKey: text = QStringLiteral("next key held for %1 repeats").arg(s.a); break;
    case SimStepKind::Count: text = QStringLiteral("?"); break;
    }
    return s.atFrame > 0 ? text + QStringLiteral(" (after frame %1 of the next tick)").arg(s.atFrame) : text;
}

inline QString describeSimSteps(const QList<SimStep>& steps)
{
    QStringList parts;
    for (const SimStep& s : steps)
        parts << describeSimStep(s);
    return parts.join(QStringLiteral("; "));
}

inline const char* const* simStepKindNames()
{
    static const char* const names[] = {
        "MapCellStep", "MapCellValue", "SimplifiedStep", "LineStep", "CompensationEdit", "LambdaEdit",
        "ChangeoverEdit", "SettingWrite", "FuelSwitch", "GuidedTest", "PageChange", "ConfigSave", "ConfigLoad",
        "ConfigLoadOffline", "Stop", "Search", "InjectorClick", "ErrorFlag", "SensorsBar", "MapUndoPaste", "Ticks",
        "ProductionValue", "ObdPick", "AdaptivityAnswer", "LoggerAction", "LineReset", "FirmwareUpdate",
        "Calibration",
        "LostAnswer",
        "Refusal", "CutAnswer", "Silence", "Swap", "LinkTimeout", "FileUnwritable", "BoxInKey", "HeldKey"};
    static_assert(std::size(names) == static_cast<size_t>(SimStepKind::Count));
    return names;
}

// The steps as the source of a regression test's list.
inline QString simStepsAsCode(const QList<SimStep>& steps)
{
    const char* const* names = simStepKindNames();
    QStringList lines;
    for (const SimStep& s : steps)
        lines << QStringLiteral("    {SimStepKind::%1, %2, %3, %4, %5},")
                     .arg(QLatin1String(names[static_cast<int>(s.kind)]))
                     .arg(s.a)
                     .arg(s.b)
                     .arg(s.c)
                     .arg(s.atFrame);
    return lines.join(u'\n');
}

// Steps written as "Kind a b c atFrame; Kind a b c atFrame; ..." (the kinds
// as simStepsAsCode names them); a word it does not know ends the list.
inline QList<SimStep> parseSimSteps(const QString& text)
{
    QList<SimStep> steps;
    for (const QString& part : text.split(u';', Qt::SkipEmptyParts)) {
        const QStringList words = part.simplified().split(u' ');
        int kind = 0;
        while (kind < static_cast<int>(SimStepKind::Count) && words[0] != QLatin1String(simStepKindNames()[kind]))
            ++kind;
        if (kind == static_cast<int>(SimStepKind::Count))
            break;
        SimStep s;
        s.kind = static_cast<SimStepKind>(kind);
        int* const fields[] = {&s.a, &s.b, &s.c, &s.atFrame};
        for (qsizetype i = 1; i < words.size() && i <= 4; ++i)
            *fields[i - 1] = words[i].toInt();
        steps.append(s);
    }
    return steps;
}

// The input's bytes, one at a time; zeros once they are used up.
class SimByteSource {
public:
    explicit SimByteSource(QByteArray bytes) : bytes_(std::move(bytes)) {}
    bool empty() const { return at_ >= bytes_.size(); }
    int next() { return empty() ? 0 : static_cast<quint8>(bytes_[at_++]); }
    // 0 .. n-1
    int below(int n) { return n <= 1 ? 0 : next() % n; }

private:
    QByteArray bytes_;
    qsizetype at_ = 0;
};

// Bytes a seed stands for, the same on every machine.
inline QByteArray seedBytes(quint32 seed, int count)
{
    std::mt19937 generator(seed);
    QByteArray bytes(count, Qt::Uninitialized);
    for (char& b : bytes)
        b = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// How a run weighs the kinds of step: the first bytes choose which faults
// it uses at all and how often, so that runs of rare faults and runs of
// many both occur.
struct SimMix {
    std::array<int, static_cast<int>(SimStepKind::Count)> weight {};
    int total() const
    {
        int sum = 0;
        for (int w : weight)
            sum += w;
        return sum;
    }
};

// The long actions only in the runs where the boxes in keys are rare:
// known from bytes drawn already, so that the other runs stay as they were.
inline bool takesLongActions(const SimMix& mix) { return mix.weight[static_cast<int>(SimStepKind::BoxInKey)] == 1; }

inline SimMix chooseSimMix(SimByteSource& in)
{
    SimMix mix;
    const auto set = [&](SimStepKind kind, int w) { mix.weight[static_cast<int>(kind)] = w; };
    // The installer's actions always.
    set(SimStepKind::MapCellStep, 6);
    set(SimStepKind::MapCellValue, 4);
    set(SimStepKind::SimplifiedStep, 2);
    set(SimStepKind::LineStep, 2);
    set(SimStepKind::CompensationEdit, 2);
    set(SimStepKind::LambdaEdit, 3);
    set(SimStepKind::ChangeoverEdit, 2);
    set(SimStepKind::SettingWrite, 3);
    set(SimStepKind::FuelSwitch, 2);
    set(SimStepKind::GuidedTest, 2);
    set(SimStepKind::PageChange, 4);
    set(SimStepKind::ConfigSave, 1);
    set(SimStepKind::ConfigLoad, 1);
    set(SimStepKind::ConfigLoadOffline, 1);
    set(SimStepKind::Stop, 1);
    set(SimStepKind::Search, 2);
    set(SimStepKind::InjectorClick, 2);
    set(SimStepKind::ErrorFlag, 2);
    set(SimStepKind::SensorsBar, 2);
    set(SimStepKind::MapUndoPaste, 2);
    set(SimStepKind::Ticks, 5);
    set(SimStepKind::ProductionValue, 1);
    set(SimStepKind::ObdPick, 1);
    set(SimStepKind::AdaptivityAnswer, 1);
    set(SimStepKind::LoggerAction, 1);
    // Each fault: off, rare or frequent.
    const int rates[] = {0, 1, 4};
    for (int k = static_cast<int>(SimStepKind::LostAnswer); k < static_cast<int>(SimStepKind::Count); ++k)
        mix.weight[k] = rates[in.below(3)];
    // A link time-out ends the program, and with it the run: seldom.
    set(SimStepKind::LinkTimeout, in.below(4) == 0 ? 1 : 0);
    if (takesLongActions(mix)) {
        set(SimStepKind::FirmwareUpdate, 1);
        set(SimStepKind::Calibration, 1);
    }
    return mix;
}

inline SimStep chooseSimStep(SimByteSource& in, const SimMix& mix)
{
    int pick = in.below(mix.total());
    int k = 0;
    while (pick >= mix.weight[k]) {
        pick -= mix.weight[k];
        ++k;
    }
    SimStep s;
    s.kind = static_cast<SimStepKind>(k);
    switch (s.kind) {
    case SimStepKind::MapCellStep:
    case SimStepKind::MapCellValue:
        s.a = in.below(8);
        s.b = in.below(8);
        s.c = s.kind == SimStepKind::MapCellStep ? in.below(2) : 1 + in.below(24);
        break;
    case SimStepKind::SimplifiedStep:
        s.a = in.below(4);
        s.c = in.below(2);
        break;
    // A line step's bytes choose the reset now and then: the same bytes, so
    // the steps after it stay what they were.
    case SimStepKind::LineStep: {
        const int point = in.below(16);
        const int then = in.below(16);
        if (point >= 12) {
            s.kind = SimStepKind::LineReset;
            s.a = then % 2;
            s.b = SimQuestionWaitMs * ((then / 2) * 4 + point - 12);
        } else {
            s.a = point % 4;
            s.c = then % 2;
        }
        break;
    }
    case SimStepKind::CompensationEdit:
        s.a = in.below(3);
        s.b = in.below(6);
        s.c = in.below(2);
        break;
    case SimStepKind::LambdaEdit:
        s.a = in.below(4);
        s.b = in.below(4);
        s.c = 1 + in.below(24);
        break;
    case SimStepKind::ChangeoverEdit: s.a = in.below(4); s.c = in.below(2); break;
    case SimStepKind::SettingWrite: s.a = in.below(4); break;
    case SimStepKind::GuidedTest: s.a = in.below(2); break;
    case SimStepKind::PageChange: s.a = in.below(10); break;
    case SimStepKind::InjectorClick: s.a = in.below(4); break;
    case SimStepKind::ErrorFlag: s.a = in.below(4); s.b = in.below(2); break;
    case SimStepKind::SensorsBar: s.a = in.below(4); s.c = in.below(2); break;
    case SimStepKind::MapUndoPaste:
        s.a = in.below(8);
        s.b = in.below(8);
        s.c = in.below(2);
        break;
    case SimStepKind::Ticks: s.a = 1 + in.below(6); break;
    // Box 0 is left alone: its serial word alone tells A, B and C apart.
    case SimStepKind::ProductionValue: s.a = 1 + in.below(7); s.c = in.below(2); break;
    case SimStepKind::ObdPick: s.a = in.below(2); s.c = in.below(2); break;
    case SimStepKind::LoggerAction: s.a = in.below(3); break;
    case SimStepKind::Calibration:
        s.a = in.below(3);
        s.b = in.below(3);
        s.c = std::array {0, 0, 1, 2}[size_t(in.below(4))];
        break;
    case SimStepKind::FirmwareUpdate:
        s.a = in.below(4) == 0 ? 1 : 0;
        s.b = std::array {0, 0, 5, 40}[size_t(in.below(4))];
        break;
    // No ends the questions for the session: seldom.
    case SimStepKind::AdaptivityAnswer: s.a = std::array {0, 0, 2, 2, 2, 1}[size_t(in.below(6))]; break;
    case SimStepKind::LostAnswer:
    case SimStepKind::Refusal: s.a = in.below(6); break;
    case SimStepKind::CutAnswer: s.a = in.below(6); s.b = in.below(6); break;
    case SimStepKind::Silence: s.a = in.below(6); s.b = 1 + in.below(40); break;
    case SimStepKind::Swap: s.a = in.below(SimEcuCount); break;
    case SimStepKind::FileUnwritable: s.a = in.below(2); break;
    case SimStepKind::HeldKey: s.a = 1 + in.below(4); break;
    default: break;
    }
    // An action now and then while a tick runs (a search, a download, its banner).
    static constexpr int frameChoices[] = {1, 2, 3, 5, 8, 12, 20, 30, 40, 50, 60, 80};
    if (!isSimFault(s.kind) && s.kind != SimStepKind::Ticks && !runsItsOwnTicks(s.kind))
        s.atFrame = in.below(4) == 0 ? frameChoices[in.below(int(std::size(frameChoices)))] : 0;
    return s;
}

// The whole sequence the bytes stand for, at most `most` steps.
inline QList<SimStep> chooseSimSteps(const QByteArray& bytes, int most = 60)
{
    SimByteSource in(bytes);
    const SimMix mix = chooseSimMix(in);
    QList<SimStep> steps;
    while (!in.empty() && steps.size() < most)
        steps.append(chooseSimStep(in, mix));
    return steps;
}
