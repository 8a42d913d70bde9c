#pragma once

#include <QString>

// The drafts folder that the setting DraftsFolder names, as an absolute path: a
// leading "~" or "$HOME" (also "${HOME}") stands for the home folder, "~name" for the
// home folder of the user name, "$XDG_DOCUMENTS_DIR" for the documents folder, and a
// relative path is taken from the home folder, never from the working folder. An
// empty setting gives defaultFolder.
//
// Throws Failure, saying why, for a setting that would lead somewhere the user did
// not mean: another variable, an unknown user, control characters (a backslash
// escape in the settings file), or a rawLine (the value as the settings file holds
// it) cut short by a ";" or changed by a backslash.
QString resolveDraftsFolder(const QString& setting, const QString& home,
                            const QString& defaultFolder, const QString& documents = {},
                            const QString& rawLine = {});
