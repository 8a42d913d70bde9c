#pragma once

#include <QString>

// The drafts folder that the setting DraftsFolder names, as an absolute path: a
// leading "~" or "$HOME" (also "${HOME}") stands for the home folder, and a relative
// path is taken from the home folder, never from the working folder. An empty
// setting gives defaultFolder.
QString resolveDraftsFolder(const QString& setting, const QString& home,
                            const QString& defaultFolder);
