#pragma once

#include "mailfixture.h"
#include "testservices.h"

#include <QStringList>

// The compose command lines of the mail programs, met through stand-ins on PATH.

inline const QByteArray ArchiveContent = QByteArrayLiteral("PK\x05\x06 archive");

// Points the user's data folder (where staged copies go) at a folder whose name
// holds commas, quotes, '=' and non-ASCII letters.
class DataHome
{
public:
    explicit DataHome(const QString& root);
    ~DataHome();
    QString folder;

private:
    QByteArray m_old;
};

// The content of the local file a file:// URL names.
QByteArray contentAtUrl(const QString& url);

// What a mail program read from its command line.
struct Received
{
    QString subject, body, attachment;
    QStringList to; // the address texts, as the program receives them
    bool bodyFromFile = false;
};

// Reads the arguments each program documents, failing the test on any other shape.
Received receivedBy(const QString& client, const QStringList& arguments);

// Composes one message through the real component and the stand-in on PATH; gives
// the arguments the stand-in received (none when programRecords is false).
QStringList composeThrough(TestServices& services, StandInPath& path, const QString& subject,
                           const QString& to, const QString& body, bool programRecords = true);

// A client on PATH with everything it needs: its stand-in, a Thunderbird profile with
// an account, and a data folder for the staged copies.
struct ClientFixture
{
    explicit ClientFixture(const QString& client);
    TestServices services;
    DataHome dataHome;
    HomeFolder home;
    StandInPath path;
};
