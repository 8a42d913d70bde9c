#pragma once

#include <QStringList>

// The files and folders of one run, each packed once: an entry that names the same
// file or folder as an earlier one (the same path, a link to it, another link of it)
// is left out and counted. A file inside a listed folder that is also listed on its
// own keeps both places; entries that name nothing present all stay, for the archiver
// to report.
struct PackedOnce
{
    QStringList files;
    int leftOut = 0;

    static PackedOnce of(const QStringList& listed);
};
