#pragma once

#include "composewindow.h"
#include "dovecotserver.h"
#include "listview.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>

enum class Security
{
    Tls,
    StartTls
};

// The window with one file and the given recipients, set to store its messages in the
// test server's account.
struct ImapWindow : ComposeWindow
{
    ImapWindow(quint16 port, Security security, const QStringList& recipients,
               const QByteArray& content = "The minutes of Tuesday.\n")
    {
        setMailSetting("Client", "imap");
        setMailSetting("ImapServer", QStringLiteral("localhost:%1").arg(port));
        setMailSetting("ImapUser", DovecotServer::User);
        setMailSetting("ImapSecurity", security == Security::Tls ? "tls" : "starttls");
        setMailSetting("ConfirmAbove", "0");
        setMailSetting("MessageLimitMB", "0");
        file = addFile("notes.txt", content);
        fileHash = QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
        for (const QString& recipient : recipients)
            form.listView2()->append(recipient);
        form.text2()->setText(QStringLiteral("Fotos für dich"));
        form.text3()->setPlainText(QStringLiteral("Hello,\nhere they are.\n"));
    }
    QString file;
    QByteArray fileHash;
};

// The messages, as readDrafts() describes them, are whole: the body as typed, the
// archive holding the file byte for byte, each with a Message-ID of its own.
void verifyWhole(const QJsonArray& messages, const QByteArray& fileHash);

// "2 messages are in the Drafts folder of ann@example.com on localhost:PORT."
inline QString where(int count, quint16 port)
{
    return QStringLiteral("%1 message%2 in the Drafts folder of ann@example.com on localhost:%3.")
        .arg(count)
        .arg(count == 1 ? QStringLiteral(" is") : QStringLiteral("s are"))
        .arg(port);
}
