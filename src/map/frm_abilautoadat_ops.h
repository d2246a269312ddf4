#pragma once

// What the display tick calls on the adaptivity reminder while it blinks.
class FrmAbilAutoAdatOps {
public:
    virtual ~FrmAbilAutoAdatOps() = default;
    // Toggles the reminder's background between yellow and the button face.
    virtual void Lampeggio() {}
};
