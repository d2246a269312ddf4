/*
 * Lays out the settings page from three design tables and turns clicks on it into changes of the
 * shared program state: another language, a stored port with a request to connect, a raised link
 * flag, a loaded replay trace. In the other direction, methods called from outside write the
 * languages, ports and ECU data into the controls. Both directions touch the same option buttons,
 * so LoadingFlag at 1 keeps a language option checked by the program from starting a language
 * change. Construction has a fixed order: the tables make the controls, finishControls wires them,
 * and Form_Load fills in texts and manuals.
 */
#include "ui/settings/frm_misc.h"

#include "lang/font_settings.h"
#include "pages/settings/ecu_information.h"
#include "pages/settings/language_change.h"
#include "pages/settings/manual_list.h"
#include "pages/settings/port_memory.h"
#include "pages/settings/production_data.h"
#include "pages/settings/replay_trace.h"
#include "shell/page_table.h"
#include "base/file_helpers.h"
#include "config/firmware_update.h"
#include "program/program_state.h"
#include "program/start_routine.h"
#include "ui/controls/design_keys.h"
#include "ui/controls/file_dialogs.h"
#include "lang/file_filter_names.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/text_fit.h"
#include "ui/controls/windows_color.h"
#include "ui/menu/shift_state.h"
#include "ui/settings/frm_lotto.h"
#include "ui/startup/form_helpers.h"
#include "forms/frm_firmware_ops.h"
#include "forms/frm_replay_ops.h"
#include "forms/mdi_frm_ops.h"
#include "ui/pictures/svg_picture.h"
#include "ui/controls/plain_text.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QRadioButton>
#include <QShowEvent>

namespace {

// In twips, 15 to a pixel: 12000 by 7005 is 800 by 467 pixels, the two divisors paintEvent scales
// by.
constexpr TwipsSize DesignSize {12000.0, 7005.0};
constexpr double TitleFontPoints = 9.75;
constexpr quint32 ManualListColour = 0xFAD5C7;
constexpr quint32 PdfButtonColour = 0xCAA597;

const QString ReplayFilter = QStringLiteral("View Files  (*.vfl);;Text Files  (*.txt)");

QString systemReplayChooser(QWidget* parent, const QString& folder, const QString& filter)
{
    return AskFileToOpen(parent, folder, filter);
}

// The hourglass while a language change reloads every form.
struct BusyPointer {
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    // Qt keeps override cursors on a stack, so each object removes just the one it pushed, on
    // every way out of the scope. CmdReplay_Click uses it too, while a trace loads.
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
};

}

FrmMisc::FrmMisc(ProgramState& state, QWidget* parent)
    : DesignForm(DesignSize, parent), state_(state), languageLayout_({4755.0, 5835.0}), portLayout_({5940.0, 2535.0}),
      chooseReplayFile_(systemReplayChooser),
      openDocument_([this](const QString& path) { return viewer_.OpenWithDefaultProgram(path); })
{
    connect(&viewer_, &DocumentViewer::noViewer, this, &FrmMisc::sayNoViewer);
    setObjectName(QStringLiteral("FrmMisc"));
    // A click on the bare page or the Tab key can give it the focus, which it needs to receive key
    // releases.
    setFocusPolicy(Qt::StrongFocus);
    setBackground(fromWindowsColor(ShellFormBackColor));
    // Every control has its place once the page is first laid out; the two
    // panels lay out their own controls at their own sizes.
    buildDesign(*this, designLayout(), designTable(), {nullptr, false});
    // FrmLingua and FrmCom are made by the first table, so these two calls cannot come before it.
    buildDesign(*this, languageLayout_, languageTable(), {FrmLingua, false});
    buildDesign(*this, portLayout_, portTable(), {FrmCom, false});
    finishControls();
    Form_Load();
}

