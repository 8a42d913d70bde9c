#pragma once

#include <QJsonArray>
#include <QString>

class ImapAccount;

// One message as a run hands it to the mail account.
struct MessageDraft
{
    QString to;
    QString subject;
    QString body;
    QString archive; // the file attached
};

// Composes one message through the account, in the calls zip-and-compose makes: the
// failure's description, "" when the message was stored.
QString composeOne(ImapAccount& account, const MessageDraft& draft);

// The messages a test stored, in order, as readdrafts.py describes them, for the Linux
// side to compare with what the Drafts folder holds; each test program's run adds its
// own to the file.
class ExpectedMessages
{
public:
    void add(const MessageDraft& draft);
    bool write(const QString& path) const;

private:
    QJsonArray m_messages;
};

// A real archive made by the program's zip.exe (in PARCELWICK_APP_DIR): folder/Files.zip
// holding one file of size bytes that do not compress. "" when it could not be made.
QString makeArchive(const QString& folder, qint64 size);
