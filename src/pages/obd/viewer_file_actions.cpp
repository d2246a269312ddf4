/*
 * Turns button marks into posted requests, one per timer tick, with a modal file dialog in between
 * where a file is needed. Request 104 occupies the mailbox while the dialog is open, and
 * afterwards the choice is either stored at once or held with its path and ECU values. A held
 * action goes out before any new mark is looked at. The path is written to the shared state only
 * as part of posting, so it belongs to the request that uses it.
 */
#include "pages/obd/viewer_file_actions.h"

#include "lang/file_filter_names.h"
#include "session/request_codes.h"
#include "link/session_data.h"
#include "base/file_helpers.h"
#include "config/core_context.h"
#include "link/request_services.h"
#include "link/request_gate.h"
#include "forms/frm_update_ops.h"
#include "forms/mdi_frm_ops.h"
#include "forms/forms.h"

#include <utility>

namespace {

constexpr int OfflineMarkEntry = 47;

bool mailboxIsOurs(const CoreContext& state)
{
    // Free, or occupied only by the tick's own 104. Any other code belongs to another requester,
    // whose file path must not be overwritten.
    return state.link.PendingRequest == 0 || state.link.PendingRequest == REQ_NONE_104;
}

void showSaveCaption(CoreContext& state)
{
    QString caption = state.edition.windowTitle + state.edition.versionText;
    if (state.session.SessionState == SessionStates::Offline)
        caption += QStringLiteral(" - [") + state.language.LanguageDictionary.currentText(OfflineMarkEntry)
                   + QStringLiteral("] ");
    state.forms.MDIFrm->SetCaption(caption + state.session.CaptionSuffix);
}

} // namespace

void ViewerFileActions::clear()
{
    // The held code must go too, or the next tick would post an action from before the load.
    open_.reset();
    reset_.reset();
    save_.reset();
    heldCode_ = 0;
    heldPath_.clear();
}

QString ViewerFileActions::fileFilter(const QString& ext)
{
    return QStringLiteral("Map Files (*.tun;*.") + ext + QStringLiteral(")|*.tun;*.") + ext;
}

QString ViewerFileActions::dialogNameFilter(const QString& filter)
{
    // For example "Map Files (*.tun;*.abc)|*.tun;*.abc" becomes "Map Files (*.tun *.abc)".
    return filter.section(QLatin1Char('|'), 0, 0).replace(QLatin1Char(';'), QLatin1Char(' '));
}

void ViewerFileActions::store(CoreContext& state, int code, const QString& path, const ConnectedEcu& madeFrom)
{
    // The 104 hold has to go first, since it would otherwise occupy the mailbox that the real
    // request needs.
    withdrawRequest(state.link, REQ_NONE_104);
    const bool posted = stageAndPost(
        state.link, *state.forms.FrmUpdate, code, true,
        [&] {
            if (code == REQ_SEND_RESULT_TABLE)
                state.session.ConfigFileToLoad = path;
            else if (code == REQ_SAVE_CONFIG_FILE)
                state.requests.ConfigFileToSave = path;
        },
        madeFrom);
    // The caption and the offline write belong to saving alone, and only to a save that was
    // posted.
    if (!posted || code != REQ_SAVE_CONFIG_FILE)
        return;
    showSaveCaption(state);
    // Offline nothing reads the ECU: the file is written now from memory, and
    // the offline session discards the request.
    if (state.session.SessionState == SessionStates::Offline)
        state.requests.Services->SaveMemoryToConfigurationFile(state, path);
}

bool ViewerFileActions::storeWhenFree(CoreContext& state, int code, const QString& path, const ConnectedEcu& madeFrom)
{
    // Checked after the dialog has closed, because other code may have posted while it was open.
    if (!mailboxIsOurs(state)) {
        heldCode_ = code;
        heldPath_ = path;
        heldFrom_ = madeFrom;
        return false;
    }
    heldCode_ = 0;
    heldPath_.clear();
    store(state, code, path, madeFrom);
    return true;
}

void ViewerFileActions::tick(CoreContext& state, ViewerFileDialogs& dialogs)
{
    if (state.link.PendingRequest != 0)
        return;
    if (heldCode_ != 0) {
        // A copy is needed: storeWhenFree takes the path by reference and clears heldPath_ before
        // it passes the path on.
        const QString path = heldPath_;
        storeWhenFree(state, heldCode_, path, heldFrom_);
        return;
    }
    // Holds the mailbox while a dialog is open; it comes from no view.
    stageAndPost(state.link, *state.forms.FrmUpdate, REQ_NONE_104, false, {}, state.link.Connected);
    const QString folder = state.startup.paths.DataFolder;
    const QString filter =
        FileFilterInCurrentLanguage(state.language.LanguageDictionary, fileFilter(state.edition.savedConfigExtension));
    // The mark is taken before the dialog opens, so cancelling uses it up. The else-if chain
    // leaves later marks alone: with open and save both set, save waits for another tick.
    if (const std::optional<ConnectedEcu> madeFrom = std::exchange(open_, std::nullopt)) {
        const QString chosen = dialogs.chooseFileToOpen(folder, filter);
        if (!chosen.isEmpty() && FileExists(chosen))
            storeWhenFree(state, REQ_SEND_RESULT_TABLE, chosen, *madeFrom);
        else if (mailboxIsOurs(state))
            state.session.ConfigFileToLoad.clear();
    } else if (const std::optional<ConnectedEcu> madeFrom = std::exchange(reset_, std::nullopt)) {
        // No dialog ran since the 104 was placed, so this branch stores without checking the
        // mailbox again.
        store(state, REQ_RESET_OBD_TABLES, QString(), *madeFrom);
    } else if (const std::optional<ConnectedEcu> madeFrom = std::exchange(save_, std::nullopt)) {
        const QString chosen = dialogs.chooseFileToSave(folder, filter, state.edition.savedConfigExtension);
        if (!chosen.isEmpty())
            storeWhenFree(state, REQ_SAVE_CONFIG_FILE, chosen, *madeFrom);
        else if (mailboxIsOurs(state))
            state.requests.ConfigFileToSave.clear();
    }
    // Ends the hold when nothing was stored, as after a cancelled dialog.
    withdrawRequest(state.link, REQ_NONE_104);
}
