/*
 * Saves the configuration to a file, loads one back, or loads a preset as a reset. A mode button
 * goes through AggiornaStatoPulsanti, which decides the visible frames, and ArchiveMode then tells
 * the shared OK and search buttons whether to save or to open. postSave and postLoad stage the
 * path and caption and post a request to the link; offline, a save writes the file directly.
 * Filling the lists fires their own signals, so ListFillGuard and refillingSensors_ silence the
 * handlers meanwhile. The dictionary sections must be looked up before any text is read.
 */
#include "ui/config/frm_veploadsave.h"

#include "config/config_file.h"
#include "config/config_save.h"
#include "config/load_checks.h"
#include "link/request_gate.h"
#include "pages/settings/production_data.h"
#include "shell/page_table.h"
#include "base/line_reader.h"
#include "program/program_state.h"
#include "program/start_routine.h"
#include "ui/controls/design_keys.h"
#include "ui/controls/lazy_drop_down_combo.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/file_dialogs.h"
#include "lang/file_filter_names.h"
#include "ui/controls/text_fit.h"
#include "ui/menu/shift_state.h"
#include "ui/startup/form_helpers.h"
#include "forms/frm_vepcommutazione_ops.h"
#include "forms/mdi_frm_ops.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

namespace {

constexpr TwipsSize DesignSize {12000, 7005};
constexpr TwipsRect VehicleRect {2640, 600, 4200, 5880};
constexpr TwipsRect ArchiveRect {7200, 600, 4320, 5880};
// Covers the vehicle and archive frames together: both it and the archive frame end at 11520 (2640
// + 8880 and 7200 + 4320).
constexpr TwipsRect ResetRect {2640, 600, 8880, 5880};
constexpr TwipsRect WorkBoxRect {2400, 300, 9360, 6420};
// Halfway between the vehicle frame's right edge, 2640 + 4200 = 6840, and the archive frame's left
// edge, 7200.
constexpr int LineX = 7020;
constexpr double FontPoints = 9.0;
constexpr TwipsRect ModeButton {720, 0, 1080, 1080};
constexpr TwipsRect ModeCaption {240, 1140, 2040, 600};
constexpr double SaveTop = 600, OpenTop = 2640, ResetTop = 4680;
constexpr TwipsRect NameBox {1680, 0, 2280, 315};
constexpr TwipsRect FrameButton {0, 5160, 1560, 480};
constexpr const char* MiscSection = "[FrmMisc]";
// The page's own section (LoadSavePageMarker), as the caption rows name it.
constexpr const char* SaveOpenSection = "[FrmSalvaAprifile]";
constexpr const char* ConfigSection = "[Frm_Config]";
// An entry number in the whole dictionary, unlike the offsets below, which count from a section
// marker.
constexpr int OfflineMarkEntry = 47;
constexpr qint32 SaveRequest = 8;
constexpr qint32 LoadRequest = 18;

// Offsets after "[FrmSalvaAprifile]".
constexpr int NoMakerOffset = 1;
constexpr int OverwriteOffset = 3;
constexpr int BusyOffset = 21;
constexpr int NotPlainOffset = 22;

const QColor PageGrey(0xDD, 0xDD, 0xDD);
const QColor BorderGrey(0x99, 0x99, 0x99);
const QColor ReadOnlyBack(0xC7, 0xD5, 0xFA);
const QColor EditableBack(0x97, 0xA5, 0xCA);

// "van.cfg" becomes " - [van.cfg] ", ready to be appended to the window caption.
QString captionSuffixFor(const QString& name) { return QStringLiteral(" - [") + name + QStringLiteral("] "); }

// The page's dialog filter in Qt's form: each description names its patterns.
QString qtFilter(const QString& pairs)
{
    // Descriptions and patterns alternate, so the even parts are kept: "A (*.a)|*.a|B (*.b)|*.b"
    // becomes "A (*.a);;B (*.b)".
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList descriptions;
    for (qsizetype k = 0; k < parts.size(); k += 2)
        descriptions.append(parts[k]);
    return descriptions.join(QStringLiteral(";;"));
}

QString defaultChooser(FRM_VEPLoadSave::Dialog dialog, QWidget* parent, const QString& folder, const QString& filter)
{
    if (dialog == FRM_VEPLoadSave::Dialog::OpenConfig)
        return AskFileToOpen(parent, folder, qtFilter(filter));
    // The search's save and the export replace an earlier file without a
    // question.
    return AskFileToSave(parent, folder, qtFilter(filter), ReplaceQuestion::NotAsked);
}

// The name filter judges typed characters; the focus keys and Delete carry
// a control character as their text but type nothing.
bool typesRefusedNameCharacter(const QKeyEvent& key)
{
    // Keys without text, such as the arrows, are let through so that they still move the cursor.
    if (key.text().isEmpty())
        return false;
    switch (key.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return false;
    default:
        return !IsNameKeyAllowed(key.text().at(0).unicode());
    }
}

} // namespace

// Each frame gets a layout of its own, sized like its rectangle, so positions in the frame tables
// count from the frame's corner and not from the page's.
FRM_VEPLoadSave::FRM_VEPLoadSave(ProgramState& state, QWidget* parent)
    : DesignForm(DesignSize, parent), state_(state), vehicleLayout_({VehicleRect.width, VehicleRect.height}),
      archiveLayout_({ArchiveRect.width, ArchiveRect.height}), resetLayout_({ResetRect.width, ResetRect.height}),
      chooseFile_(defaultChooser)
{
    setObjectName(QStringLiteral("FRM_VEPLoadSave"));
    buildControls();
    finishControls();
    slot_.hold(state_.forms.FRM_VEPLoadSave, this);
    // findChildren sees the controls that exist now, so the key filter goes on after all tables
    // are built and the maker lists have their line edits.
    watchKeys();
    Form_Load();
}

