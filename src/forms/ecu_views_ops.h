#pragma once

struct EcuIdentity;
struct ConnectedEcu;

// The open views of ECU values, as the core calls them when the connection
// changes: a download read an ECU, a search started, the program went
// offline. Every view then shows the values of the new connection, or
// closes, before any edit on it can be taken.
class EcuViewsOps {
public:
    virtual ~EcuViewsOps() = default;
    virtual void connectionChanged() {}
    // The program's own write gave the connected ECU a new identity: a view
    // drawn from it under the old one shows that ECU still.
    virtual void ecuRewritten(const EcuIdentity& /*before*/, const ConnectedEcu& /*now*/) {}
};
