// A Dovecot server for test programs that cannot start one themselves: the Windows build's
// under Wine, whose sockets are this machine's. Usage: parcelwick_test_dovecot FOLDER
//
// Makes the test certificates in FOLDER and starts Dovecot on 127.0.0.1 with the
// self-signed one, then prints what a client needs, one KEY=VALUE line each (port,
// fingerprint, user), and "ready". It serves until its standard input ends; then it
// writes the messages of the Drafts folder, read back with imaplib (readdrafts.py), to
// FOLDER/drafts.json and the server's log to FOLDER/dovecot.log, and stops the server.
//
// parcelwick_test_dovecot --password prints the account's password, for a search of the
// files a test left (on standard output, never on a command line).
#include "dovecotserver.h"

#include <cstdio>
#include <iostream>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <string>

namespace {
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], "--password") == 0) {
        std::printf("%s\n", DovecotServer::Password.toUtf8().constData());
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: parcelwick_test_dovecot FOLDER\n");
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    qputenv("PATH", qgetenv("PATH") + ":/usr/sbin");
    QDir().mkpath(folder + QStringLiteral("/certificates"));
    const TestCertificates certificates(folder + QStringLiteral("/certificates"));
    if (!certificates.made) {
        std::fprintf(stderr, "openssl could not make the test certificates\n");
        return 1;
    }
    DovecotServer::Options options;
    options.certificate = TestCertificates::Kind::SelfSigned;
    DovecotServer server(certificates, options);
    if (!server.isRunning()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.startError()));
        return 1;
    }
    std::printf("port=%u\nfingerprint=%s\nuser=%s\nready\n", unsigned(server.tlsPort()),
                qPrintable(certificates.fingerprint(TestCertificates::Kind::SelfSigned)),
                qPrintable(DovecotServer::User));
    std::fflush(stdout);

    std::string line;
    while (std::getline(std::cin, line)) {
    }

    const bool written =
        writeFile(folder + QStringLiteral("/drafts.json"), readDrafts(server, certificates)) &&
        writeFile(folder + QStringLiteral("/dovecot.log"), server.log().toUtf8());
    return written ? 0 : 1;
}
