#pragma once

#include "link/ecu_identity.h"

#include <QString>

#include <optional>

struct CoreContext;

// The file dialogs the viewer's actions show; both are modal. An empty text
// means the user cancelled.
class ViewerFileDialogs {
public:
    virtual ~ViewerFileDialogs() = default;
    virtual QString chooseFileToOpen(const QString& folder, const QString& filter) = 0;
    // Asks before replacing a file and adds the extension to a bare name.
    virtual QString chooseFileToSave(const QString& folder, const QString& filter, const QString& extension) = 0;
};

// The viewer's three action buttons only mark themselves; its timer turns one
// mark per tick into a request: open before reset before save. The tick holds
// the empty mailbox with 104 while it decides. A request code and its file are
// stored only while the mailbox holds that 104 or is empty again; when a
// request of someone else came in while a dialog was open, the action and its
// file wait, and a later tick with the mailbox empty stores them.
// Each mark keeps the values it was made from; its request is posted as made
// from them.
class ViewerFileActions {
public:
    void markOpen(const ConnectedEcu& madeFrom) { open_ = madeFrom; }
    void markReset(const ConnectedEcu& madeFrom) { reset_ = madeFrom; }
    void markSave(const ConnectedEcu& madeFrom) { save_ = madeFrom; }
    // A fresh load: no marks and nothing waiting.
    void clear();

    void tick(CoreContext& state, ViewerFileDialogs& dialogs);

    // "Map Files (*.tun;*.<ext>)|*.tun;*.<ext>"
    static QString fileFilter(const QString& configExtension);
    // What a file dialog lists for such a filter: the description before
    // "|", its patterns apart by blanks, as Qt reads them.
    static QString dialogNameFilter(const QString& filter);

    bool waiting() const { return heldCode_ != 0; }

private:
    bool storeWhenFree(CoreContext& state, int code, const QString& path, const ConnectedEcu& madeFrom);
    void store(CoreContext& state, int code, const QString& path, const ConnectedEcu& madeFrom);

    std::optional<ConnectedEcu> open_;
    std::optional<ConnectedEcu> reset_;
    std::optional<ConnectedEcu> save_;
    int heldCode_ = 0;
    QString heldPath_;
    ConnectedEcu heldFrom_;
};