namespace {

using F = FrmMisc;
using Row = DesignRow<F>;
using DesignFlags::Bold;
using DesignFlags::Hidden;

const QString ComicSans = QStringLiteral("Comic Sans MS");

Row title(const DesignSlot<F, QLabel>& slot, const TwipsRect& rect)
{
    return label(slot, rect, TitleFontPoints, DesignFlags::Centre).inFace(ComicSans);
}

Row whitePanel(const DesignSlot<F, QWidget>& slot, const TwipsRect& rect) { return panel(slot, rect, Qt::white); }

// An option of its own: the page keeps each group's options exclusive itself.
Row option(const DesignSlot<F, QRadioButton>& slot, const TwipsRect& rect, double points)
{
    // Starts hidden; ElencaSelezionaLingue and ElencaPorteDisponibili show the options they have
    // an entry for.
    return control<QRadioButton>(slot, rect, points).inFace(ComicSans).flagged(Bold | Hidden);
}

// 15 twips narrower and lower than drawn, so the last button and the right
// edges lie inside the frame instead of being cut by it.
Row actionButton(const DesignSlot<F, LvButton>& slot, double top, void (F::*click)())
{
    return button(slot, {3240.0, top, 2700.0, 795.0}, LvButton::Mode::Command, 32, 9.0)
        .inFace(QStringLiteral("Times New Roman"))
        .onClick(click);
}

} // namespace

QList<Row> FrmMisc::designTable()
{
    // FrmLotto's area overlaps FrmCom's: it runs from 9420 to 11925 across, FrmCom from 5640 to
    // 11580. Keep its row last, as Qt stacks a sibling made later on top.
    return {
        title(slot(&F::LblLingua, "LblLingua"), {840.0, 240.0, 3795.0, 435.0}),
        whitePanel(slot(&F::FrmLingua, "FrmLingua"), {360.0, 780.0, 4755.0, 5835.0}),
        title(slot(&F::lblPorta, "lblPorta"), {5820.0, 240.0, 5655.0, 435.0}),
        whitePanel(slot(&F::FrmCom, "FrmCom"), {5640.0, 600.0, 5940.0, 2535.0}),
        title(slot(&F::lblpdf, "lblpdf"), {5640.0, 3540.0, 5115.0, 375.0}),
        control<QListWidget>(slot(&F::LST_PDF, "LST_PDF"), {5700.0, 3960.0, 5055.0, 2700.0}, TitleFontPoints)
            .inFace(QStringLiteral("MS Sans Serif"))
            .flagged(Bold),
        check(slot(&F::OtpSelLng, "OtpSelLng"), {10860.0, 3990.0, 195.0, 480.0}),
        control<QLabel>(slot(&F::ImgSelLng, "ImgSelLng"), {11100.0, 3990.0, 480.0, 480.0}),
        button(slot(&F::BUT_PDF, "BUT_PDF"), {10845.0, 5460.0, 810.0, 780.0}, LvButton::Mode::Command, 48)
            .onClick(&F::BUT_PDF_Click),
        made<F, FrmLotto>(slot(&F::Lotto, "Lotto"), {9420.0, 120.0, 2505.0, 2595.0},
                          [](F& form, QWidget* parent) { return new FrmLotto(form.state_, parent); }),
    };
}

// The flags and the language options, in two columns.
QList<Row> FrmMisc::languageTable()
{
    const std::array<double, 6> flagTops {120, 1050, 1965, 2895, 3810, 4740};
    const std::array<double, 6> optionTops {105, 1035, 1950, 2880, 3795, 4725};
    QList<Row> rows;
    for (int i = 0; i < LanguageCount; ++i) {
        // Indexes run down the left column and then the right: 8 is right column, row 2, with its
        // flag at 2520, 1965. Indexes 5 and 11 have positions slightly off the grid, hence the
        // special cases.
        const bool right = i >= 6;
        const int row = i % 6;
        const double flagTop = i == 11 ? 4695.0 : flagTops[std::size_t(row)];
        const double optionLeft = right ? 3300.0 : (i == 5 ? 780.0 : 870.0);
        const double optionTop = i == 11 ? 4680.0 : optionTops[std::size_t(row)];
        rows << button(slot(&F::BUT_Lang, i, "BUT_Lang"), {right ? 2520.0 : 60.0, flagTop, 690.0, 495.0},
                       LvButton::Mode::Option, 32, TitleFontPoints)
                    .inFace(ComicSans)
                    .flagged(Hidden)
                    .onClick([i](F& form) { form.BUT_Lang_Click(i); })
             << option(slot(&F::OptLng, i, "OptLng"), {optionLeft, optionTop, 1425.0, 525.0}, 9.0)
                    .flagged(Hidden);
    }
    // This slot stores no pointer in the form; its function only gives the new frame the shape of
    // a vertical line.
    const DesignSlot<F, QFrame> separator {[](F&, QFrame* line) { line->setFrameShape(QFrame::VLine); }, {}};
    rows << control<QFrame>(separator, {2415.0, 0.0, 15.0, 5895.0});
    return rows;
}

