#pragma once

// What the settings page calls on the replay window once a trace loaded.
class FrmReplayOps {
public:
    virtual ~FrmReplayOps() = default;
    // Modeless, owned by the main window; it plays nothing until its play
    // button is pressed.
    virtual void Show() {}
};
