#pragma once

// What the display tick calls on the adaptivity reminder while it blinks.
class FrmAbilAutoAdatOps {
public:
    virtual ~FrmAbilAutoAdatOps() = default;
    // Shows the adaptivity question without waiting.
    virtual void Show() {}
    // Toggles the reminder's background between yellow and the button face.
    virtual void Lampeggio() {}
    // Shrinks the answered question to the blinking reminder.
    virtual void ShowReminder() {}
    // Closes the dialog.
    virtual void Unload() {}
};