namespace {

using F = FRM_VEPLoadSave;
using Row = DesignRow<F>;

// Moves the rectangle and keeps its size: at(ModeButton, 0, 2640) is {720, 2640, 1080, 1080}.
TwipsRect at(TwipsRect rect, double left, double top)
{
    rect.left += left;
    rect.top += top;
    return rect;
}

Row plainLabel(const DesignSlot<F, QLabel>& slot, const TwipsRect& rect) { return label(slot, rect, FontPoints); }

Row modeButton(const DesignSlot<F, LvButton>& slot, double top, void (F::*click)())
{
    return button(slot, at(ModeButton, 0, top), LvButton::Mode::Command, 48).onClick(click);
}

Row modeCaption(const DesignSlot<F, QLabel>& slot, double top, int offset)
{
    // The caption starts 60 twips under its button. For the top at 600, the button ends at 1680
    // and the caption starts at 1740.
    return plainLabel(slot, at(ModeCaption, 0, top))
        .flagged(DesignFlags::Wrap)
        .aligned(Qt::AlignHCenter | Qt::AlignTop)
        .captionFrom({MiscSection, offset});
}

// A frame's title sits just above it, on the page.
Row frameTitle(const DesignSlot<F, QLabel>& slot, const TwipsRect& frame, int offset)
{
    // For a frame whose top is 600 the title takes 300 to 600 and so ends where the frame begins.
    return plainLabel(slot, {frame.left, frame.top - 300, frame.width, 300}).captionFrom({SaveOpenSection, offset});
}

Row nameCaption(const DesignSlot<F, QLabel>& slot, double top, int offset)
{
    return plainLabel(slot, {120, top, 1500, 300}).captionFrom({SaveOpenSection, offset});
}

Row nameBox(const DesignSlot<F, QLineEdit>& slot, double top) { return edit(slot, at(NameBox, 0, top), FontPoints); }

Row nameList(const DesignSlot<F, QComboBox>& slot, const TwipsRect& rect)
{
    return control<LazyDropDownCombo>(slot, rect, FontPoints);
}

Row frameButton(const DesignSlot<F, LvButton>& slot, const TwipsRect& rect, void (F::*click)())
{
    return button(slot, rect, LvButton::Mode::Command, 0, FontPoints).onClick(click);
}

} // namespace

// The page's controls and each frame's; the ones that take the focus come in
// the order they always did (the tab order): the modes, the frames' controls,
// the export button.
void FRM_VEPLoadSave::buildControls()
{
    // Every control has its place once the page, or its frame, is first laid out.
    captions_ = buildDesign(*this, designLayout(), pageTable(), {nullptr, false});
    // The frames are created by pageTable, so their pointers are valid as parents from here on.
    // Adding every part to captions_ lets one load() in CaricaLingua renew the captions of the
    // page and its frames.
    captions_.add(buildDesign(*this, vehicleLayout_, vehicleTable(), {FrmConfigVeicolo, false}));
    captions_.add(buildDesign(*this, archiveLayout_, archiveTable(), {FrmArchivio, false}));
    captions_.add(buildDesign(*this, resetLayout_, resetTable(), {FrmReset, false}));
    captions_.add(buildDesign(*this, designLayout(), exportTable(), {nullptr, false}));
}

QList<Row> FRM_VEPLoadSave::pageTable()
{
    using DesignFlags::Hidden;
    // A plain mode button and its _ON partner share one place; AggiornaStatoPulsanti shows exactly
    // one of the two.
    return {
        modeButton(slot(&F::CmdSave, "CmdSave"), SaveTop, &F::CmdSave_Click),
        modeButton(slot(&F::CmdSave_ON, "CmdSave_ON"), SaveTop, &F::CmdSave_ON_Click).flagged(Hidden),
        modeCaption(slot(&F::LblCmdSave, "LblCmdSave"), SaveTop, 4),
        modeButton(slot(&F::CmdApriTutto, "CmdApriTutto"), OpenTop, &F::CmdApriTutto_Click),
        modeButton(slot(&F::CmdApriTutto_ON, "CmdApriTutto_ON"), OpenTop, &F::CmdApriTutto_ON_Click).flagged(Hidden),
        modeCaption(slot(&F::lblCmdApriTutto, "lblCmdApriTutto"), OpenTop, 5),
        modeButton(slot(&F::CmdRipristinaTutto, "CmdRipristinaTutto"), ResetTop, &F::CmdRipristinaTutto_Click),
        modeButton(slot(&F::CmdRipristinaTutto_ON, "CmdRipristinaTutto_ON"), ResetTop,
                   &F::CmdRipristinaTutto_ON_Click)
            .flagged(Hidden),
        modeCaption(slot(&F::lblCmdRipristinaTutto, "lblCmdRipristinaTutto"), ResetTop, 6),
        control<QFrame>(slot(&F::FrmConfigVeicolo, "FrmConfigVeicolo"), VehicleRect),
        frameTitle(slot(&F::LFrmConfigVeicolo, "LFrmConfigVeicolo"), VehicleRect, 6),
        control<QFrame>(slot(&F::FrmArchivio, "FrmArchivio"), ArchiveRect),
        frameTitle(slot(&F::lFrmArchivio, "lFrmArchivio"), ArchiveRect, 15),
        control<QFrame>(slot(&F::FrmReset, "FrmReset"), ResetRect),
    };
}

