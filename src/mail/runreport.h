#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What became of one run's messages, for the message that closes the run: "Done." when
// every step succeeded and nothing was skipped; otherwise how many messages were made,
// which recipients failed and why, and how many blank entries were skipped.
class RunReport
{
public:
    RunReport(int recipients, int blankRecipients);

    // The recipient's message was displayed; reason is "" unless one of its steps failed.
    // Reasons name their recipient.
    void made(const QString& recipient, const QString& reason = {});
    // The message was kept at path, but no program showed it, for the reason given.
    void savedNotShown(const QString& recipient, const QString& path, const QString& reason);
    // reason names the recipient; bareReason is the same without the recipient, which
    // runs whose every message failed alike give once.
    void notMade(const QString& recipient, const QString& reason, const QString& bareReason = {});
    // A paragraph for the end of the closing message, also after "Done."; "" adds none.
    void addNote(const QString& paragraph);
    // Like addNote, for something that did not go as asked (a file left out of the
    // archive): the run no longer ends in "Done.".
    void addWarning(const QString& paragraph);
    // A step outside any one message failed.
    void stepFailed() { m_stepFailed = true; }
    // Entries left out of the archive because an earlier one named the same file or folder.
    void listedTwice(int count) { m_listedTwice = count; }

    bool clean() const;
    int madeCount() const { return m_made; }
    // made says what became of the messages counted as made ("handed over to Thunderbird"
    // where the mail program only took them).
    QString closingMessage(const QString& made = QStringLiteral("made")) const;

private:
    struct Failed
    {
        QString recipient;
        QString reason;
        QString bareReason;
    };
    static QString listed(const QList<Failed>& failures);
    // The one reason every message failed for, when none was made and all failed alike.
    QString commonReason() const;

    int m_recipients;
    int m_blankRecipients;
    int m_made = 0;
    bool m_stepFailed = false;
    int m_listedTwice = 0;
    bool m_warned = false;
    QList<Failed> m_notMade;
    QList<Failed> m_madeWithErrors;
    QList<Failed> m_notShown;
    QStringList m_notes;
};
