/*
 * Declares one form that other code reaches through the FRM_VEPLoadSaveOps interface and that
 * users reach through click and key handlers. Three frames carry the vehicle's details, the
 * archive list and the reset choices, and each kind of panel has its own row table and layout
 * member. ArchiveMode carries the choice between saving and opening from one handler call to the
 * next. File names can come from a replaceable chooser, so the handlers can run without a system
 * dialog.
 */
#pragma once

#include "forms/frm_veploadsave_ops.h"
#include "config/load_save_page.h"
#include "ui/controls/design_form.h"
#include "ui/controls/design_table.h"

#include <QStringList>

#include <array>
#include <functional>

// Forward declarations are enough here because the header uses these types only through pointers
// and references; code that calls into them needs the full headers.
class QComboBox;
class QFrame;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
struct ProgramState;

// The load/save page, page 21: saves the ECU's configuration under the
// vehicle's name, opens a saved one into the ECU (or the local images when
// offline), deletes saved files and restores a preset; a hidden button
// writes a dump of every block.
class FRM_VEPLoadSave final : public DesignForm, public FRM_VEPLoadSaveOps {
    Q_OBJECT
public:
    // The form keeps a reference to state, not a copy, so the ProgramState must outlive it. A null
    // parent makes the form a top-level window.
    explicit FRM_VEPLoadSave(ProgramState& state, QWidget* parent = nullptr);

    // FRM_VEPLoadSaveOps.
    void CaricaLingua() override;
    void AggiornaStatoPulsanti(qint32 PUL) override;
    void VisualizzaReset() override;
    void RiempiCmbSwtchReset() override;

    // The file dialogs; tests put their own in, none gives the system's back.
    // An empty answer is a cancel.
    enum class Dialog { SaveConfig, OpenConfig, Export };
    using FileChooser =
        std::function<QString(Dialog dialog, QWidget* parent, const QString& folder, const QString& filter)>;
    // An empty std::function is the "none" meant above.
    void setFileChooser(FileChooser chooser);

    // The handlers, public so the page can be driven without a pointer.
    void CmdSave_Click();
    void CmdSave_ON_Click();
    void CmdApriTutto_Click();
    void CmdApriTutto_ON_Click();
    void CmdRipristinaTutto_Click();
    void CmdRipristinaTutto_ON_Click();
    void CmdOk_Click();
    void CmdCerca_Click();
    void CmdCancelFile_Click();
    void LstFile_Click();
    void CmbAlim_Click();
    void CmdReset_Click();
    void CmdExport_Click();
    // Takes plain integers instead of a QKeyEvent, so a caller can drive it without building an
    // event.
    void Form_KeyUp(int keyCode, int shiftState);

    // Starts at 0, which is neither mode. Because the value survives leaving a mode, 1 or 2 does
    // not prove that the archive is still on screen.
    quint8 ArchiveMode = 0; // 1 save, 2 open; kept when the mode is left
    QStringList ManufacturerLines;

    // The control pointers are null until the controls are built. The class declares no destructor
    // to delete them, so their lifetime rests on Qt parents.
    LvButton* CmdSave = nullptr;
    LvButton* CmdSave_ON = nullptr;
    LvButton* CmdApriTutto = nullptr;
    LvButton* CmdApriTutto_ON = nullptr;
    LvButton* CmdRipristinaTutto = nullptr;
    LvButton* CmdRipristinaTutto_ON = nullptr;
    QLabel* LblCmdSave = nullptr;
    QLabel* lblCmdApriTutto = nullptr;
    QLabel* lblCmdRipristinaTutto = nullptr;

    QFrame* FrmConfigVeicolo = nullptr;
    QLabel* LFrmConfigVeicolo = nullptr;
    QLabel* LblCostruttore = nullptr;
    QComboBox* CmbCostruttori = nullptr;
    QLineEdit* TxtCostrut = nullptr;
    QLabel* LblModello = nullptr;
    QLineEdit* TxtModello = nullptr;
    QLabel* LblCil = nullptr;
    QLineEdit* TxtCil = nullptr;
    QLabel* LblId = nullptr;
    QLineEdit* TxtId = nullptr;
    QLabel* LblNote = nullptr;
    QPlainTextEdit* TXTNote = nullptr;
    // The braces set all three pointers to null; without them they would start indeterminate.
    std::array<QLabel*, 3> LblStar {};
    LvButton* CmdOk = nullptr;

    QFrame* FrmArchivio = nullptr;
    QLabel* lFrmArchivio = nullptr;
    QLabel* LblCostruttore2 = nullptr;
    QComboBox* CmbCostr2 = nullptr;
    QListWidget* LstFile = nullptr;
    LvButton* CmdCerca = nullptr;
    LvButton* CmdCancelFile = nullptr;

    QFrame* FrmReset = nullptr;
    QLabel* LblQuestion = nullptr;
    QComboBox* CmbAlim = nullptr;
    QLabel* lblSensPress = nullptr;
    QComboBox* cmbSensPress = nullptr;
    LvButton* CmdReset = nullptr;
    QLineEdit* TuTNote2 = nullptr;

    QPushButton* CmdExport = nullptr;

protected:
    // Qt calls this only for objects on which the form was installed as a filter, and a true
    // result stops the event there.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A focused child gets the key first, so this sees only releases sent to the form itself or
    // left unaccepted by the child.
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void afterPlacing() override;

private:
    using Rows = QList<DesignRow<FRM_VEPLoadSave>>;
    static Rows pageTable();
    static Rows vehicleTable();
    static Rows archiveTable();
    static Rows resetTable();
    static Rows exportTable();
    void buildControls();
    void finishControls();
    void Form_Load();
    void watchKeys();
    bool PrepareArchiveMode();
    void colourTextFields();
    bool readManufacturerList();
    void FillFileList(const QString& prefix);
    QString chosenFileName() const;
    void saveUnderComposedName();
    void openChosenFile();
    bool postSave(const QString& path, const QString& note, const QString& suffix);
    bool postLoad(const QString& path, const QString& suffix, bool keepSuffix);
    void showBusyNotice();
    void showCaption(bool offline);
    void showPresetNote();
    int marker(const QString& text, int language = 0) const;
    QString text(int markerIndex, int offset) const;
    int critical(const QString& message);
    QString dataPath(const QString& name) const;

    // Members are built in this order and destroyed in reverse, before the QWidget base deletes
    // its remaining children. A child's signal during that deletion must not reach these members.
    ProgramState& state_;
    FormSlot<FRM_VEPLoadSaveOps> slot_;
    DesignLayout vehicleLayout_;
    DesignLayout archiveLayout_;
    DesignLayout resetLayout_;
    DesignCaptions captions_;
    ArchiveButtons buttons_;
    bool ListFillGuard = false;
    bool refillingSensors_ = false;
    // The markers start at -1, which keeps the unset state distinct from index 0.
    int frmMiscMarker_ = -1;
    int saveOpenMarker_ = -1;
    int configMarker_ = -1;
    // Calling an empty std::function throws std::bad_function_call, so test it before use.
    FileChooser chooseFile_;
};