// The port options and the three actions beside them.
QList<Row> FrmMisc::portTable()
{
    // Two columns of four: index 5 goes to left 1710, top 840. There is room for eight options, as
    // index 8 would fall on the place of index 4.
    const std::array<double, 4> tops {300, 840, 1380, 1920};
    QList<Row> rows;
    for (int i = 0; i < PortOptionCount; ++i) {
        // Clear of the frame's edge, so the option circles show whole.
        rows << option(slot(&F::OptCom, i, "OptCom"), {i < 4 ? 120.0 : 1710.0, tops[std::size_t(i % 4)], 1500.0, 285.0},
                       TitleFontPoints);
    }
    // The buttons are 795 high and 840 apart, which leaves 45 twips between them. The last one
    // ends at 1740 + 795 = 2535, exactly the height of FrmCom.
    rows << actionButton(slot(&F::CmdSearchCom, "CmdSearchCom"), 60.0, &F::CmdSearchCom_Click)
         << actionButton(slot(&F::CmdRun, "CmdRun"), 900.0, &F::CmdRun_Click)
         << actionButton(slot(&F::CmdReplay, "CmdReplay"), 1740.0, &F::CmdReplay_Click);
    return rows;
}

// What the rows cannot say: the groups, the pictures, the panels' and
// pictures' own events, the list's colour.
void FrmMisc::finishControls()
{
    // The page's own layout sizes the two panels but not what is in them; eventFilter applies the
    // panels' layouts when they are resized.
    FrmLingua->installEventFilter(this);
    FrmCom->installEventFilter(this);
    // A button group is exclusive by default: checking one member unchecks the one before. It
    // takes over from the auto-exclusive behaviour of siblings, which is switched off for each
    // button below.
    languageOptions_ = new QButtonGroup(this);
    languageFlags_ = new QButtonGroup(this);
    portGroup_ = new QButtonGroup(this);
    for (int i = 0; i < LanguageCount; ++i) {
        LvButton* flag = BUT_Lang[std::size_t(i)];
        flag->setAutoExclusive(false);
        flag->useButtonFaceBackColor();
        languageFlags_->addButton(flag, i);
        QRadioButton* language = OptLng[std::size_t(i)];
        language->setAutoExclusive(false);
        languageOptions_->addButton(language, i);
        // A change of language toggles two options, the old one off and the new one on. Only the
        // second may count, or the change would run twice.
        connect(language, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                OptLng_Click(i);
        });
    }
    for (int i = 0; i < PortOptionCount; ++i) {
        QRadioButton* port = OptCom[std::size_t(i)];
        port->setAutoExclusive(false);
        // The ports react to the mouse press caught by this filter and not to toggled, so checking
        // one from code stores nothing.
        port->installEventFilter(this);
        portGroup_->addButton(port, i);
        // Holds until ElencaPorteDisponibili writes the real tags, so SettaPortaDiComunicazione
        // can read every tag even before the ports are listed.
        OptComTag[std::size_t(i)] = QStringLiteral("-1");
    }
    const std::pair<LvButton*, const char*> actions[] {
        {CmdSearchCom, "action_search"}, {CmdRun, "action_run"}, {CmdReplay, "action_replay"}};
    for (const auto& [action, picture] : actions) {
        action->setPicture(svgPicture(QLatin1String(picture)));
        action->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    QPalette colours = LST_PDF->palette();
    colours.setColor(QPalette::Base, fromWindowsColor(ManualListColour));
    LST_PDF->setPalette(colours);
    connect(OtpSelLng, &QCheckBox::toggled, this, [this] { OtpSelLng_Click(); });
    ImgSelLng->setScaledContents(true);
    // A QLabel has no click signal, so the press on the picture is caught in eventFilter.
    ImgSelLng->installEventFilter(this);
    BUT_PDF->setBackColor(PdfButtonColour);
    BUT_PDF->setPicture(svgPicture(QStringLiteral("action_manual")));
}

