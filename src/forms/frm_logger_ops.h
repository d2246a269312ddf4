#pragma once

// What the core calls on the logger page.
class FrmLoggerOps {
public:
    virtual ~FrmLoggerOps() = default;
    // Draws the newest recorded sample on the live plot (page 1 only).
    virtual void DrawLineeRunMode() {}
    virtual void CaricaLingua() {} // texts and font, also after a language change
    // Reads the trace named by LoggerFileToOpen and shows it.
    virtual void ApriFileLogger() {}
    // The recording's file took no more bytes: the recording has stopped,
    // its file holding the samples written whole.
    virtual void RecordingCut() {}
};
