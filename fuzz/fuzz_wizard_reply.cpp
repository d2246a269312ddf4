// The wizard's reading of any procedure reply in the steps that wait for
// one: never past the reply, always to a known step.
#include "fuzz_support.h"

#include "pages/diagnosis/wizard.h"
#include "editions/edition.h"
#include "link/ecu_block.h"
#include "program/program_state.h"

namespace {

class QuietHost final : public WizardHost {
public:
    void beep() override {}
    void closeDialog() override {}
};

}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray reply = fuzz::bytesOf(data, size);
    static const Edition edition = makeFirstEdition();
    FakeClock clock;
    SilentPrompts prompts;
    ProgramState state(edition, clock, prompts);
    state.link.EcuBlocks = QList<EcuBlock>(EcuBlockCount);
    QuietHost host;
    for (qint16 step : {31, 41, 61}) {
        Wizard wizard(state, host);
        wizard.Step = step;
        wizard.load();
        wizard.PostPending = false;
        state.link.PendingRequest = 1; // nothing is posted
        state.requests.DiagnosisReplyText = reply;
        wizard.TMR_Wizard_Proc();
        const qint16 s = wizard.Step;
        fuzz::require(s == step || s == step + 1 || (step == 41 && s == 43), "an unknown step");
    }
    return 0;
}