// The vehicle's name and note, in the vehicle frame.
QList<Row> FRM_VEPLoadSave::vehicleTable()
{
    // CmbCostruttori and TxtCostrut lie on the same spot: PrepareArchiveMode shows the list when
    // saving and the text box when opening.
    return {
        nameCaption(slot(&F::LblCostruttore, "LblCostruttore"), 120, 7),
        nameList(slot(&F::CmbCostruttori, "CmbCostruttori"), at(NameBox, 0, 120)),
        nameBox(slot(&F::TxtCostrut, "TxtCostrut"), 120),
        nameCaption(slot(&F::LblModello, "LblModello"), 600, 8),
        nameBox(slot(&F::TxtModello, "TxtModello"), 600),
        nameCaption(slot(&F::LblCil, "LblCil"), 1080, 10),
        nameBox(slot(&F::TxtCil, "TxtCil"), 1080),
        nameCaption(slot(&F::LblId, "LblId"), 1560, 12),
        nameBox(slot(&F::TxtId, "TxtId"), 1560),
        nameCaption(slot(&F::LblNote, "LblNote"), 2040, 13),
        control<QPlainTextEdit>(slot(&F::TXTNote, "TXTNote"), {120, 2400, 3840, 2280}, FontPoints),
        plainLabel(slot(&F::LblStar, 0, "LblStar"), {3990, 120, 180, 300}).showing(QStringLiteral("*")),
        plainLabel(slot(&F::LblStar, 1, "LblStar"), {3990, 600, 180, 300}).showing(QStringLiteral("*")),
        plainLabel(slot(&F::LblStar, 2, "LblStar"), {120, 4740, 3840, 300}).captionFrom({SaveOpenSection, 14}),
        frameButton(slot(&F::CmdOk, "CmdOk"), at(FrameButton, 2400, 0), &F::CmdOk_Click),
    };
}

// The saved files of a maker, in the archive frame.
QList<Row> FRM_VEPLoadSave::archiveTable()
{
    // CmdCerca has no caption here, as its wording depends on the mode and comes from
    // PrepareArchiveMode.
    return {
        nameCaption(slot(&F::LblCostruttore2, "LblCostruttore2"), 120, 7),
        nameList(slot(&F::CmbCostr2, "CmbCostr2"), {1680, 120, 2520, 315}),
        control<QListWidget>(slot(&F::LstFile, "LstFile"), {120, 600, 4080, 4440}, FontPoints),
        frameButton(slot(&F::CmdCerca, "CmdCerca"), at(FrameButton, 120, 0), &F::CmdCerca_Click),
        frameButton(slot(&F::CmdCancelFile, "CmdCancelFile"), at(FrameButton, 2640, 0), &F::CmdCancelFile_Click)
            .captionFrom({SaveOpenSection, 20}),
    };
}

// The presets and the pressure sensor they are for, in the reset frame.
QList<Row> FRM_VEPLoadSave::resetTable()
{
    return {
        plainLabel(slot(&F::LblQuestion, "LblQuestion"), {240, 240, 8400, 360}),
        nameList(slot(&F::CmbAlim, "CmbAlim"), {240, 780, 5400, 315}),
        plainLabel(slot(&F::lblSensPress, "lblSensPress"), {5880, 480, 2760, 300}).captionFrom({ConfigSection, 32}),
        nameList(slot(&F::cmbSensPress, "cmbSensPress"), {5880, 780, 2760, 315}),
        edit(slot(&F::TuTNote2, "TuTNote2"), {240, 1380, 8400, 315}, FontPoints),
        frameButton(slot(&F::CmdReset, "CmdReset"), {6840, 5160, 1800, 480}, &F::CmdReset_Click)
            .captionFrom({MiscSection, 12}),
    };
}

// The dump of every block, behind a key combination.
QList<Row> FRM_VEPLoadSave::exportTable()
{
    return {
        control<QPushButton>(slot(&F::CmdExport, "CmdExport"), {10080, 6540, 1680, 360}, FontPoints)
            .flagged(DesignFlags::Hidden)
            .onClick(&F::CmdExport_Click),
    };
}

