#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

class Form1;
class LeftOutNotice;

// Files and folders handed to the program from outside its window: its own command
// line, a later start of the program, the desktop's "open with". They are listed by
// the rules of a drop, with two steps a drop from the file manager never needs:
// relative paths are made absolute, and paths that do not exist are left out and
// named in one message.
namespace HandedOverFiles {

// path made absolute against workingFolder. "." and ".." are resolved only where that
// still names the same file (after a link to a folder, ".." leads out of the link's
// target, not back up the written path). An absolute path stays as given.
QString absolutePath(const QString& path, const QString& workingFolder);

// The command line's paths as file URLs, in order; an empty argument gives an empty URL.
QList<QUrl> urlsOfArguments(const QStringList& paths, const QString& workingFolder);

struct Sorted
{
    // The paths to list, as a drop lists them, in order.
    QStringList present;
    // The paths of missing files and folders.
    QStringList leftOut;
    // Links that name no file of this machine, each with why: "ADDRESS (reason)".
    QStringList refused;
};
Sorted sort(const QList<QUrl>& urls);

// The message that names what was left out, missing or refused; at most MessageNames of
// each by name.
constexpr int MessageNames = 15;
QString leftOutMessage(const QStringList& leftOut, const QStringList& refused = {});

// Appends the present ones to the file list and hands what was left out to notice.
void add(Form1& form, const QList<QUrl>& urls, LeftOutNotice& notice);

} // namespace HandedOverFiles
