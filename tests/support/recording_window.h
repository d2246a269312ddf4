/*
 * Overrides that take an argument append it to a list in call order, the others raise a counter,
 * and nothing reaches a real window.
 */
#pragma once

#include "forms/mdi_frm_ops.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The main window as the core sees it, remembering what it was told.
class RecordingWindow final : public MDIFrmOps {
public:
    void SetCaption(const QString& caption) override { captions << caption; }
    void SelezioneScheda(int page) override { pages << page; }
    void AbilitaDisabilitaForm(bool enabled) override { enables << enabled; }
    void AbilitaTastiNautici() override { ++marineRules; }
    void SetDisplayTickEnabled(bool enabled) override { displayTick << enabled; }
    void Unload() override { ++unloads; }
    void Beep() override { ++beeps; }

    // Empty before the first AbilitaDisabilitaForm call, which keeps "never told" apart from "told
    // false"; after true, then false, it holds false.
    std::optional<bool> lastEnabled() const
    {
        // The explicit optional is needed because nullopt and a plain bool share no common type.
        return enables.isEmpty() ? std::nullopt : std::optional<bool>(enables.last());
    }

    // Repeats are kept: the same caption set twice gives two entries.
    QStringList captions;
    QList<int> pages;
    QList<bool> enables;
    int marineRules = 0;
    QList<bool> displayTick;
    int unloads = 0;
    int beeps = 0;
};
