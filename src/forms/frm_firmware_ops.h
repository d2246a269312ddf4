#pragma once

#include <QByteArray>
#include <QString>

// What the session tick calls on the firmware page during an update.
class FrmFirmwareOps {
public:
    virtual ~FrmFirmwareOps() = default;
    virtual void SetCmdOldSWEnabled(bool enabled) { (void)enabled; }
    virtual void SetCmdCancelEnabled(bool enabled) { (void)enabled; }
    virtual void SetCmdOkEnabled(bool enabled) { (void)enabled; }
    virtual void SetCmdUpdateEnabled(bool enabled) { (void)enabled; }
    // Caption of LblMsg.
    virtual void SetLblMsg(const QString& text) { (void)text; }
    // The page's first dictionary entry; its texts are entries after it.
    virtual int OffsetLingua() { return 0; }
    virtual void CaricaLingua() {} // texts and font, also after a language change
    virtual void CaricaVersioneCentralina(const QByteArray& ecuId, const QByteArray& imageId) { (void)ecuId; (void)imageId; }
    virtual void SetFrmInfoCaption(const QString& text) { (void)text; } // the information title
    virtual void SetLblInfoCaption(const QString& text) { (void)text; } // the ECU information text
    virtual void SetCmdOldSWVisible(bool visible) { (void)visible; }
    virtual void SetVersionTexts(const QString& ecu, const QString& image) { (void)ecu; (void)image; }
    virtual QString LblMsg() { return {}; }
    // The progress bar: the step text over it and the bar itself (twips).
    virtual void SetLblBackBar(const QString& text) { (void)text; }
    virtual int LblBackBarWidth() { return 0; }
    virtual void SetShpBarUpDateVisible(bool visible) { (void)visible; }
    virtual bool ShpBarUpDateVisible() { return false; }
    virtual void SetShpBarUpDateWidth(int twips) { (void)twips; }
    virtual int ShpBarUpDateWidth() { return 0; }
};
