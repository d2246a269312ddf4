#pragma once

#include "base/clock.h"
#include "base/user_prompts.h"
#include "editions/edition.h"
#include "lang/language_data.h"
#include "link/ecu_tables_data.h"
#include "link/installer_log_data.h"
#include "link/link_data.h"
#include "link/map_data.h"
#include "link/request_data.h"
#include "link/session_data.h"
#include "startup/startup_data.h"
#include "forms/forms.h"

class LiveSampleRecorder;

// The part of the program's state the link layer works on: the ECU's blocks,
// map and tables, the connection's and the mailbox's state, the start-up
// settings and the dictionary. The program's state is one of these, so its
// callers hand it on as it is; link code never sees the pages or the forms.
struct LinkContext {
    LinkContext(const Edition& edition, Clock& clock, UserPrompts& prompts)
        : edition(edition), clock(clock), prompts(prompts)
    {
    }
    LinkContext(const LinkContext&) = delete;
    LinkContext& operator=(const LinkContext&) = delete;

    const Edition& edition;
    Clock& clock;
    UserPrompts& prompts;

    StartupData startup;
    LanguageData language;
    LinkData link;
    MapData map;
    EcuTablesData tables;
    InstallerLogData installerLog;
    SessionData session;
    RequestData requests;

    // Where decoded live samples go besides the blocks; none until the
    // program's state sets its logger's recorder.
    LiveSampleRecorder* liveSamples = nullptr;
};
