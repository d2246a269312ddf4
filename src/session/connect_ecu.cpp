/*
 * Runs one whole connection attempt: it tries serial ports until an ECU answers, identifies that
 * ECU and starts the full download. ConnectEcu clears the connected ECU and tells the views, then
 * prepareSearch picks the starting port, searchUntilDone loops over the ports and commonEnding
 * restores the windows. The position in the search lives in a local PortSearch, while flags,
 * blocks and replies are shared through CoreContext. STOP and exit requests are flags polled
 * between steps. The loop also ends when a reply carries a fault identification or another version
 * of it.
 */
#include "session/connect_ecu.h"

#include "forms/ecu_views_ops.h"

#include "config/firmware_image.h"
#include "link/firmware_id.h"
#include "link/link_client.h"
#include "forms/page_ids.h"
#include "forms/page_refresh.h"
#include "forms/shell_data.h"
#include "session/full_download.h"
#include "session/request_executor.h"
#include "session/session_download_step.h"
#include "startup/dev_lister.h"
#include "base/file_helpers.h"
#include "base/hex.h"
#include "startup/port_list.h"
#include "config/core_context.h"
#include "base/text_file.h"
#include "base/waits.h"
#include "forms/frm_commutatore_ops.h"
#include "forms/frm_misc_ops.h"
#include "forms/frm_vepdashboard_ops.h"
#include "forms/frm_vepportsearch_ops.h"
#include "forms/mdi_frm_ops.h"
#include "forms/forms.h"

#include <QFile>

#include <algorithm>

