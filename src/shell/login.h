#pragma once

#include "access/access_passwords.h"

#include <QString>

struct ShellData;
struct ProgramState;

// What a login entry did: which password it matched, if any.
enum class LoginOutcome { Full, Extended, HiddenConfigurations, Standard };

// The login rule of the password dialog: the first matching password wins;
// any other entry, the empty one included, takes back an earlier login.
// ShowHiddenConfigurations is written before AccessLevel.
LoginOutcome ApplyLoginEntry(ShellData& shell, const AccessPasswordStore& passwords, const QString& entry);

// The dialog's Enter: applies the entry against the installation's hash file
// and refills the changeover page's lists, so hidden configurations appear or
// vanish at once. A hash file that is not trusted opens no level, and a box
// says why.
LoginOutcome LoginWithEntry(ProgramState& state, const QString& entry);