// What the rows cannot say: the mode buttons' pictures and colours, the
// lists' typing, the frames' signals.
void FRM_VEPLoadSave::finishControls()
{
    const struct {
        LvButton* plain;
        LvButton* on;
        QStyle::StandardPixmap picture;
    } modes[] = {
        {CmdSave, CmdSave_ON, QStyle::SP_DialogSaveButton},
        {CmdApriTutto, CmdApriTutto_ON, QStyle::SP_DialogOpenButton},
        {CmdRipristinaTutto, CmdRipristinaTutto_ON, QStyle::SP_BrowserReload},
    };
    for (const auto& m : modes) {
        const QPixmap picture = style()->standardIcon(m.picture).pixmap(48, 48);
        m.plain->setPicture(picture);
        m.plain->useButtonFaceBackColor();
        m.on->setPicture(picture);
        m.on->setBackColor(0x80FFFF);
    }
    for (QComboBox* names : {CmbCostruttori, CmbCostr2}) {
        names->setEditable(true);
        // Text typed in these lists works as a filter for the files; without NoInsert, Enter would
        // add it as a new entry.
        names->setInsertPolicy(QComboBox::NoInsert);
        connect(names, &QComboBox::currentTextChanged, this, &FRM_VEPLoadSave::FillFileList);
    }
    // The fields follow the chosen entry however it was chosen, arrow keys
    // included; a click on the entry already chosen shows it again.
    connect(LstFile, &QListWidget::itemClicked, this, &FRM_VEPLoadSave::LstFile_Click);
    connect(LstFile, &QListWidget::itemSelectionChanged, this, [this] {
        // The selection also changes when the file list is cleared. Skipping the empty choice
        // keeps that from wiping the name fields while the user is typing.
        if (!chosenFileName().isEmpty())
            LstFile_Click();
    });
    TuTNote2->setReadOnly(true);
    connect(CmbAlim, &QComboBox::currentIndexChanged, this, &FRM_VEPLoadSave::CmbAlim_Click);
    // A chosen sensor rebuilds the preset list. During a refill the index changes with the
    // clearing and the first added entry, which would rebuild it for half-filled contents.
    connect(cmbSensPress, &QComboBox::currentIndexChanged, this, [this] {
        if (!refillingSensors_)
            VisualizzaReset();
    });
    CmdExport->setText(QStringLiteral("Export config"));
    CmdExport->setStyleSheet(QStringLiteral("background-color: red;"));
}

void FRM_VEPLoadSave::watchKeys()
{
    // The page sees every key release before its controls, and the name
    // fields take only the name characters.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    // The loop has reached the frames too; Qt keeps a filter once per object, so their events
    // still arrive once. The frames need it for the Resize branch of eventFilter.
    FrmConfigVeicolo->installEventFilter(this);
    FrmArchivio->installEventFilter(this);
    FrmReset->installEventFilter(this);
}

// The order matters: the sensor types and the language text both feed RiempiCmbSwtchReset. That
// call ends in VisualizzaReset, which makes the reset frame visible, so the three modes are
// switched off last.
void FRM_VEPLoadSave::Form_Load()
{
    setBackground(PageGrey);
    FillPressureSensorTypes(state_);
    CaricaLingua();
    RiempiCmbSwtchReset();
    AggiornaStatoPulsanti(2);
    AggiornaStatoPulsanti(0);
    AggiornaStatoPulsanti(4);
}

int FRM_VEPLoadSave::marker(const QString& markerText, int language) const
{
    return state_.language.LanguageDictionary.findEntry(markerText, language);
}

QString FRM_VEPLoadSave::text(int markerIndex, int offset) const
{
    // findEntry gives a negative index for a missing section; the result is then empty instead of
    // an entry from some other section. Otherwise a marker at 300 with offset 5 reads entry 305.
    if (markerIndex < 0)
        return QString();
    return state_.language.LanguageDictionary.currentText(markerIndex + offset);
}