namespace {

constexpr int MousePointerDefault = 0;
constexpr int MousePointerBusy = 11;

constexpr int PortEntry = 45;
constexpr int UsbPortEntry = 46;
constexpr int SearchingEntry = 48;
constexpr int SearchingAgainEntry = 64;
constexpr int IdentifyingEntry = 49;
constexpr int OtherVersionEntry = 71;
constexpr int OtherVersionHintEntry = 72;

// With a port from the memory file, six counted failures end the preference for it and the search
// goes over to every port.
constexpr int StoredPortTries = 6;
constexpr double IdentificationPauseUs = 500000.0;
constexpr int IdentificationHeadBytes = 5;

QString text(const CoreContext& state, int entry)
{
    return state.language.LanguageDictionary.currentText(entry);
}

bool stopRequested(const CoreContext& state)
{
    return state.session.LinkLost == 1 || state.session.ExitRequested == 1;
}

// Where the search stands, for one run of ConnectEcu.
struct PortSearch {
    // A position in the listed ports, not a port number; it is past the end when the list is
    // empty.
    qsizetype portIndex = 0;
    // True: each failure moves on to the next port. False: the search stays on the stored port and
    // counts retryCount up.
    bool searchAll = true;
    int retryCount = 0;
    // Every port has been tried since an ECU last answered.
    bool wentRound = false;
};

QList<ComPort>& comPorts(CoreContext& state)
{
    return state.startup.values.ComPorts;
}

void listComPorts(CoreContext& state)
{
    SystemSerialDevices devices;
    SerialDeviceSource& source = state.session.SerialDevices ? *state.session.SerialDevices : devices;
    ListComPorts(comPorts(state), state.link.PortTypeSetting, source, state.prompts);
}

// Returns a copy. With no ports listed it is a default ComPort, so the loop still runs and
// countFailure gets to list the ports again.
ComPort currentPort(CoreContext& state, const PortSearch& search)
{
    const QList<ComPort>& ports = comPorts(state);
    if (search.portIndex < 0 || search.portIndex >= ports.size())
        return ComPort {};
    return ports[search.portIndex];
}

void startSearchOver(CoreContext& state, PortSearch& search)
{
    listComPorts(state);
    search.searchAll = true;
    search.retryCount = 0;
    search.portIndex = 0;
}

// Moves the search on after an unanswered port. With three ports and searchAll set, failures at 0,
// 1 and 2 bring the index to 3, which relists and restarts at 0 with wentRound set. An empty list
// relists at each failure. On a stored port the sixth failure starts over without wentRound,
// because the other ports have not been tried yet.
void countFailure(CoreContext& state, PortSearch& search)
{
    if (search.searchAll) {
        ++search.portIndex;
        if (search.portIndex >= comPorts(state).size()) {
            startSearchOver(state, search);
            search.wentRound = true;
        }
    } else {
        ++search.retryCount;
        if (search.retryCount >= StoredPortTries)
            startSearchOver(state, search);
    }
}

QByteArray firmwareIdText(const LinkData& link)
{
    QByteArray list;
    for (qsizetype i = 0; i < link.FirmwareIdList.size(); ++i) {
        if (i > 0)
            list += "//";
        list += link.FirmwareIdList[i];
    }
    return list;
}

// The switch panel and the dashboard strip share the banner's place.
void showSwitchPanel(CoreContext& state, bool visible)
{
    if (visible)
        state.forms.FrmCommutatore->Show();
    else
        state.forms.FrmCommutatore->Hide();
}

void showDashboardStrip(CoreContext& state, bool visible)
{
    if (visible)
        state.forms.FRM_VEPDashBoard->Show();
    else
        state.forms.FRM_VEPDashBoard->Hide();
}

void prepareWindows(CoreContext& state)
{
    state.forms.MDIFrm->SetMousePointer(MousePointerBusy);
    showSwitchPanel(state, false);
    state.forms.FRM_VEPPortSearch->Show();
    state.forms.FRM_VEPPortSearch->SetTmrEnabled(true);
    showDashboardStrip(state, false);
}

// Every outcome ends here.
void commonEnding(CoreContext& state)
{
    state.session.SearchingForEcu = false;
    // matchFaultList can change the generation without loading an image, so the image is loaded
    // here for the generation the run ended with.
    state.firmware.ReferenceFirmwareId = LoadFirmwareImage(state, state.session.HardwareGeneration);
    state.forms.FRM_VEPPortSearch->Hide();
    state.forms.FRM_VEPPortSearch->SetTmrEnabled(false);
    showDashboardStrip(state, true);
    showSwitchPanel(state, true);
    RefreshOpenPage(state, PageRefresh::ConnectionEnded);
    // A pop-up still up holds the pages beneath it until it goes.
    if (!holdsOtherPagesDisabled(state.shell.CurrentPage))
        state.forms.MDIFrm->AbilitaDisabilitaForm(true);
    state.forms.MDIFrm->SetMousePointer(MousePointerDefault);
}

void showPortMessage(CoreContext& state, const ComPort& port, const PortSearch& search)
{
    QString message = text(state, search.wentRound ? SearchingAgainEntry : SearchingEntry);
    if (port.PortKind == 0)
        message += text(state, UsbPortEntry);
    else
        message += text(state, PortEntry) + QString::number(port.PortNumber);
    state.forms.FRM_VEPPortSearch->SetLabMsg(message);
}

// Takes the first listed fault identification equal to the tail. Without a match FaultVersionId
// and the generation stay as they were, so the comparisons in searchUntilDone then use the earlier
// identification.
void matchFaultList(CoreContext& state, const QByteArray& tail)
{
    const LinkData& link = state.link;
    for (qsizetype k = 0; k < link.FaultVersionList.size(); ++k) {
        // A time-out gives an empty tail, which would equal an empty list entry.
        if (!link.FaultVersionList[k].isEmpty() && tail == link.FaultVersionList[k]) {
            state.startup.values.FaultVersionId = link.FaultVersionList[k];
            state.session.HardwareGeneration = link.FaultVersionKinds.value(k);
            return;
        }
    }
}

void faultVersionOutcome(CoreContext& state)
{
    if (EcuBlock* id = sessionBlock(state, EcuBlockIndex::Identification))
        id->LastReply = state.startup.values.FaultVersionId;
    if (EcuBlock* live = sessionBlock(state, EcuBlockIndex::LiveData)) {
        for (int index : {37, 32}) {
            if (hasBlockValue(*live, index))
                live->Values[index] = 0;
        }
    }
}

void otherVersionOutcome(CoreContext& state)
{
    state.prompts.showMessage(state.edition.windowTitle,
                              text(state, OtherVersionEntry) + QStringLiteral("\r\n\r\n")
                                  + text(state, OtherVersionHintEntry),
                              UserPrompts::Icon::None, UserPrompts::Buttons::Ok);
    state.session.ExitRequested = 1;
}

// Needs HardwareGeneration to be set already. Hw5 and P48 have the first two features at any
// number, and the number decides the third; for Hw3 it decides the first two and the third is
// fixed. Another generation leaves all three flags as they were.
void setFirmwareFlags(CoreContext& state, qint32 number)
{
    SessionData& session = state.session;
    const ConfigData& config = state.startup.config;
    if (session.HardwareGeneration == HardwareGenerations::Hw5 || session.HardwareGeneration == HardwareGenerations::P48) {
        session.NewHw3Firmware = true;
        session.InstallerLogSupported = true;
        session.SecondGenHw5Firmware = number >= config.SecondGenHw5Threshold;
    } else if (session.HardwareGeneration == HardwareGenerations::Hw3) {
        session.NewHw3Firmware = number >= config.NewHw3Threshold;
        session.InstallerLogSupported = number >= config.InstallerLogThreshold;
        // A HW3 ECU keeps its adaptive tables, whatever ECU came before it.
        session.SecondGenHw5Firmware = true;
    }
}

enum class Identified { Downloaded, Retry, Stop };

// The ECU answered on this port: profile, pause, block 0, then the download.
Identified identifyAndDownload(CoreContext& state, const ComPort& port)
{
    state.forms.FRM_VEPPortSearch->SetLabMsg(text(state, IdentifyingEntry));
    const int profile = port.PortKind == 2 ? LINK_PROFILE_BLUETOOTH : LINK_PROFILE_CABLE;
    int result = SendLinkCommand(state, profile, QByteArray(1, '\0'), state.link.PipeTimeout);
    WaitMicroseconds(IdentificationPauseUs, state.clock);
    if (stopRequested(state))
        return Identified::Stop;
    QByteArray reply;
    if (result == 0) {
        result = readBlockReply(state, EcuBlockIndex::Identification, reply);
        // Taken from the link state straight after the read, since another command may replace the
        // payload. setFirmwareFlags below depends on the generation found here.
        state.session.HardwareGeneration = findHardwareGeneration(state.link, state.link.server.LinkReplyPayload);
        state.firmware.ReferenceFirmwareId = LoadFirmwareImage(state, state.session.HardwareGeneration);
    }
    if (result == 0) {
        // Cuts the five head bytes and the last byte: a 12-byte reply gives mid(5, 6), bytes 5 to
        // 10. A reply of six bytes or fewer gives empty text, and so firmware number 0.
        const QByteArray identification = reply.mid(IdentificationHeadBytes, reply.size() - IdentificationHeadBytes - 1);
        if (EcuBlock* id = sessionBlock(state, EcuBlockIndex::Identification))
            id->LastReply = identification;
        setFirmwareFlags(state, firmwareNumber(identification));
    }
    if (result != 0) {
        logDownloadRetry(state, QStringLiteral("identification"));
        return Identified::Retry;
    }
    switch (RunFullDownload(state)) {
    case DownloadOutcome::Complete:
        return Identified::Downloaded;
    case DownloadOutcome::Interrupted:
        return Identified::Stop;
    case DownloadOutcome::Failed:
        break;
    }
    return Identified::Retry;
}

void prepareSearch(CoreContext& state, PortSearch& search)
{
    // A STOP left from an earlier run would end this search at its first check. ExitRequested is
    // not cleared here.
    state.session.LinkLost = 0;
    state.session.PortListErrorShown = false;
    qint32 storedPort = 0;
    if (readStoredPort(state.startup.paths.PortComPath, storedPort))
        search.searchAll = false;
    SendLinkCommand(state, LINK_RESET, QByteArray(1, '\0'), state.link.PipeTimeout);
    listComPorts(state);
    QList<ComPort>& ports = comPorts(state);
    // Sorted before the stored port is looked up, because portIndex is a position in the sorted
    // list. Ports 7, 3, 5 become 3, 5, 7, so a stored 5 gives index 1.
    std::stable_sort(ports.begin(), ports.end(),
                     [](const ComPort& a, const ComPort& b) { return a.PortNumber < b.PortNumber; });
    state.forms.FrmMisc->ElencaPorteDisponibili(ports);
    const auto stored = std::find_if(ports.cbegin(), ports.cend(),
                                     [storedPort](const ComPort& p) { return p.PortNumber == storedPort; });
    if (stored == ports.cend()) {
        search.portIndex = 0;
        search.searchAll = true;
    } else {
        search.portIndex = stored - ports.cbegin();
    }
    SendLinkCommand(state, LINK_PROFILE_BLUETOOTH, QByteArray(1, '\0'), state.link.PipeTimeout);
}

void searchUntilDone(CoreContext& state, PortSearch& search)
{
    for (;;) {
        state.forms.FRM_VEPPortSearch->SetTmrEnabled(true);
        const ComPort port = currentPort(state, search);
        showPortMessage(state, port, search);
        SendLinkCommand(state, LINK_SET_FIRMWARE_IDS, firmwareIdText(state.link), state.link.PipeTimeout);
        QByteArray raw;
        const int result = SendLinkCommand(state, LINK_OPEN_PORT, QByteArray(1, char(port.PortNumber & 0xFF)),
                                           state.link.PipeTimeout, raw);
        // A time-out leaves the previous reply's payload in the link state.
        const QByteArray payload = raw.isEmpty() ? QByteArray() : state.link.server.LinkReplyPayload;
        const QByteArray tail = payload.right(6);
        matchFaultList(state, tail);
        const QByteArray& fault = state.startup.values.FaultVersionId;
        // The full match must come before the four-byte one, which it would also satisfy. With
        // ABCDEF as the fault identification, the tail ABCDEF ends as that fault and ABCDXY as
        // another version. The empty check keeps an empty tail from matching an unset
        // identification.
        if (!fault.isEmpty() && tail == fault) {
            faultVersionOutcome(state);
            return;
        }
        if (!fault.isEmpty() && tail.left(4) == fault.left(4)) {
            otherVersionOutcome(state);
            return;
        }
        const bool answered = result == 0 && state.link.server.LinkStatus == 1;
        if (stopRequested(state))
            return;
        if (answered) {
            search.wentRound = false;
            const Identified outcome = identifyAndDownload(state, port);
            // A retry does not go through countFailure, so a port where an ECU has answered is
            // kept however often the download fails.
            if (outcome != Identified::Retry)
                return;
            continue;
        }
        countFailure(state, search);
    }
}

} // namespace

