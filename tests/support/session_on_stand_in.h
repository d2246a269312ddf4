/*
 * Brings a program state online for a test in one call. connectSession stages the files, points
 * the state's paths at them, loads the dictionary and hooks up two inert forms, and a single
 * direct call of the session tick then has to end Online.
 */
#pragma once

// A program state on the staged stand-in with both default presets and the
// English dictionary, connected through the session tick; its main window
// and port-search banner do nothing.

#include "forms/frm_vepportsearch_ops.h"
#include "forms/mdi_frm_ops.h"
#include "program/program_state.h"
#include "session/session_tick.h"
#include "support/stand_in.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

class SessionOnStandIn : public StandInTest {
protected:
    class QuietMainWindow final : public MDIFrmOps {};
    class QuietPortSearch final : public FRM_VEPPortSearchOps {};

    void connectSession(const QByteArray& settings)
    {
        // A fatal failure inside startStandIn returns only from that function; the wrapper also
        // stops here, before the state is used.
        ASSERT_NO_FATAL_FAILURE(startStandIn({.settings = settings,
                                              .moreFiles = {QStringLiteral("lng/02 CNG_STM14.xmx"),
                                                            QStringLiteral("lng/dmx.diz")}}));
        StartupPaths& p = state->startup.paths;
        // The closing slash matters: names are appended with plain +, so without it dmx.con would
        // become lngdmx.con beside the folder.
        p.LanguageFolder = QDir(standIn.root()).filePath(QStringLiteral("lng/"));
        p.PresetSuffix = QStringLiteral(".xmx");
        p.TempConfigPath = standIn.inBin(QStringLiteral("mx.tmp"));
        state->startup.config.DefaultCngPresetPath = p.LanguageFolder + QStringLiteral("02 CNG_STM14.xmx");
        ClsLingue& language = state->language.LanguageDictionary;
        QFile english(p.LanguageFolder + QStringLiteral("dmx.con"));
        ASSERT_TRUE(english.open(QIODevice::WriteOnly));
        english.write("0\r\n");
        // Closed before the load, so the buffered bytes are on disk.
        english.close();
        language.setPathDizionario(p.LanguageFolder + QStringLiteral("dmx.diz"));
        language.setPathAttualeLingua(english.fileName());
        language.LoadDizionario();
        state->forms.MDIFrm = &mainWindow;
        state->forms.FRM_VEPPortSearch = &banner;
        state->session.ConnectRequested = 1;
        Timer1_Timer(*state);
        ASSERT_EQ(state->session.SessionState, SessionStates::Online);
    }

    // The state keeps pointers to these two, so they must outlive connectSession.
    QuietMainWindow mainWindow;
    QuietPortSearch banner;
};
