#pragma once

// The full level's password set in the staged tree, then typed into the
// start menu's login of the running program.

#include "access/access_levels.h"
#include "access/access_passwords.h"
#include "forms/page_ids.h"
#include "support/stand_in_window.h"
#include "ui/menu/frm_pw.h"
#include "ui/menu/frm_vepmenu.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

inline void logInAtTheFullLevel(StandInWindow& program)
{
    AccessPasswordStore store;
    store.setHash(AccessPassword::FullAccessPassword, hashPassword(QStringLiteral("WRENCHY"), 64));
    ASSERT_TRUE(saveAccessPasswords(accessPasswordsPath(program.standIn.root()), store));
    program.window->SelezioneScheda(Pages::StartMenu);
    auto* menu = dynamic_cast<FRM_VEPMenu*>(program.state().forms.FRM_VEPMenu);
    ASSERT_NE(menu, nullptr);
    menu->Image1_MouseUp(7);
    ASSERT_TRUE(menu->loginDialog());
    QTest::keyClicks(menu->loginDialog()->Text1, QStringLiteral("wrenchy"));
    QTest::keyClick(menu->loginDialog()->Text1, Qt::Key_Return);
    ASSERT_EQ(program.state().shell.AccessLevel, AccessLevelFull);
}
