#pragma once

// What the core calls on the busy banner.
class FrmUpdateOps {
public:
    virtual ~FrmUpdateOps() = default;
    // Switches the banner's blink timer on; the banner blinks while a
    // request is pending and hides itself once the mailbox is empty again.
    virtual void StartTimer1() {}
    // Stops the blinking and hides the banner at once, so that it does not
    // stand over a message shown while the request is still pending.
    virtual void BringToFrontAndHide() {}
};
