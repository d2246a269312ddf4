#pragma once

#include "forms/page_preparation_ops.h"

struct ProgramState;

// The page preparation of the pages built so far: start menu, home,
// settings and firmware. Every other group is left to the main window's
// own show rule until its page adds its gates here.
class PagePreparation final : public PagePreparationOps {
public:
    explicit PagePreparation(ProgramState& state) : state_(state) {}

    bool EnterPageGroup(PageGroup group, qint32 id, ShellWindow& window) override;

private:
    ProgramState& state_;
};