// The two lists are parallel by position, and the loop stops at the end of the shorter one. The
// first identity with both words equal wins.
int findHardwareGeneration(const LinkData& link, const QByteArray& identification)
{
    const QByteArray third = FirmwareNameThirdWord(identification, true);
    const QByteArray fourth = FirmwareNameFourthWord(identification, true);
    for (qsizetype i = 0; i < link.FirmwareKinds.size() && i < link.FirmwareIdList.size(); ++i) {
        const QByteArray& id = link.FirmwareIdList[i];
        if (FirmwareNameThirdWord(id, true) == third && FirmwareNameFourthWord(id, true) == fourth)
            return link.FirmwareKinds[i];
    }
    return HardwareGenerations::Hw3;
}

// The caller's port is written on success alone. A line of 7 with blanks around it gives 7, while
// COM7 is not a number and is refused.
bool readStoredPort(const QString& portComPath, qint32& port)
{
    if (!FileExists(portComPath))
        return false;
    QFile file(portComPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString first = QString::fromLatin1(file.readLine()).trimmed();
    bool ok = false;
    const qint32 value = first.toInt(&ok);
    if (first.isEmpty() || !ok)
        return false;
    port = value;
    return true;
}

qint32 firmwareNumber(const QByteArray& identification)
{
    if (identification.isEmpty())
        return 0;
    if (identification.size() == 1)
        return quint8(identification[0]);
    // The casts keep bytes above 127 from counting as negative: 0x01 0x2C gives 1 * 256 + 44 =
    // 300.
    return quint8(identification[0]) * 256 + quint8(identification[1]);
}

void ConnectEcu(CoreContext& state)
{
    if (state.session.ExitRequested == 1)
        return;
    // A search starts with no ECU: what was made from the lost one's values
    // reaches no ECU, and the edit's failure box says so now.
    state.link.Connected.ecu = {};
    state.session.SearchingForEcu = true;
    // Told after the ECU is cleared, so the views find none connected. The generation counter is
    // kept, and the next complete download raises it.
    state.forms.EcuViews->connectionChanged();
    DropRequestMadeFromOtherValues(state);
    prepareWindows(state);
    PortSearch search;
    prepareSearch(state, search);
    searchUntilDone(state, search);
    commonEnding(state);
}