void FRM_VEPLoadSave::CaricaLingua()
{
    // The section positions are renewed before the text() call below, which counts from
    // configMarker_.
    frmMiscMarker_ = marker(QLatin1String(MiscSection));
    saveOpenMarker_ = marker(QLatin1String(SaveOpenSection));
    configMarker_ = marker(QLatin1String(ConfigSection));
    captions_.load(state_.language.LanguageDictionary);
    // The tag carries the wording of the sensor list's first entry over to RiempiCmbSwtchReset.
    lblSensPress->setProperty("tag", text(configMarker_, 82));
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

// Callers pass 1 and 0 to switch saving on and off, 3 and 2 for opening, 5 and 4 for the reset. In
// buttons_, a true field means that the plain button shows and the mode is off, so the conditions
// below read inverted.
void FRM_VEPLoadSave::AggiornaStatoPulsanti(qint32 PUL)
{
    buttons_ = ApplyArchiveMode(buttons_, PUL);
    CmdSave->setVisible(buttons_.save);
    CmdApriTutto->setVisible(buttons_.open);
    CmdRipristinaTutto->setVisible(buttons_.reset);
    CmdSave_ON->setVisible(!buttons_.save);
    CmdApriTutto_ON->setVisible(!buttons_.open);
    CmdRipristinaTutto_ON->setVisible(!buttons_.reset);
    const bool archive = !buttons_.save || !buttons_.open;
    for (QWidget* w : {static_cast<QWidget*>(FrmConfigVeicolo), static_cast<QWidget*>(FrmArchivio),
                       static_cast<QWidget*>(LFrmConfigVeicolo), static_cast<QWidget*>(lFrmArchivio)})
        w->setVisible(archive);
    FrmReset->setVisible(!buttons_.reset);
    // paintEvent draws the work box and the dividing line from buttons_, so a new mode needs a
    // repaint.
    update();
}

void FRM_VEPLoadSave::CmdSave_Click()
{
    AggiornaStatoPulsanti(1);
    // Pending events run here, before ArchiveMode is set, so a handler they start still sees the
    // earlier mode.
    QApplication::processEvents();
    ArchiveMode = 1;
    PrepareArchiveMode();
}

void FRM_VEPLoadSave::CmdSave_ON_Click() { AggiornaStatoPulsanti(0); }

void FRM_VEPLoadSave::CmdApriTutto_Click()
{
    AggiornaStatoPulsanti(3);
    ArchiveMode = 2;
    PrepareArchiveMode();
}

void FRM_VEPLoadSave::CmdApriTutto_ON_Click() { AggiornaStatoPulsanti(2); }

void FRM_VEPLoadSave::CmdRipristinaTutto_Click()
{
    AggiornaStatoPulsanti(5);
    VisualizzaReset();
}

void FRM_VEPLoadSave::CmdRipristinaTutto_ON_Click() { AggiornaStatoPulsanti(4); }

// ArchiveMode must be set before the call: 1 prepares saving, any other value opening. False means
// that the maker list could not be created or read; by then the fields are cleared and switched to
// the mode, but the lists keep their earlier entries.
bool FRM_VEPLoadSave::PrepareArchiveMode()
{
    FrmConfigVeicolo->setVisible(true);
    FrmArchivio->setVisible(true);
    for (QLineEdit* e : {TxtCostrut, TxtModello, TxtCil, TxtId})
        e->clear();
    TXTNote->clear();
    const bool save = ArchiveMode == 1;
    CmdOk->setCaption(text(saveOpenMarker_, save ? 4 : 5));
    CmdCerca->setCaption(text(saveOpenMarker_, save ? 18 : 19));
    fitControlText(CmdOk);
    fitControlText(CmdCerca);
    CmbCostruttori->setVisible(save);
    TxtCostrut->setVisible(!save);
    CmbCostr2->setVisible(!save);
    LblCostruttore2->setVisible(!save);
    for (QLabel* star : LblStar)
        star->setVisible(save);
    // When opening, these boxes just show the parts of the chosen file's name and its note, so
    // they are not editable.
    for (QWidget* w : {static_cast<QWidget*>(TxtCil), static_cast<QWidget*>(TxtId),
                       static_cast<QWidget*>(TxtCostrut), static_cast<QWidget*>(TxtModello),
                       static_cast<QWidget*>(TXTNote)})
        w->setEnabled(save);
    // Picks the colours from the enabled state, so it has to follow the loop above.
    colourTextFields();
    if (!readManufacturerList())
        return false;
    // Clearing, adding and setting the text each can send currentTextChanged, and each signal
    // would read the folder again. The guard holds them back, and one FillFileList call follows
    // after its release.
    ListFillGuard = true;
    for (QComboBox* combo : {CmbCostruttori, CmbCostr2}) {
        combo->clear();
        for (const QString& line : ManufacturerLines)
            combo->addItem(line.toUpper());
        // The first entry added to an empty list becomes the current one; emptying the text keeps
        // that maker from looking chosen.
        combo->setEditText(QString());
    }
    ListFillGuard = false;
    FillFileList(QString());
    if (save)
        CmbCostruttori->setFocus();
    else
        LstFile->setFocus();
    return true;
}

void FRM_VEPLoadSave::colourTextFields()
{
    for (QWidget* w : {static_cast<QWidget*>(TxtCostrut), static_cast<QWidget*>(TxtModello),
                       static_cast<QWidget*>(TxtCil), static_cast<QWidget*>(TxtId), static_cast<QWidget*>(TXTNote)}) {
        QPalette p = w->palette();
        const bool editable = w->isEnabled();
        // A disabled widget is painted from its own colour group, so the colours are set in all
        // three groups.
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            p.setColor(g, QPalette::Base, editable ? EditableBack : ReadOnlyBack);
            p.setColor(g, QPalette::Text, editable ? Qt::white : Qt::black);
        }
        w->setPalette(p);
    }
}

bool FRM_VEPLoadSave::readManufacturerList()
{
    const QString path = state_.startup.paths.ManufacturerListPath;
    // A missing list is created empty, so a first start gives no makers rather than a failure. The
    // file object ends with this block and closes the file before it is read below.
    if (!QFile::exists(path)) {
        QFile create(path);
        if (!create.open(QIODevice::WriteOnly))
            return false;
    }
    const std::optional<QByteArray> bytes = ReadWholeFile(path);
    if (!bytes)
        return false;
    ManufacturerLines = ManufacturerListLines(DecodeAnsiText(*bytes));
    return true;
}

// A plain joining of texts: DataFolder has to end in a separator, and callers pass names they have
// checked with IsPlainFileName, so that the path stays in that folder.
QString FRM_VEPLoadSave::dataPath(const QString& name) const { return state_.startup.paths.DataFolder + name; }

// Runs for each change of text in either maker list and reads the folder anew, so a file added
// meanwhile appears with the next keystroke.
void FRM_VEPLoadSave::FillFileList(const QString& prefix)
{
    if (ListFillGuard)
        return;
    LstFile->clear();
    const QStringList names = QDir(state_.startup.paths.DataFolder).entryList(QDir::Files);
    LstFile->addItems(FilterSavedFiles(names, prefix, state_.edition.savedConfigExtension));
}

QString FRM_VEPLoadSave::chosenFileName() const
{
    // The highlighted entry: the list's focus alone marks a row without choosing it.
    const QList<QListWidgetItem*> chosen = LstFile->selectedItems();
    return chosen.isEmpty() ? QString() : chosen.first()->text();
}

void FRM_VEPLoadSave::LstFile_Click()
{
    // setEditText below signals a new maker, and FillFileList would then clear the list, and with
    // it the selection, in the middle of the click.
    ListFillGuard = true;
    const QString name = chosenFileName();
    QString note;
    // With no usable name, or a file that cannot be read, the note stays empty and the fields are
    // still filled from the name.
    if (IsPlainFileName(name)) {
        if (const std::optional<QStringList> lines = ReadConfigFileLines(dataPath(name)))
            note = ReadArchiveNote(*lines);
    }
    // The parts come back in the order of the boxes: maker, model, cylinder box, id. They are the
    // same four that saveUnderComposedName joins into a name.
    const std::array<QString, 4> parts = SplitConfigName(name);
    CmbCostruttori->setEditText(parts[0]);
    TxtCostrut->setText(parts[0]);
    TxtModello->setText(parts[1]);
    TxtCil->setText(parts[2]);
    TxtId->setText(parts[3]);
    TXTNote->setPlainText(note);
    ListFillGuard = false;
}

