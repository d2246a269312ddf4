#pragma once

#include "config/config_files_data.h"
#include "link/ecu_block.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <optional>

// The logic of the load/save page, apart from its widgets.

// Which plain mode buttons are shown (save, open, reset); a hidden plain
// button means its mode is on.
struct ArchiveButtons {
    bool save = true;
    bool open = true;
    bool reset = true;

    bool operator==(const ArchiveButtons&) const = default;
    bool anyModeOn() const { return !save || !open || !reset; }
};
// The buttons after a mode code: 0 save off, 1 save on, 2 open off, 3 open
// on, 4 reset off, 5 reset on; any other code acts as 1.
ArchiveButtons ApplyArchiveMode(ArchiveButtons buttons, qint32 code);

// Keys the name fields accept: backspace, space, digits, A to Z, the grave
// accent and a to z.
bool IsNameKeyAllowed(int key);

// A file name the page may open, save or delete inside the data folder: not
// empty, no folder part ("/", "\", ".."), no control character.
bool IsPlainFileName(const QString& name);

// The name of a named save: maker, model, cylinders and id joined by "_",
// then "." and the extension. Without a value, and the dictionary offset of
// the error text (+1 no maker, +2 no model), when a mandatory part is empty.
struct ComposedName {
    QString name;
    int errorOffset = 0;
};
ComposedName ComposeConfigName(const QString& maker, const QString& model, const QString& cylinders,
                               const QString& id, const QString& extension);

// A saved file's name split back into maker, model, cylinders and id: the
// last four characters (dot and extension) dropped from a name longer than
// four, then split at "_" into exactly four parts.
std::array<QString, 4> SplitConfigName(const QString& fileName);

// The note of a saved file: the line after its first "[NOTE]" line and every
// further line up to the next line beginning with "[", joined with CR LF.
QString ReadArchiveNote(const QStringList& lines);
// The single line after the first "[NOTE]" (a preset's note).
QString ReadFirstNoteLine(const QStringList& lines);

// The saved files among the names of the data folder: ending in "." and the
// extension and beginning with the prefix, both in any letter case, sorted.
// No character of the prefix is a wildcard.
QStringList FilterSavedFiles(const QStringList& names, const QString& prefix, const QString& extension);

// The presets the reset list offers, in the preset list's order: only the
// product's own, boat presets only with the hidden configurations shown; with
// a sensor chosen (filter index above 0) once for each sensor record of that
// name whose tag occurs in the preset name.
struct PresetListing {
    const QStringList& names;
    const QList<bool>& forThisProduct;
    const QList<bool>& marine;
};
QStringList ResetListEntries(const PresetListing& presets, bool hiddenConfigsShown, int sensorFilterIndex,
                             const QString& sensorFilterText, const QList<PressureSensorType>& sensorTypes);
// The first entry whose two leading characters read as the configuration
// id; -1 when none does.
int PreselectResetEntry(const QStringList& entries, qint32 configurationId);

// The block dump: per block a blank line, "id name", the last reply in hex
// and one line per value; then a blank line, "# MatSoglie blocco 5", "???"
// and the 16 descriptor bytes.
QStringList ExportDumpLines(const QList<EcuBlock>& blocks, const QByteArray& descriptor);
// Writes those lines, each ending in CR LF, through a temporary file renamed
// into place, so a failed write leaves no half dump and an earlier file whole.
bool WriteExportDump(const QString& path, const QList<EcuBlock>& blocks, const QByteArray& descriptor);

// The manufacturer list file's lines (split at CR LF); an empty file has none.
QStringList ManufacturerListLines(const QString& text);

// The dialog filters of the page.
QString ConfigFileDialogFilter(const QString& extension);
QString ExportDialogFilter();
