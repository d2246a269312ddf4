#pragma once

#include <QString>

// What the core calls on the main window.
class MDIFrmOps {
public:
    virtual ~MDIFrmOps() = default;
    // Loads the main window: it creates its pages, raises the connect request
    // and starts the session and display ticks.
    virtual void Load() {}

    virtual void SetCaption(const QString& caption) { (void)caption; }
    // 11 = busy (hourglass), 0 = default.
    virtual void SetMousePointer(int pointer) { (void)pointer; }
    // Shows the page with the given id.
    virtual void SelezioneScheda(int page) { (void)page; }
    // Enables or disables the pages and bars while the core works on them.
    virtual void AbilitaDisabilitaForm(bool enabled) { (void)enabled; }
    // The marine-engine buttons follow the access level and the blocks.
    virtual void AbilitaTastiNautici() {}
    // Switches the display tick (Timer2) on or off.
    virtual void SetDisplayTickEnabled(bool enabled) { (void)enabled; }
    // The desktop beep of a refused edit.
    virtual void Beep() {}
    // The close sequence from code (SessionState 5). It is called from inside
    // the session tick, so nothing the tick still uses may be destroyed before
    // the tick has returned.
    virtual void Unload() {}
};