int FRM_VEPLoadSave::critical(const QString& message)
{
    state_.prompts.showMessage(state_.edition.windowTitle, message, UserPrompts::Icon::Critical,
                               UserPrompts::Buttons::Ok);
    return 0;
}

void FRM_VEPLoadSave::showBusyNotice()
{
    state_.prompts.showMessage(state_.edition.windowTitle, text(saveOpenMarker_, BusyOffset),
                               UserPrompts::Icon::Information, UserPrompts::Buttons::Ok);
}

// Joins title, version, the offline mark if wanted, and the file suffix, in that order. It reads
// CaptionSuffix, so a new suffix has to be stored before the call.
void FRM_VEPLoadSave::showCaption(bool offline)
{
    QString caption = state_.edition.windowTitle + state_.edition.versionText;
    if (offline)
        caption += captionSuffixFor(state_.language.LanguageDictionary.currentText(OfflineMarkEntry));
    state_.forms.MDIFrm->SetCaption(caption + state_.session.CaptionSuffix);
}

bool FRM_VEPLoadSave::postSave(const QString& path, const QString& note, const QString& suffix)
{
    const bool offline = state_.session.SessionState == SessionStates::Offline;
    // Online the file, note and staged caption change only with the request
    // taken, so a save already running keeps its own; the caption names the
    // file only once the save has written it.
    const bool posted = stageAndPost(state_.link, *state_.forms.FrmUpdate, SaveRequest, true, [&] {
        state_.requests.ConfigFileToSave = path;
        state_.configFiles.ConfigSaveNote = note;
        state_.session.CaptionOnSave = {path, suffix};
    }, state_.link.Connected);
    // Offline the file is written here and now from memory, and whether the request was posted
    // plays no part. The note is stored first, ahead of the write it belongs to.
    if (offline) {
        state_.configFiles.ConfigSaveNote = note;
        // A failed write leaves the suffix alone, so the caption goes on naming the earlier file.
        if (SaveMemoryToConfigurationFile(state_, path))
            state_.session.CaptionSuffix = suffix;
        showCaption(true);
        return true;
    }
    // A request that was not taken is reported and answered with false; the callers then leave the
    // save mode open, and the typed name is still there for another try.
    if (!posted) {
        showBusyNotice();
        return false;
    }
    return true;
}

// Unlike a save, a load is posted as a request whether the session is offline or not; false means
// it was not taken and the user has been told.
bool FRM_VEPLoadSave::postLoad(const QString& path, const QString& suffix, bool keepSuffix)
{
    // The name reaches the caption only once the load has taken the file.
    const bool posted = stageAndPost(state_.link, *state_.forms.FrmUpdate, LoadRequest, true, [&] {
        state_.session.ConfigFileToLoad = path;
        // With keepSuffix an empty FileCaption is staged in place of the path and its suffix, so
        // no file name from this call is waiting for the caption.
        state_.session.CaptionOnLoad = keepSuffix ? SessionData::FileCaption {} : SessionData::FileCaption {path, suffix};
    }, state_.link.Connected);
    if (!posted)
        showBusyNotice();
    return posted;
}

void FRM_VEPLoadSave::CmdOk_Click()
{
    if (ArchiveMode == 1)
        saveUnderComposedName();
    else
        openChosenFile();
}

void FRM_VEPLoadSave::saveUnderComposedName()
{
    const ComposedName composed = ComposeConfigName(CmbCostruttori->currentText(), TxtModello->text(), TxtCil->text(),
                                                    TxtId->text(), state_.edition.savedConfigExtension);
    // errorOffset is 0 for a good name and otherwise the message's own dictionary offset: a 2
    // reads saveOpenMarker_ + 2.
    if (composed.errorOffset != 0) {
        critical(text(saveOpenMarker_, composed.errorOffset == 1 ? NoMakerOffset : composed.errorOffset));
        return;
    }
    // A picked or pasted text passes no key filter.
    if (!IsPlainFileName(composed.name)) {
        critical(text(saveOpenMarker_, NotPlainOffset));
        return;
    }
    const QString path = dataPath(composed.name);
    // The question comes just for a file that exists. Cancel returns with the mode and all fields
    // unchanged, so the user can pick another name.
    if (QFile::exists(path)
        && state_.prompts.showMessage(state_.edition.windowTitle, text(saveOpenMarker_, OverwriteOffset),
                                      UserPrompts::Icon::None, UserPrompts::Buttons::OkCancel)
               == UserPrompts::Answer::Cancel)
        return;
    // The mode is left when postSave reports true, which offline follows the direct write and
    // online means the request was taken.
    if (postSave(path, TXTNote->toPlainText(), captionSuffixFor(composed.name)))
        AggiornaStatoPulsanti(0);
}

void FRM_VEPLoadSave::openChosenFile()
{
    const QString name = chosenFileName();
    if (!name.isEmpty() && !IsPlainFileName(name)) {
        critical(text(saveOpenMarker_, NotPlainOffset));
        return;
    }
    // With nothing chosen, or a file deleted since the list was read, no load is posted and the
    // mode simply closes.
    if (!name.isEmpty() && QFile::exists(dataPath(name)))
        postLoad(dataPath(name), captionSuffixFor(name), false);
    AggiornaStatoPulsanti(2);
}

