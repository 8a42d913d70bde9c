/*
 * Copies the window's file list, recipient list, subject and body into a snapshot, so the run
 * reads values that later edits in the window cannot change.
 */
#include "runsnapshot.h"

#include "form1.h"
#include "listview.h"

#include <QLineEdit>
#include <QPlainTextEdit>

RunSnapshot RunSnapshot::take(const Form1& form)
{
    RunSnapshot snapshot;
    const ListView& files = *form.listView1();
    // The list views are indexed from 1 to count() inclusive.
    for (int i = 1; i <= files.count(); ++i)
        snapshot.files << files.text(i);
    const ListView& recipients = *form.listView2();
    for (int i = 1; i <= recipients.count(); ++i) {
        const QString entry = recipients.text(i);
        // Whitespace-only entries are only counted; the others are kept as typed, untrimmed.
        if (entry.trimmed().isEmpty())
            ++snapshot.blankRecipients;
        else
            snapshot.recipients << entry;
    }
    snapshot.subject = form.text2()->text();
    snapshot.body = form.text3()->toPlainText();
    return snapshot;
}
