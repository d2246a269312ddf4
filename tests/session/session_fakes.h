/*
 * Fakes for driving the session tick without windows or real work behind it. One plays the
 * port-search banner and the other the program hooks; both record their calls, and their callbacks
 * let a test change the state in the middle of a tick.
 */
#pragma once

#include "forms/frm_vepportsearch_ops.h"
#include "program/program_hooks.h"
#include "program/program_state.h"
#include "support/recording_window.h"

#include <QList>
#include <QStringList>

#include <functional>

// The port-search banner; a test can press STOP from inside the search.
class ScriptedPortSearch final : public FRM_VEPPortSearchOps {
public:
    void Show() override { ++shows; }
    void Hide() override { ++hides; }
    void SetLabMsg(const QString& text) override
    {
        // The text is stored before the callback runs, so the number passed on counts from 1 and
        // includes this message.
        messages.append(text);
        if (onMessage)
            onMessage(messages.size());
    }
    bool PrgVisible() override { return visible; }
    void SetPrgVisible(bool v) override
    {
        visible = v;
        ++toggles;
    }

    int shows = 0;
    int hides = 0;
    int toggles = 0;
    bool visible = true;
    QStringList messages;
    std::function<void(int)> onMessage;
};

// Hooks that record what the tick handed to the other areas.
class RecordingHooks final : public ProgramHooks {
public:
    void ExecuteRequest(CoreContext& state) override
    {
        executed.append(state.link.PendingRequest);
        statesDuringRequest.append(state.session.SessionState);
        // Clears the request after noting it, so the next tick does not find it still pending;
        // ApplyOfflineRequest below leaves it for the tick to clear.
        state.link.PendingRequest = 0;
    }
    void ApplyOfflineRequest(CoreContext& state, qint32 request) override
    {
        offline.append(request);
        if (onOffline)
            onOffline(state, request);
    }
    void RunAutoCalibration(CoreContext& state) override
    {
        ++calibrations;
        state.session.SessionState = SessionStates::Online;
    }
    bool PrepareFirmwareUpdate(CoreContext&) override
    {
        ++prepares;
        return firmwareMayStart;
    }

    QList<qint32> executed;
    QList<qint32> statesDuringRequest;
    QList<qint32> offline;
    std::function<void(CoreContext&, qint32)> onOffline;
    int calibrations = 0;
    int prepares = 0;
    bool firmwareMayStart = false;
};