void FRM_VEPLoadSave::setFileChooser(FileChooser chooser)
{
    // An empty chooser brings back the default dialogs, so the callers can use chooseFile_ without
    // testing it.
    chooseFile_ = chooser ? std::move(chooser) : FileChooser(defaultChooser);
}

void FRM_VEPLoadSave::CmdCerca_Click()
{
    const bool save = ArchiveMode == 1;
    const QString filter = ConfigFileDialogFilter(state_.edition.savedConfigExtension);
    const QString path =
        chooseFile_(save ? Dialog::SaveConfig : Dialog::OpenConfig, this, state_.startup.paths.DataFolder,
                    FileFilterInCurrentLanguage(state_.language.LanguageDictionary, filter));
    // An empty path means the dialog was cancelled; the page stays in its mode.
    if (path.isEmpty())
        return;
    // The dialog may lead to any folder, so the full path is used as it is and the caption takes
    // the bare name: "D:/x/van.cfg" gives " - [van.cfg] ".
    const QString suffix = captionSuffixFor(QFileInfo(path).fileName());
    if (save) {
        // This way of saving passes an empty note, even if text stands in the note box.
        if (postSave(path, QString(), suffix))
            AggiornaStatoPulsanti(0);
        return;
    }
    postLoad(path, suffix, false);
    AggiornaStatoPulsanti(2);
}

void FRM_VEPLoadSave::CmdCancelFile_Click()
{
    const QString name = chosenFileName();
    // Tested before the question, so that the user is not asked about a file that is already gone.
    if (!IsPlainFileName(name) || !QFile::exists(dataPath(name)))
        return;
    if (state_.prompts.showMessage(windowTitle(), text(saveOpenMarker_, 17) + name + QStringLiteral("?"),
                                   UserPrompts::Icon::Question, UserPrompts::Buttons::YesNo)
        != UserPrompts::Answer::Yes)
        return;
    QFile::remove(dataPath(name));
    // The folder is read again with the maker text still in force, so the list shows what is
    // really left after the removal.
    FillFileList(CmbCostr2->currentText());
    // Choosing the first row fires the selection signal, which fills the name fields from that
    // file.
    if (LstFile->count() > 0)
        LstFile->setCurrentRow(0);
}

void FRM_VEPLoadSave::RiempiCmbSwtchReset()
{
    refillingSensors_ = true;
    cmbSensPress->clear();
    // This general entry takes index 0, so the sensor types start at 1: PressureSensorTypes[0] is
    // entry 1. ResetListEntries receives the index counted this way.
    cmbSensPress->addItem(lblSensPress->property("tag").toString());
    for (const PressureSensorType& type : state_.configFiles.PressureSensorTypes)
        cmbSensPress->addItem(type.Name);
    refillingSensors_ = false;
    cmbSensPress->setCurrentIndex(0);
    // Called directly because the first entry added to the emptied list is already current;
    // setCurrentIndex(0) then changes nothing and sends no signal.
    VisualizzaReset();
}

void FRM_VEPLoadSave::VisualizzaReset()
{
    FrmReset->setVisible(true);
    const ClsLingue& d = state_.language.LanguageDictionary;
    setFittedText(LblQuestion, text(marker(QStringLiteral("[Frm_SelAlim]"), d.IdLingua()), 3));
    // A path a pending load still reads stays.
    if (state_.link.PendingRequest == 0)
        state_.session.ConfigFileToLoad.clear();
    const ConfigData& c = state_.startup.config;
    // The presets offered depend on the chosen sensor and on ShowHiddenConfigurations, so the list
    // is built anew at each call and may turn out empty.
    const QStringList entries =
        ResetListEntries({c.PresetNames, c.PresetIsTorvin, c.PresetIsBoat}, state_.shell.ShowHiddenConfigurations != 0,
                         cmbSensPress->currentIndex(), cmbSensPress->currentText(), state_.configFiles.PressureSensorTypes);
    CmbAlim->clear();
    CmbAlim->addItems(entries);
    if (!entries.isEmpty())
        CmbAlim->setCurrentIndex(0);
    // Reached from this page's constructor too, through RiempiCmbSwtchReset, so
    // FRM_VEPCommutazione is called while this page is still being set up.
    state_.forms.FRM_VEPCommutazione->AggiornaSelezioni();
    if (entries.isEmpty())
        return;
    // Dropping to -1 first makes the choice below a real change, even when it lands on entry 0
    // again.
    CmbAlim->setCurrentIndex(-1);
    const qint32 configurationId = tableValueOr(state_.link.EcuBlocks, EcuBlockIndex::ExtendedSettings, 47);
    CmbAlim->setCurrentIndex(PreselectResetEntry(entries, configurationId));
    // Covers the case where the preselection is -1 as well: the index then does not change and no
    // signal comes.
    showPresetNote();
}

void FRM_VEPLoadSave::CmbAlim_Click() { showPresetNote(); }

void FRM_VEPLoadSave::showPresetNote()
{
    // The entry's text is the preset's file name without its suffix, so the list texts must match
    // the files exactly. No entry, or a file that cannot be read, gives an empty note.
    const QString entry = CmbAlim->currentIndex() >= 0 ? CmbAlim->currentText() : QString();
    const QString path = state_.startup.paths.LanguageFolder + entry + state_.startup.paths.PresetSuffix;
    const std::optional<QStringList> lines =
        entry.isEmpty() ? std::nullopt : ReadConfigFileLines(path);
    TuTNote2->setText(lines ? ReadFirstNoteLine(*lines) : QString());
}

