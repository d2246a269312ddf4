#pragma once

#include "forms/ecu_views_ops.h"

// Every visible widget of the application that shows ECU values, pop-ups and
// the pages beneath them alike, is told of a new connection. Found afresh at
// each change, so a form added later is reached without being listed.
class EcuViewWalk final : public EcuViewsOps {
public:
    void connectionChanged() override;
    void ecuRewritten(const EcuIdentity& before, const ConnectedEcu& now) override;
};
