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
#include "ui/controls/lazy_drop_down_combo.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/text_fit.h"
#include "ui/menu/shift_state.h"
#include "ui/startup/form_helpers.h"
#include "forms/frm_vepcommutazione_ops.h"
#include "forms/mdi_frm_ops.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

namespace {

constexpr TwipsSize DesignSize {12000, 7005};
constexpr TwipsRect VehicleRect {2640, 600, 4200, 5880};
constexpr TwipsRect ArchiveRect {7200, 600, 4320, 5880};
constexpr TwipsRect ResetRect {2640, 600, 8880, 5880};
constexpr TwipsRect WorkBoxRect {2400, 300, 9360, 6420};
constexpr int LineX = 7020;
constexpr double FontPoints = 9.0;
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

QString captionSuffixFor(const QString& name) { return QStringLiteral(" - [") + name + QStringLiteral("] "); }

// The page's dialog filter in Qt's form: each description names its patterns.
QString qtFilter(const QString& pairs)
{
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList descriptions;
    for (qsizetype k = 0; k < parts.size(); k += 2)
        descriptions.append(parts[k]);
    return descriptions.join(QStringLiteral(";;"));
}

QString defaultChooser(FRM_VEPLoadSave::Dialog dialog, QWidget* parent, const QString& folder, const QString& filter)
{
    if (dialog == FRM_VEPLoadSave::Dialog::OpenConfig)
        return QFileDialog::getOpenFileName(parent, QString(), folder, qtFilter(filter));
    // The page asks its own questions: no overwrite prompt here.
    return QFileDialog::getSaveFileName(parent, QString(), folder, qtFilter(filter), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

// The name filter judges typed characters; the focus keys and Delete carry
// a control character as their text but type nothing.
bool typesRefusedNameCharacter(const QKeyEvent& key)
{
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

LvButton* modeButton(QWidget* parent, QStyle::StandardPixmap picture, bool highlighted)
{
    auto* b = new LvButton(parent);
    b->setPicture(parent->style()->standardIcon(picture).pixmap(48, 48));
    b->setPictureSize(48);
    if (highlighted)
        b->setBackColor(0x80FFFF);
    else
        b->useButtonFaceBackColor();
    return b;
}

template <typename W>
W* control(QWidget* parent, DesignLayout& layout, const TwipsRect& rect)
{
    auto* w = new W(parent);
    layout.add(w, rect, FontPoints);
    return w;
}

} // namespace

FRM_VEPLoadSave::FRM_VEPLoadSave(ProgramState& state, QWidget* parent)
    : QWidget(parent), state_(state), layout_(DesignSize), vehicleLayout_({VehicleRect.width, VehicleRect.height}),
      archiveLayout_({ArchiveRect.width, ArchiveRect.height}), resetLayout_({ResetRect.width, ResetRect.height}),
      chooseFile_(defaultChooser)
{
    setObjectName(QStringLiteral("FRM_VEPLoadSave"));
    buildModeButtons();
    buildVehicleFrame();
    buildArchiveFrame();
    buildResetFrame();
    CmdExport = control<QPushButton>(this, layout_, {10080, 6540, 1680, 360});
    CmdExport->setText(QStringLiteral("Export config"));
    CmdExport->setStyleSheet(QStringLiteral("background-color: red;"));
    CmdExport->setVisible(false);
    connect(CmdExport, &QPushButton::clicked, this, &FRM_VEPLoadSave::CmdExport_Click);
    watchKeys();
    Form_Load();
}

void FRM_VEPLoadSave::buildModeButtons()
{
    const struct {
        LvButton** plain;
        LvButton** on;
        QLabel** label;
        QStyle::StandardPixmap picture;
        int top;
        void (FRM_VEPLoadSave::*plainClick)();
        void (FRM_VEPLoadSave::*onClick)();
    } modes[] = {
        {&CmdSave, &CmdSave_ON, &LblCmdSave, QStyle::SP_DialogSaveButton, 600, &FRM_VEPLoadSave::CmdSave_Click,
         &FRM_VEPLoadSave::CmdSave_ON_Click},
        {&CmdApriTutto, &CmdApriTutto_ON, &lblCmdApriTutto, QStyle::SP_DialogOpenButton, 2640,
         &FRM_VEPLoadSave::CmdApriTutto_Click, &FRM_VEPLoadSave::CmdApriTutto_ON_Click},
        {&CmdRipristinaTutto, &CmdRipristinaTutto_ON, &lblCmdRipristinaTutto, QStyle::SP_BrowserReload, 4680,
         &FRM_VEPLoadSave::CmdRipristinaTutto_Click, &FRM_VEPLoadSave::CmdRipristinaTutto_ON_Click},
    };
    for (const auto& m : modes) {
        const TwipsRect button {720, double(m.top), 1080, 1080};
        *m.plain = modeButton(this, m.picture, false);
        *m.on = modeButton(this, m.picture, true);
        layout_.add(*m.plain, button);
        layout_.add(*m.on, button);
        (*m.on)->setVisible(false);
        *m.label = control<QLabel>(this, layout_, {240, double(m.top + 1140), 2040, 600});
        (*m.label)->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        (*m.label)->setWordWrap(true);
        connect(*m.plain, &LvButton::clicked, this, m.plainClick);
        connect(*m.on, &LvButton::clicked, this, m.onClick);
    }
}

void FRM_VEPLoadSave::buildVehicleFrame()
{
    FrmConfigVeicolo = new QFrame(this);
    layout_.add(FrmConfigVeicolo, VehicleRect);
    DesignLayout& l = vehicleLayout_;
    QWidget* f = FrmConfigVeicolo;
    LFrmConfigVeicolo = control<QLabel>(this, layout_, {VehicleRect.left, VehicleRect.top - 300, 4200, 300});
    LblCostruttore = control<QLabel>(f, l, {120, 120, 1500, 300});
    CmbCostruttori = control<LazyDropDownCombo>(f, l, {1680, 120, 2280, 315});
    CmbCostruttori->setEditable(true);
    CmbCostruttori->setInsertPolicy(QComboBox::NoInsert);
    TxtCostrut = control<QLineEdit>(f, l, {1680, 120, 2280, 315});
    LblModello = control<QLabel>(f, l, {120, 600, 1500, 300});
    TxtModello = control<QLineEdit>(f, l, {1680, 600, 2280, 315});
    LblCil = control<QLabel>(f, l, {120, 1080, 1500, 300});
    TxtCil = control<QLineEdit>(f, l, {1680, 1080, 2280, 315});
    LblId = control<QLabel>(f, l, {120, 1560, 1500, 300});
    TxtId = control<QLineEdit>(f, l, {1680, 1560, 2280, 315});
    LblNote = control<QLabel>(f, l, {120, 2040, 1500, 300});
    TXTNote = control<QPlainTextEdit>(f, l, {120, 2400, 3840, 2280});
    const TwipsRect stars[] = {{3990, 120, 180, 300}, {3990, 600, 180, 300}, {120, 4740, 3840, 300}};
    for (std::size_t k = 0; k < LblStar.size(); ++k)
        LblStar[k] = control<QLabel>(f, l, stars[k]);
    LblStar[0]->setText(QStringLiteral("*"));
    LblStar[1]->setText(QStringLiteral("*"));
    CmdOk = control<LvButton>(f, l, {2400, 5160, 1560, 480});
    connect(CmdOk, &LvButton::clicked, this, &FRM_VEPLoadSave::CmdOk_Click);
    connect(CmbCostruttori, &QComboBox::currentTextChanged, this, &FRM_VEPLoadSave::FillFileList);
}

void FRM_VEPLoadSave::buildArchiveFrame()
{
    FrmArchivio = new QFrame(this);
    layout_.add(FrmArchivio, ArchiveRect);
    DesignLayout& l = archiveLayout_;
    QWidget* f = FrmArchivio;
    lFrmArchivio = control<QLabel>(this, layout_, {ArchiveRect.left, ArchiveRect.top - 300, 4320, 300});
    LblCostruttore2 = control<QLabel>(f, l, {120, 120, 1500, 300});
    CmbCostr2 = control<LazyDropDownCombo>(f, l, {1680, 120, 2520, 315});
    CmbCostr2->setEditable(true);
    CmbCostr2->setInsertPolicy(QComboBox::NoInsert);
    LstFile = control<QListWidget>(f, l, {120, 600, 4080, 4440});
    CmdCerca = control<LvButton>(f, l, {120, 5160, 1560, 480});
    CmdCancelFile = control<LvButton>(f, l, {2640, 5160, 1560, 480});
    connect(CmbCostr2, &QComboBox::currentTextChanged, this, &FRM_VEPLoadSave::FillFileList);
    // The fields follow the chosen entry however it was chosen, arrow keys
    // included; a click on the entry already chosen shows it again.
    connect(LstFile, &QListWidget::itemClicked, this, &FRM_VEPLoadSave::LstFile_Click);
    connect(LstFile, &QListWidget::itemSelectionChanged, this, [this] {
        if (!chosenFileName().isEmpty())
            LstFile_Click();
    });
    connect(CmdCerca, &LvButton::clicked, this, &FRM_VEPLoadSave::CmdCerca_Click);
    connect(CmdCancelFile, &LvButton::clicked, this, &FRM_VEPLoadSave::CmdCancelFile_Click);
}

void FRM_VEPLoadSave::buildResetFrame()
{
    FrmReset = new QFrame(this);
    layout_.add(FrmReset, ResetRect);
    DesignLayout& l = resetLayout_;
    QWidget* f = FrmReset;
    LblQuestion = control<QLabel>(f, l, {240, 240, 8400, 360});
    CmbAlim = control<LazyDropDownCombo>(f, l, {240, 780, 5400, 315});
    lblSensPress = control<QLabel>(f, l, {5880, 480, 2760, 300});
    cmbSensPress = control<LazyDropDownCombo>(f, l, {5880, 780, 2760, 315});
    TuTNote2 = control<QLineEdit>(f, l, {240, 1380, 8400, 315});
    TuTNote2->setReadOnly(true);
    CmdReset = control<LvButton>(f, l, {6840, 5160, 1800, 480});
    connect(CmbAlim, &QComboBox::currentIndexChanged, this, &FRM_VEPLoadSave::CmbAlim_Click);
    connect(cmbSensPress, &QComboBox::currentIndexChanged, this, [this] {
        if (!refillingSensors_)
            VisualizzaReset();
    });
    connect(CmdReset, &LvButton::clicked, this, &FRM_VEPLoadSave::CmdReset_Click);
}

void FRM_VEPLoadSave::watchKeys()
{
    // The page sees every key release before its controls, and the name
    // fields take only the name characters.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    FrmConfigVeicolo->installEventFilter(this);
    FrmArchivio->installEventFilter(this);
    FrmReset->installEventFilter(this);
}

void FRM_VEPLoadSave::Form_Load()
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, PageGrey);
    setPalette(p);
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
    if (markerIndex < 0)
        return QString();
    return state_.language.LanguageDictionary.currentText(markerIndex + offset);
}

void FRM_VEPLoadSave::CaricaLingua()
{
    frmMiscMarker_ = marker(QStringLiteral("[FrmMisc]"));
    saveOpenMarker_ = marker(LoadSavePageMarker);
    configMarker_ = marker(QStringLiteral("[Frm_Config]"));
    const struct {
        QWidget* control;
        int markerIndex;
        int offset;
    } captions[] = {
        {LblCmdSave, frmMiscMarker_, 4},      {lblCmdApriTutto, frmMiscMarker_, 5},
        {lblCmdRipristinaTutto, frmMiscMarker_, 6}, {CmdReset, frmMiscMarker_, 12},
        {LFrmConfigVeicolo, saveOpenMarker_, 6}, {LblCostruttore, saveOpenMarker_, 7},
        {LblCostruttore2, saveOpenMarker_, 7}, {LblModello, saveOpenMarker_, 8},
        {LblCil, saveOpenMarker_, 10},         {LblId, saveOpenMarker_, 12},
        {LblNote, saveOpenMarker_, 13},        {LblStar[2], saveOpenMarker_, 14},
        {lFrmArchivio, saveOpenMarker_, 15},   {CmdCancelFile, saveOpenMarker_, 20},
        {lblSensPress, configMarker_, 32},
    };
    for (const auto& c : captions)
        setFittedText(c.control, text(c.markerIndex, c.offset));
    lblSensPress->setProperty("tag", text(configMarker_, 82));
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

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
    update();
}

void FRM_VEPLoadSave::CmdSave_Click()
{
    AggiornaStatoPulsanti(1);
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
    for (QWidget* w : {static_cast<QWidget*>(TxtCil), static_cast<QWidget*>(TxtId),
                       static_cast<QWidget*>(TxtCostrut), static_cast<QWidget*>(TxtModello),
                       static_cast<QWidget*>(TXTNote)})
        w->setEnabled(save);
    colourTextFields();
    if (!readManufacturerList())
        return false;
    ListFillGuard = true;
    for (QComboBox* combo : {CmbCostruttori, CmbCostr2}) {
        combo->clear();
        for (const QString& line : ManufacturerLines)
            combo->addItem(line.toUpper());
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

QString FRM_VEPLoadSave::dataPath(const QString& name) const { return state_.startup.paths.DataFolder + name; }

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
    ListFillGuard = true;
    const QString name = chosenFileName();
    QString note;
    if (IsPlainFileName(name)) {
        if (const std::optional<QStringList> lines = ReadConfigFileLines(dataPath(name)))
            note = ReadArchiveNote(*lines);
    }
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
    // Online the file, note and caption change only with the request taken,
    // so a save already running keeps its own.
    const bool posted = stageAndPost(state_.link, *state_.forms.FrmUpdate, SaveRequest, true, [&] {
        state_.requests.ConfigFileToSave = path;
        state_.configFiles.ConfigSaveNote = note;
        state_.session.CaptionSuffix = suffix;
    });
    if (offline) {
        state_.configFiles.ConfigSaveNote = note;
        state_.session.CaptionSuffix = suffix;
        showCaption(true);
        SaveMemoryToConfigurationFile(state_, path);
        return true;
    }
    if (!posted) {
        showBusyNotice();
        return false;
    }
    showCaption(false);
    return true;
}

bool FRM_VEPLoadSave::postLoad(const QString& path, const QString& suffix, bool keepSuffix)
{
    const bool posted = stageAndPost(state_.link, *state_.forms.FrmUpdate, LoadRequest, true, [&] {
        state_.session.ConfigFileToLoad = path;
        if (!keepSuffix)
            state_.session.CaptionSuffix = suffix;
    });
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
    if (QFile::exists(path)
        && state_.prompts.showMessage(state_.edition.windowTitle, text(saveOpenMarker_, OverwriteOffset),
                                      UserPrompts::Icon::None, UserPrompts::Buttons::OkCancel)
               == UserPrompts::Answer::Cancel)
        return;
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
    if (!name.isEmpty() && QFile::exists(dataPath(name)))
        postLoad(dataPath(name), captionSuffixFor(name), false);
    AggiornaStatoPulsanti(2);
}

void FRM_VEPLoadSave::CmdCerca_Click()
{
    const bool save = ArchiveMode == 1;
    const QString filter = ConfigFileDialogFilter(state_.edition.savedConfigExtension);
    const QString path =
        chooseFile_(save ? Dialog::SaveConfig : Dialog::OpenConfig, this, state_.startup.paths.DataFolder, filter);
    if (path.isEmpty())
        return;
    const QString suffix = captionSuffixFor(QFileInfo(path).fileName());
    if (save) {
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
    if (!IsPlainFileName(name) || !QFile::exists(dataPath(name)))
        return;
    if (state_.prompts.showMessage(windowTitle(), text(saveOpenMarker_, 17) + name + QStringLiteral("?"),
                                   UserPrompts::Icon::Question, UserPrompts::Buttons::YesNo)
        != UserPrompts::Answer::Yes)
        return;
    QFile::remove(dataPath(name));
    FillFileList(CmbCostr2->currentText());
    if (LstFile->count() > 0)
        LstFile->setCurrentRow(0);
}

void FRM_VEPLoadSave::RiempiCmbSwtchReset()
{
    refillingSensors_ = true;
    cmbSensPress->clear();
    cmbSensPress->addItem(lblSensPress->property("tag").toString());
    for (const PressureSensorType& type : state_.configFiles.PressureSensorTypes)
        cmbSensPress->addItem(type.Name);
    refillingSensors_ = false;
    cmbSensPress->setCurrentIndex(0);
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
    const QStringList entries =
        ResetListEntries({c.PresetNames, c.PresetIsTorvin, c.PresetIsBoat}, state_.shell.ShowHiddenConfigurations != 0,
                         cmbSensPress->currentIndex(), cmbSensPress->currentText(), state_.configFiles.PressureSensorTypes);
    CmbAlim->clear();
    CmbAlim->addItems(entries);
    if (!entries.isEmpty())
        CmbAlim->setCurrentIndex(0);
    state_.forms.FRM_VEPCommutazione->AggiornaSelezioni();
    if (entries.isEmpty())
        return;
    CmbAlim->setCurrentIndex(-1);
    const qint32 configurationId = tableValueOr(state_.link.EcuBlocks, EcuBlockIndex::ExtendedSettings, 47);
    CmbAlim->setCurrentIndex(PreselectResetEntry(entries, configurationId));
    showPresetNote();
}

void FRM_VEPLoadSave::CmbAlim_Click() { showPresetNote(); }

void FRM_VEPLoadSave::showPresetNote()
{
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
        if (QFile::exists(path) && postLoad(path, QString(), false))
            state_.session.CaptionSuffix.clear();
    }
    AggiornaStatoPulsanti(4);
}

void FRM_VEPLoadSave::CmdExport_Click()
{
    const QString path = chooseFile_(Dialog::Export, this, QString(), ExportDialogFilter());
    if (path.isEmpty())
        return;
    // A failed export ends silently.
    WriteExportDump(path, state_.link.EcuBlocks, state_.map.MapDescriptorEdit);
}

void FRM_VEPLoadSave::Form_KeyUp(int keyCode, int shiftState)
{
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
        if (!key->isAutoRepeat())
            Form_KeyUp(key->key(), shiftStateOf(key->modifiers()));
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const bool nameField = watched == CmbCostruttori || watched == CmbCostruttori->lineEdit()
                               || watched == CmbCostr2 || watched == CmbCostr2->lineEdit() || watched == TxtCostrut
                               || watched == TxtModello || watched == TxtCil || watched == TxtId;
        if (nameField && typesRefusedNameCharacter(*static_cast<QKeyEvent*>(event)))
            return true;
    }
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

void FRM_VEPLoadSave::keyReleaseEvent(QKeyEvent* event)
{
    if (!event->isAutoRepeat())
        Form_KeyUp(event->key(), shiftStateOf(event->modifiers()));
    QWidget::keyReleaseEvent(event);
}

void FRM_VEPLoadSave::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (isMinimized())
        return;
    layout_.apply(size());
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLabel*>(w) || qobject_cast<LvButton*>(w))
            fitControlText(w);
}

void FRM_VEPLoadSave::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double wx = width() / double(DesignSize.width);
    const double hy = height() / double(DesignSize.height);
    if (buttons_.anyModeOn()) {
        const QRectF box(WorkBoxRect.left * wx, WorkBoxRect.top * hy, WorkBoxRect.width * wx, WorkBoxRect.height * hy);
        p.setPen(QPen(BorderGrey, 1));
        p.setBrush(QColor(0xEE, 0xEE, 0xEE));
        p.drawRoundedRect(box, 12, 12);
        if (!buttons_.save || !buttons_.open)
            p.drawLine(QPointF(LineX * wx, box.top() + 12), QPointF(LineX * wx, box.bottom() - 12));
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(BorderGrey, 2));
    p.drawRect(rect().adjusted(1, 1, -1, -1));
}
