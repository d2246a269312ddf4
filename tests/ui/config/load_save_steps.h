#pragma once

// The load/save page's steps as the installer takes them.

#include "ui/config/frm_veploadsave.h"

#include <QTest>

#include <utility>

// Save mode: maker, model, cylinders and id typed, then OK. The file is
// ACME_Road_4_7 in the archive.
inline void typeTheVehicleAndSave(FRM_VEPLoadSave& page)
{
    QTest::mouseClick(page.CmdSave, Qt::LeftButton);
    for (auto [field, typed] : {std::pair<QWidget*, const char*> {page.CmbCostruttori, "ACME"},
                                {page.TxtModello, "Road"}, {page.TxtCil, "4"}, {page.TxtId, "7"}}) {
        field->setFocus();
        QTest::keyClicks(field, QLatin1String(typed));
    }
    QTest::mouseClick(page.CmdOk, Qt::LeftButton);
}

// Open mode, then the search dialog, whose answer the test sets in `chosen`.
inline void openThroughTheSearchDialog(FRM_VEPLoadSave& page, QString& chosen, const QString& path)
{
    if (!page.CmdApriTutto_ON->isVisible())
        QTest::mouseClick(page.CmdApriTutto, Qt::LeftButton);
    chosen = path;
    QTest::mouseClick(page.CmdCerca, Qt::LeftButton);
}
