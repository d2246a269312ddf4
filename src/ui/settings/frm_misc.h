#pragma once

#include "pages/settings/port_options.h"
#include "forms/frm_misc_ops.h"
#include "ui/controls/design_form.h"
#include "ui/controls/design_table.h"
#include "ui/controls/ecu_values_view.h"
#include "ui/shell/document_viewer.h"

#include <array>
#include <functional>

class FrmLotto;
class QButtonGroup;
class QListWidget;
class QRadioButton;
struct ProgramState;

// The settings page, page 10: the language of all texts, the serial port
// (stored in "PortCom.ini"), the offline and replay buttons, the manuals,
// and the ECU information with its hidden production-data panel.
class FrmMisc final : public DesignForm, public FrmMiscOps, public EcuValuesView {
    Q_OBJECT
public:
    static constexpr int LanguageCount = 12;

    FrmMisc(ProgramState& state, QWidget* parent = nullptr);

    // FrmMiscOps.
    void ElencaPorteDisponibili(const QList<ComPort>& ports) override;
    void VisualizzaDatiCentralina(const QByteArray& ecuId, const QByteArray& imageId) override;
    void ElencaSelezionaLingue() override;
    void CaricaLingua() override;
    void OtpSelLng_Click() override;
    void SettaPortaDiComunicazione(qint32 QualeCom) override;
    void SetCmdReplayVisible(bool visible) override;
    void EnableSearchAndManuals() override;

    // EcuValuesView: the ECU information and the production data.
    void showConnection() override;
    void followRewrite(const EcuIdentity& before, const ConnectedEcu& now) override;

    qint32 OffsetDizionario = 0;

    // The handlers, public so the page can be driven without a pointer.
    void BUT_Lang_Click(int index);
    void OptLng_Click(int index);
    void OptCom_MouseDown(int index);
    void CmdSearchCom_Click();
    void CmdRun_Click();
    void CmdReplay_Click();
    void ImgSelLng_Click();
    void BUT_PDF_Click();
    void Form_KeyUp(int keyCode, int shiftState);

    // The replay file dialog and the desktop's document opening; tests put
    // their own in.
    using FileChooser = std::function<QString(QWidget* parent, const QString& folder, const QString& filter)>;
    void setReplayFileChooser(FileChooser chooser) { chooseReplayFile_ = std::move(chooser); }
    void setDocumentOpener(std::function<bool(const QString&)> opener) { openDocument_ = std::move(opener); }
    // The viewer that shows the manuals unless the opener was replaced.
    DocumentViewer& documentViewer() { return viewer_; }

    QLabel* LblLingua = nullptr;
    QLabel* lblPorta = nullptr;
    QLabel* lblpdf = nullptr;
    QWidget* FrmLingua = nullptr;
    QWidget* FrmCom = nullptr;
    std::array<LvButton*, LanguageCount> BUT_Lang {};
    std::array<QRadioButton*, LanguageCount> OptLng {};
    std::array<QRadioButton*, PortOptionCount> OptCom {};
    std::array<QString, PortOptionCount> OptComTag {};
    LvButton* CmdSearchCom = nullptr;
    LvButton* CmdRun = nullptr;
    LvButton* CmdReplay = nullptr;
    QListWidget* LST_PDF = nullptr;
    QCheckBox* OtpSelLng = nullptr;
    QLabel* ImgSelLng = nullptr;
    LvButton* BUT_PDF = nullptr;
    FrmLotto* Lotto = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static QList<DesignRow<FrmMisc>> designTable();
    static QList<DesignRow<FrmMisc>> languageTable();
    static QList<DesignRow<FrmMisc>> portTable();
    void finishControls();
    void Form_Load();
    void fillManualList(const QStringList& names);
    bool refusedDuringTheFirmwareUpdate();
    void writePortMemory(const QString& tag);
    void sayNoViewer(const QString& path);

    ProgramState& state_;
    DesignLayout languageLayout_;
    DesignLayout portLayout_;
    QButtonGroup* languageOptions_ = nullptr;
    QButtonGroup* languageFlags_ = nullptr;
    QButtonGroup* portGroup_ = nullptr;
    quint8 LoadingFlag = 0;
    FileChooser chooseReplayFile_;
    DocumentViewer viewer_;
    std::function<bool(const QString&)> openDocument_;
};
