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
    // The recording's file took no more bytes (`systemError`, an errno, says
    // why): the recording has stopped, its file holding the samples written
    // whole. Called inside the read that brought the sample.
    virtual void RecordingCut(int systemError) { (void)systemError; }
};
