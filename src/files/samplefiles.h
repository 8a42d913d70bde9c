#pragma once

#include <QString>
#include <QStringList>

class ListView;
struct Services;

// Records the files of the sample folder, scrambled, in the "Snapshot" setting.
void RecordSampleFiles(Services& services);

// The full paths in the "Snapshot" record.
QStringList RecordedSampleFiles(Services& services);

// Appends the recorded sample files that still exist and are not listed yet, then
// offers to open the sample folder. When none of the recorded files exists any more,
// the sample folder is recorded again first. Failures are thrown to the caller.
void AddSampleFiles(ListView& list, Services& services);

// True when some entry's text equals text exactly (case-sensitive).
bool ListHasItem(const ListView& list, const QString& text);