void FrmMisc::Form_Load()
{
    // Runs again on its own when called from outside, while the list below is only replaced when
    // OtpSelLng is toggled.
    CaricaLingua();
    fillManualList(FillManualList(state_.startup.paths.ManualsFolder, QString(), QString()));
}

void FrmMisc::CaricaLingua()
{
    const ClsLingue& dictionary = state_.language.LanguageDictionary;
    const int marker = dictionary.findEntry(QStringLiteral("[FrmMisc]"), 0);
    if (marker >= 0)
        OffsetDizionario = marker;
    // Without the marker, the base lies one past the last entry, so no text of another page is
    // picked up: with a last index of 499, offset 1 asks for entry 501. OffsetDizionario then
    // keeps its former value.
    const int k = marker >= 0 ? marker : dictionary.UboundVoci() + 1;
    const qint16 language = dictionary.IdLingua();
    // Texts are addressed by their distance from the page's marker: with the marker at 1200,
    // offset 7 reads entry 1207. Moving entries in the dictionary therefore changes the captions
    // here.
    const auto text = [&](int offset) { return dictionary.VoceDizionario(language, k + offset); };
    LblLingua->setText(text(1));
    lblPorta->setText(text(2));
    CmdSearchCom->setCaption(text(7));
    CmdRun->setCaption(text(8));
    CmdReplay->setCaption(text(9));
    lblpdf->setText(text(11));
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

void FrmMisc::ElencaSelezionaLingue()
{
    const ClsLingue& dictionary = state_.language.LanguageDictionary;
    // All twelve pairs are hidden first, because the dictionary may now hold fewer languages than
    // at the last call.
    for (int i = 0; i < LanguageCount; ++i) {
        OptLng[std::size_t(i)]->hide();
        BUT_Lang[std::size_t(i)]->hide();
    }
    const qint16 current = dictionary.IdLingua();
    // UboundLingue is the last index, not a count: 4 shows five languages, and 14 is cut to 11,
    // the last button there is. A negative bound shows none.
    const int last = std::min<int>(dictionary.UboundLingue(), LanguageCount - 1);
    for (int i = 0; i <= last; ++i) {
        LvButton* flag = BUT_Lang[std::size_t(i)];
        QRadioButton* option = OptLng[std::size_t(i)];
        const QString icon = GetLanguageIconPath(dictionary, i, state_.startup.paths.LanguageIconFolder);
        // An empty path and a file Qt cannot read both give a null pixmap, and the flag then
        // carries the language's name as its caption.
        const QPixmap picture = icon.isEmpty() ? QPixmap() : QPixmap(icon);
        flag->setPicture(picture);
        flag->setCaption(picture.isNull() ? dictionary.NomeLingua(i) : QString());
        setPlainToolTip(*flag, dictionary.NomeLingua(i));
        setFittedText(option, dictionary.NomeLingua(i));
        option->show();
        flag->show();
        if (i == current) {
            // Checking the option emits toggled, which calls OptLng_Click. With the flag at 1 that
            // returns at once; otherwise listing the languages would start a change to the one
            // already in use.
            LoadingFlag = 1;
            // Goes over all twelve, not just the visible ones, since the option checked before may
            // be among those now hidden.
            for (int j = 0; j < LanguageCount; ++j) {
                OptLng[std::size_t(j)]->setChecked(j == i);
                BUT_Lang[std::size_t(j)]->setValue(j == i);
            }
            ImgSelLng->setPixmap(picture);
            LoadingFlag = 0;
        }
    }
}

void FrmMisc::BUT_Lang_Click(int index)
{
    QRadioButton* option = OptLng[std::size_t(index)];
    // The change itself runs from the option's toggled signal, so a click on the flag of the
    // checked language starts nothing.
    if (!option->isChecked())
        option->setChecked(true);
}

void FrmMisc::OptLng_Click(int index)
{
    if (LoadingFlag == 1)
        return;
    // Unchecking the others emits toggled with false, which is ignored, so this loop does not lead
    // back into a second change.
    for (int j = 0; j < LanguageCount; ++j) {
        if (j != index)
            OptLng[std::size_t(j)]->setChecked(false);
        BUT_Lang[std::size_t(j)]->setValue(j == index);
    }
    BusyPointer busy;
    // The button index is used as the dictionary's language number, the same numbering by which
    // ElencaSelezionaLingue names the buttons.
    RunLanguageChange(state_, qint16(index), LanguageChangeOrigin::SettingsPage);
}

void FrmMisc::ElencaPorteDisponibili(const QList<ComPort>& ports)
{
    // sortComPorts sorts in place, so it gets a copy and the caller's list keeps its order.
    QList<ComPort> sorted = ports;
    sortComPorts(sorted);
    const std::array<PortOption, PortOptionCount> options = portOptions(sorted, state_.link.PortTypeSetting);
    for (int i = 0; i < PortOptionCount; ++i) {
        const PortOption& option = options[std::size_t(i)];
        setFittedText(OptCom[std::size_t(i)], option.caption);
        OptCom[std::size_t(i)]->setVisible(option.visible);
        // Must be written together with the caption: OptCom_MouseDown stores the tag of the
        // pressed index, and an old tag would store a different port from the one shown.
        OptComTag[std::size_t(i)] = option.tag;
    }
}

void FrmMisc::SettaPortaDiComunicazione(qint32 QualeCom)
{
    LoadingFlag = 1;
    std::array<PortOption, PortOptionCount> options;
    // Only the tags are filled in, so the match is made on them; captions and visibility keep
    // their defaults.
    for (int i = 0; i < PortOptionCount; ++i)
        options[std::size_t(i)].tag = OptComTag[std::size_t(i)];
    // With no selection returned, the current marks stay. When one is returned, checking the
    // option here does not write the port file, as that happens only on a mouse press or a search.
    if (const auto selected = portSelection(options, QualeCom)) {
        for (int i = 0; i < PortOptionCount; ++i)
            OptCom[std::size_t(i)]->setChecked((*selected)[std::size_t(i)]);
    }
    LoadingFlag = 0;
}

void FrmMisc::writePortMemory(const QString& tag)
{
    QString error;
    // The file comes first and the connection request only follows a successful write.
    if (WritePortMemory(state_.startup.paths.PortComPath, tag, &error)) {
        state_.session.ConnectRequested = 1;
        return;
    }
    // Without the stored choice the reconnection would search the old port.
    state_.prompts.showMessage(state_.edition.windowTitle, QStringLiteral("PortCom.ini: ") + error,
                               UserPrompts::Icon::Warning, UserPrompts::Buttons::Ok);
}

bool FrmMisc::refusedDuringTheFirmwareUpdate()
{
    // The update alone talks to the ECU until it ends; it reconnects itself.
    if (state_.session.SessionState != SessionStates::FirmwareUpdate)
        return false;
    // The user has been told by the time this returns true, so callers just leave without another
    // message.
    SayFirmwareUpdateUnderWay(state_);
    return true;
}

void FrmMisc::OptCom_MouseDown(int index)
{
    // Asked before any mark moves, so a refused press leaves the old port selected.
    if (refusedDuringTheFirmwareUpdate())
        return;
    // eventFilter swallows the press, so the option never checks itself and it has to be done
    // here.
    for (int i = 0; i < PortOptionCount; ++i)
        OptCom[std::size_t(i)]->setChecked(i == index);
    writePortMemory(OptComTag[std::size_t(index)]);
}

void FrmMisc::CmdSearchCom_Click()
{
    if (refusedDuringTheFirmwareUpdate())
        return;
    // Takes the same way as a port choice but with an empty tag; the option marks are left as they
    // are.
    writePortMemory(QString());
}

void FrmMisc::CmdRun_Click()
{
    // Only raises a flag in the shared session; no form is opened and no file is written here.
    state_.session.LinkLost = 1;
}

void FrmMisc::CmdReplay_Click()
{
    const QString path = chooseReplayFile_(this, state_.startup.paths.DataFolder,
                                           FileFilterInCurrentLanguage(state_.language.LanguageDictionary, ReplayFilter));
    if (path.isEmpty())
        return;
    // Created after the dialog has closed, so the hourglass covers only the loading and not the
    // user's choice of a file.
    BusyPointer busy;
    if (LoadReplayTrace(path, state_.replay, state_.session.LinkLost))
        state_.forms.FrmReplay->Show();
}

void FrmMisc::fillManualList(const QStringList& names)
{
    // The current item goes with the old entries, so BUT_PDF_Click has nothing to open until an
    // entry is current again.
    LST_PDF->clear();
    LST_PDF->addItems(names);
}

void FrmMisc::OtpSelLng_Click()
{
    fillManualList(manualListFor(state_.startup.paths.ManualsFolder, OtpSelLng->isChecked(),
                                 state_.language.LanguageDictionary, state_.edition));
}

void FrmMisc::ImgSelLng_Click()
{
    // The check box's toggled signal refills the list, so the picture and the box take the same
    // way.
    OtpSelLng->setChecked(!OtpSelLng->isChecked());
}

void FrmMisc::BUT_PDF_Click()
{
    const QListWidgetItem* selected = LST_PDF->currentItem();
    // The name is appended directly, so ManualsFolder has to end with a separator. With nothing
    // selected the path is just the folder, which is why the selection is tested as well as the
    // file.
    const QString path = state_.startup.paths.ManualsFolder + (selected ? selected->text() : QString());
    if (!selected || !FileExists(path))
        return;
    // Without a viewer the click would pass without a trace.
    if (!openDocument_(path))
        sayNoViewer(path);
}

// Reached in two ways: from BUT_PDF_Click when the opener returns false, and from the viewer's
// noViewer signal.
void FrmMisc::sayNoViewer(const QString& path)
{
    state_.prompts.showMessage(state_.edition.windowTitle, ManualNotShownText(path), UserPrompts::Icon::None,
                               UserPrompts::Buttons::Ok);
}

void FrmMisc::SetCmdReplayVisible(bool visible)
{
    CmdReplay->setVisible(visible);
}

void FrmMisc::EnableSearchAndManuals()
{
    CmdSearchCom->setEnabled(true);
    LST_PDF->setEnabled(true);
    BUT_PDF->setEnabled(true);
}

void FrmMisc::showConnection()
{
    const QList<EcuBlock>& blocks = state_.link.EcuBlocks;
    // The block list can be shorter than the index, for instance while it is empty; the
    // identification is then passed on as an empty array.
    const QByteArray ecuId =
        blocks.size() > EcuBlockIndex::Identification ? blocks[EcuBlockIndex::Identification].LastReply : QByteArray();
    VisualizzaDatiCentralina(ecuId, state_.firmware.ReferenceFirmwareId);
}

void FrmMisc::followRewrite(const EcuIdentity& before, const ConnectedEcu& now)
{
    EcuValuesView::followRewrite(before, now);
    // The panel keeps its own record of the ECU its values came from. If only the page's record
    // were updated, the panel would go on sending values under the old identity.
    Lotto->followRewrite(before, now);
}

void FrmMisc::VisualizzaDatiCentralina(const QByteArray& ecuId, const QByteArray& imageId)
{
    LoadingFlag = 255;
    // Has to precede showValues below, which hands shownFrom() to the panel as the source of its
    // values.
    drawnFrom(state_.link.Connected);
    const EcuInformation info = buildEcuInformation(state_.link.EcuBlocks, state_.language.LanguageDictionary,
                                                    ecuId, imageId, state_.edition.versionText);
    // The title and text are shown by FrmFirmware; only the production values stay on this page.
    state_.forms.FrmFirmware->SetFrmInfoCaption(info.title);
    state_.forms.FrmFirmware->SetLblInfoCaption(info.text);
    Lotto->showValues(info.productionValues, shownFrom());
    LoadingFlag = 0;
}

void FrmMisc::Form_KeyUp(int keyCode, int shiftState)
{
    // In any other shift state the panel keeps its visibility. The key is not used up here: it
    // still goes to the global handler, and Escape still opens the start menu.
    if (shiftState == 7)
        Lotto->setVisible(toggleHiddenPanel(state_.shell.HiddenPanelToggle, keyCode));
    HandleGlobalKeyUp(keyCode);
    if (keyCode == Qt::Key_Escape)
        state_.forms.MDIFrm->SelezioneScheda(Pages::StartMenu);
}

bool FrmMisc::eventFilter(QObject* watched, QEvent* event)
{
    // A resize is only observed and passes on to the panel, whereas the mouse presses handled
    // below are consumed.
    if (event->type() == QEvent::Resize) {
        if (watched == FrmLingua)
            languageLayout_.apply(FrmLingua->size());
        else if (watched == FrmCom)
            portLayout_.apply(FrmCom->size());
    } else if (event->type() == QEvent::MouseButtonPress) {
        if (watched == ImgSelLng) {
            ImgSelLng_Click();
            return true;
        }
        for (int i = 0; i < PortOptionCount; ++i) {
            if (watched == OptCom[std::size_t(i)]) {
                OptCom_MouseDown(i);
                // Swallowing the press keeps the radio button from checking itself, which matters
                // when OptCom_MouseDown refuses the change. Any mouse button counts.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A spontaneous show comes from the window system, for example when the window is restored, and
// must not move the focus.
void FrmMisc::showEvent(QShowEvent* event)
{
    DesignForm::showEvent(event);
    // The page's keys work at once, not only after a click into it: the bar
    // button that opened it keeps the focus otherwise.
    if (!event->spontaneous() && !isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
}

void FrmMisc::keyReleaseEvent(QKeyEvent* event)
{
    // A held key acts once, at its real release, and releasing a modifier alone does nothing. The
    // modifiers are those still down at that moment, so they must be let go after the other key.
    if (!event->isAutoRepeat() && !isModifierKey(event->key()))
        Form_KeyUp(event->key(), shiftStateOf(event->modifiers()));
    QWidget::keyReleaseEvent(event);
}

void FrmMisc::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Scales the design to the current size: at 1200 pixels wide w is 1.5, and the first area's
    // left edge of 180 twips moves to 270.
    const double w = double(width()) / 800.0;
    const double h = double(height()) / 467.0;
    p.setBrush(Qt::white);
    p.setPen(QPen(fromWindowsColor(ShellFormBorderColor), 2));
    // The three areas enclose the language panel, the port panel and the manual list. Qt paints a
    // parent before its children, so the controls appear on top of them.
    for (const TwipsRect& area : {TwipsRect {180, 180, 5115, 6675}, TwipsRect {5460, 180, 6375, 3075},
                                  TwipsRect {5460, 3360, 6375, 3495}})
        p.drawRoundedRect(twipsToPixelRect(scaledRect(area, w, h)), 10, 10);
    // With the white brush still set, the outer rectangle would fill the whole page and cover the
    // areas just drawn.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(fromWindowsColor(ShellFormBorderColor), 3));
    // The pen is centred on the line, so the inset leaves room for its three pixels within the
    // widget.
    p.drawRect(rect().adjusted(1, 1, -2, -2));
}
