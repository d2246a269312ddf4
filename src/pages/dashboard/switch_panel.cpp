/*
 * Decides the colours of the switch panel's LEDs and what a click on it does. Each LED is driven
 * by a pair of bits that choose between dark, slow blink, fast blink and steady, and all blinking
 * LEDs follow one shared phase. The caller advances that phase with stepSwitchBlink and passes it
 * to switchLedColours. A click is dropped while a request is pending; otherwise it posts at most
 * one request and reports the outcome.
 */
#include "pages/dashboard/switch_panel.h"

#include "pages/dashboard/block_params.h"
#include "link/request_gate.h"
#include "base/clock.h"
#include "config/core_context.h"
#include "forms/page_ids.h"
#include "forms/forms.h"

namespace {

// Neither bit means dark, both mean steady, the upper alone blinks slowly and the lower alone
// fast. An LED with needsKey stays dark while the key bit is clear, whatever its pair says.
struct SwitchLed {
    qint32 lowerBit;
    qint32 upperBit;
    RgbColor lit;
    bool needsKey;
};

constexpr RgbColor Orange {255, 128, 0};
constexpr SwitchLed SwitchLeds[SwitchLedCount] = {
    {0x100, 0x200, Rgb::Green, false},  {0x40, 0x80, Rgb::Green, false}, {0x10, 0x20, Rgb::Green, false},
    {0x04, 0x08, Rgb::Green, false},    {0x01, 0x02, Rgb::Red, false},   {0x1000, 0x2000, Rgb::Red, true},
    {0x400, 0x800, Orange, true},
};

constexpr qint32 KeyBit = 0x01;

} // namespace

void stepSwitchBlink(SwitchBlinkState& blink, Clock& clock)
{
    if (clock.microseconds() > blink.NextBlinkTime) {
        // Counted from the present reading and not from the missed deadline, so a late call gives
        // one step instead of a burst of catching up.
        blink.NextBlinkTime = clock.microseconds() + blink.BlinkPeriod;
        ++blink.BlinkPhase;
        if (blink.BlinkPhase > 3)
            blink.BlinkPhase = 0;
    }
}

std::array<RgbColor, SwitchLedCount> switchLedColours(std::optional<qint32> ledBits, std::optional<qint32> flags,
                                                      quint8 phase)
{
    std::array<RgbColor, SwitchLedCount> colours {};
    colours.fill(Rgb::Black);
    // Both values are needed even for LEDs that ignore the key; if either is missing the whole
    // panel is black.
    if (!ledBits || !flags)
        return colours;
    const bool keyOn = (*flags & KeyBit) != 0;
    for (int k = 0; k < SwitchLedCount; ++k) {
        const SwitchLed& led = SwitchLeds[k];
        const bool lower = (*ledBits & led.lowerBit) != 0;
        const bool upper = (*ledBits & led.upperBit) != 0;
        bool lit = false;
        // The key test comes before the steady case, so bits 0x3000 with the key off stay dark.
        // With bits 0x80 alone the second LED is green in phases 2 and 3; with 0x40 alone, in
        // phases 1 and 3.
        if ((!lower && !upper) || (led.needsKey && !keyOn))
            lit = false;
        else if (lower && upper)
            lit = true;
        else if (upper)
            lit = (phase & 0x02) != 0; // slow: phases 2 and 3
        else
            lit = (phase & 0x01) != 0; // fast: phases 1 and 3
        colours[k] = lit ? led.lit : Rgb::Black;
    }
    return colours;
}

SwitchClickOutcome switchPanelClick(CoreContext& state, bool shiftHeld, const ConnectedEcu& shownFrom)
{
    SwitchClickOutcome outcome;
    // Tested before anything else, so a dropped click neither shows the pressed look nor moves the
    // focus.
    if (state.link.PendingRequest != 0) {
        outcome.ignored = true;
        return outcome;
    }
    if (shiftHeld) {
        // The patch is assigned inside the callback so that staging and posting stay one step;
        // assigning it beforehand could alter the patches of a write that is still waiting.
        const bool taken = stageAndPost(state.link, *state.forms.FrmUpdate, RequestWriteBlock15, true,
                                        [&] { state.requests.Block15Patches = {switchShiftClickPatch()}; }, shownFrom);
        outcome.postedRequest = taken ? RequestWriteBlock15 : 0;
    } else {
        // Set before the key test, so a plain click looks pressed even when nothing is posted.
        outcome.pressedLook = true;
        const auto flags = blockParam(state.link.EcuBlocks, EcuBlockIndex::LiveData, 37);
        // The key is tested first, so no request is attempted while it is off.
        if (hasBits(flags, KeyBit) && PostRequest(state.link, *state.forms.FrmUpdate, RequestToggleSwitch, true, shownFrom))
            outcome.postedRequest = RequestToggleSwitch;
    }
    // Depends on the current page alone, not on whether a request was posted.
    outcome.focusSimplifiedMap = state.shell.CurrentPage == Pages::SimplifiedMap;
    return outcome;
}
