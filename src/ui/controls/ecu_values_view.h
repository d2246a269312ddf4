#pragma once

#include "link/ecu_identity.h"

// A form that shows ECU values: it knows which connection's values it shows,
// and what the installer does on it is made from them. The program's walk
// over the open views (ecu_view_walk.h) reaches every form that derives
// from this, when the connection changes.
class EcuValuesView {
public:
    virtual ~EcuValuesView() = default;

    // The connection changed (a download read an ECU, a search started, the
    // program went offline): draws every ECU value again from the images and
    // notes drawnFrom, or closes the view where it holds values of its own the
    // images cannot give again. Draws only; posts nothing.
    virtual void showConnection() = 0;

    // The origin of any request made from what the view shows.
    const ConnectedEcu& shownFrom() const { return shownFrom_; }

    // The ECU it was drawn from took a new identity in the same connection.
    virtual void followRewrite(const EcuIdentity& before, const ConnectedEcu& now)
    {
        shownFrom_ = afterRewrite(shownFrom_, before, now);
    }

protected:
    // Set where the view draws ECU values from the images, and nowhere else.
    void drawnFrom(const ConnectedEcu& connected) { shownFrom_ = connected; }

private:
    ConnectedEcu shownFrom_;
};
