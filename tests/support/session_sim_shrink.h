#pragma once

// Delta debugging of a failing step list: the shortest list found that
// still fails, by removing ever smaller runs of steps, then single steps.
// `fails` runs a whole sequence from a fresh start; at most `budget` runs.

#include <QList>

#include <algorithm>
#include <functional>

template <typename Step>
QList<Step> shrinkFailingSteps(QList<Step> steps, const std::function<bool(const QList<Step>&)>& fails,
                               int budget = 150)
{
    int runs = 0;
    const auto stillFails = [&](const QList<Step>& candidate) { return runs++ < budget && fails(candidate); };
    qsizetype parts = 2;
    while (steps.size() >= 2 && runs < budget) {
        const qsizetype chunk = std::max<qsizetype>(1, steps.size() / parts);
        bool removed = false;
        for (qsizetype start = 0; start < steps.size() && runs < budget; start += chunk) {
            QList<Step> candidate = steps.mid(0, start) + steps.mid(start + chunk);
            if (!candidate.isEmpty() && stillFails(candidate)) {
                steps = candidate;
                parts = std::max<qsizetype>(parts - 1, 2);
                removed = true;
                break;
            }
        }
        if (removed)
            continue;
        if (chunk == 1)
            break;
        parts = std::min<qsizetype>(parts * 2, steps.size());
    }
    return steps;
}
