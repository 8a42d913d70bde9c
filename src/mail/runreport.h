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
    void notMade(const QString& recipient, const QString& reason);
    // A paragraph for the end of the closing message, also after "Done."; "" adds none.
    void addNote(const QString& paragraph);
    // A step outside any one message failed.
    void stepFailed() { m_stepFailed = true; }

    bool clean() const;
    int madeCount() const { return m_made; }
    QString closingMessage() const;

private:
    struct Failed
    {
        QString recipient;
        QString reason;
    };
    static QString listed(const QList<Failed>& failures);

    int m_recipients;
    int m_blankRecipients;
    int m_made = 0;
    bool m_stepFailed = false;
    QList<Failed> m_notMade;
    QList<Failed> m_madeWithErrors;
    QStringList m_notes;
};