void FRM_VEPLoadSave::CmdReset_Click()
{
    if (CmbAlim->currentIndex() >= 0) {
        const QString path =
            state_.startup.paths.LanguageFolder + CmbAlim->currentText() + state_.startup.paths.PresetSuffix;
        // The file is tested first, so a missing preset posts nothing. The old suffix is dropped
        // when the request is taken; a refused one leaves the caption's file name as it was.
        if (QFile::exists(path) && postLoad(path, QString(), false))
            state_.session.CaptionSuffix.clear();
    }
    // The reset mode closes in every case, with or without a load.
    AggiornaStatoPulsanti(4);
}

void FRM_VEPLoadSave::CmdExport_Click()
{
    // The dump is taken from the blocks and map descriptor in memory, so no request goes to the
    // link.
    const QString path = chooseFile_(Dialog::Export, this, QString(),
                                     FileFilterInCurrentLanguage(state_.language.LanguageDictionary, ExportDialogFilter()));
    if (path.isEmpty())
        return;
    // A failed export ends silently.
    WriteExportDump(path, state_.link.EcuBlocks, state_.map.MapDescriptorEdit);
}

void FRM_VEPLoadSave::Form_KeyUp(int keyCode, int shiftState)
{
    // The key is passed to toggleHiddenPanel just when shiftState is exactly 7; its answer decides
    // whether the export button shows. The key then still goes through the global handler below.
    if (shiftState == 7)
        CmdExport->setVisible(toggleHiddenPanel(state_.shell.HiddenPanelToggle, keyCode));
    HandleGlobalKeyUp(keyCode);
    if (keyCode == Qt::Key_Escape)
        state_.forms.MDIFrm->SelezioneScheda(Pages::StartMenu);
}

bool FRM_VEPLoadSave::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease) {
        // Taken here, so a release the control leaves does not reach the
        // frame and the page a second and third time.
        auto* key = static_cast<QKeyEvent*>(event);
        // Repeats of a held key and releases of a modifier alone are swallowed without acting, so
        // letting go of a combination counts once, for its main key.
        if (!key->isAutoRepeat() && !isModifierKey(key->key()))
            Form_KeyUp(key->key(), shiftStateOf(key->modifiers()));
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        // An editable list takes its keys in an inner line edit, so both objects are compared. The
        // note box is left out and accepts any character.
        const bool nameField = watched == CmbCostruttori || watched == CmbCostruttori->lineEdit()
                               || watched == CmbCostr2 || watched == CmbCostr2->lineEdit() || watched == TxtCostrut
                               || watched == TxtModello || watched == TxtCil || watched == TxtId;
        if (nameField && typesRefusedNameCharacter(*static_cast<QKeyEvent*>(event)))
            return true;
    }
    // The page's layout moves and sizes the frames; the controls inside follow here, each time
    // their frame changes size. The event is not consumed, so the frame still handles it.
    if (event->type() == QEvent::Resize) {
        if (watched == FrmConfigVeicolo)
            vehicleLayout_.apply(FrmConfigVeicolo->size());
        else if (watched == FrmArchivio)
            archiveLayout_.apply(FrmArchivio->size());
        else if (watched == FrmReset)
            resetLayout_.apply(FrmReset->size());
    }
    return QWidget::eventFilter(watched, event);
}

// Serves releases while the page itself has the focus. The filter sits on the child widgets and
// consumes theirs, so a release is handled in one of the two places and not in both.
void FRM_VEPLoadSave::keyReleaseEvent(QKeyEvent* event)
{
    if (!event->isAutoRepeat() && !isModifierKey(event->key()))
        Form_KeyUp(event->key(), shiftStateOf(event->modifiers()));
    QWidget::keyReleaseEvent(event);
}

void FRM_VEPLoadSave::afterPlacing()
{
    // The frames' labels are fitted again with the page: their own layouts
    // fit them only when a frame changes size.
    for (QLabel* label : findChildren<QLabel*>())
        fitControlText(label);
}

void FRM_VEPLoadSave::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Pixels per design twip: at 800 pixels wide the factor is 800 / 12000, which puts the work
    // box's left edge of 2400 at pixel 160.
    const double wx = width() / double(DesignSize.width);
    const double hy = height() / double(DesignSize.height);
    if (buttons_.anyModeOn()) {
        const QRectF box(WorkBoxRect.left * wx, WorkBoxRect.top * hy, WorkBoxRect.width * wx, WorkBoxRect.height * hy);
        p.setPen(QPen(BorderGrey, 1));
        p.setBrush(QColor(0xEE, 0xEE, 0xEE));
        p.drawRoundedRect(box, 12, 12);
        // The line parts the vehicle frame from the archive frame; the reset frame spans the full
        // width, so it gets none. The ends stop 12 pixels short, clear of the rounded corners.
        if (!buttons_.save || !buttons_.open)
            p.drawLine(QPointF(LineX * wx, box.top() + 12), QPointF(LineX * wx, box.bottom() - 12));
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(BorderGrey, 2));
    // The pen is 2 pixels wide and centred on the outline, so moving the rectangle in by 1 keeps
    // the whole border inside the page.
    p.drawRect(rect().adjusted(1, 1, -1, -1));
}
