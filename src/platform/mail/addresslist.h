#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One recipient entry as the user typed it, read as a list of mailboxes: an entry
// may hold several addresses separated by "," or ";" ("a@x.example; Bo <b@x.example>").
// A separator ends a mailbox only once an address has been seen, so the comma of
// "Smith, Jo <jo@x.example>" stays in the display name.
class AddressList
{
public:
    struct Mailbox
    {
        QString name;    // the display name, "" when none; never holds control characters
        QString address; // the bare local@domain, checked to hold no spaces, quotes or brackets
        // "Name" <address>, or the bare address: one RFC 5322 mailbox.
        QString formatted() const;
    };

    static AddressList parse(const QString& typed);

    // True when every part of the entry is a mailbox; false for text such as
    // "see list B", which the backends then pass on as typed.
    bool isReadable() const { return m_readable; }
    const QList<Mailbox>& mailboxes() const { return m_mailboxes; }
    const QString& typed() const { return m_typed; }

    // The mailboxes as one RFC 5322 address list ("a@x.example, \"Bo\" <b@x.example>"),
    // or, for an entry that is not readable, the typed text.
    QString headerText() const;

private:
    QString m_typed;
    QList<Mailbox> m_mailboxes;
    bool m_readable = false;
};
