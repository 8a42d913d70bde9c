#pragma once

#include "mailitem.h"

#include <QStringList>

// The compose command line of one mail program: the arguments for one message,
// given the staged copies of its attachments. Built by pure functions, one per
// program; every value the user typed stays a single argument.
struct CommandLineClient
{
    QString executable; // also the value of the setting Client that chooses it
    QString name;       // as people know the program
    // bodyFile is "" to pass the body itself, else the path of a file that holds it.
    QStringList (*arguments)(const MailItem& item, const QStringList& attachmentPaths,
                             const QString& bodyFile);
    bool readsBodyFile = false; // whether the program can take its body from a file
    // The session-bus name the running program owns: the whole name, or its start
    // ending in "." (see ProgramBusName).
    QString busName;
};

class HandOver;

// A mail program driven through its compose command line, one message after another.
class CommandLineApplication : public MailApplication
{
public:
    // Throws Failure when the client's executable is not installed.
    CommandLineApplication(const CommandLineClient& client, HandOver& handOver);
    std::unique_ptr<MailItem> CreateItem(int itemType) override;

    // The executable's full path, or "" when it is not installed.
    static QString find(const CommandLineClient& client);

private:
    CommandLineClient m_client;
    QString m_program;
    HandOver& m_handOver;
};

class CommandLineItem : public MailItem
{
public:
    CommandLineItem(const CommandLineClient& client, const QString& program, HandOver& handOver)
        : m_client(client), m_program(program), m_handOver(handOver)
    {
    }
    // Stages the attachments, then hands the message to the program and waits until it
    // has taken it; a body too long for the command line goes through a file when the
    // program reads one.
    void Display() override;

private:
    CommandLineClient m_client;
    QString m_program;
    HandOver& m_handOver;
};

// Percent-encodes every byte of the UTF-8 text outside A-Z a-z 0-9 - . _ ~.
QString percentEncoded(const QString& text);
// The file:// URL of an absolute local path, every byte but letters, digits, - . _ ~ and /
// percent-encoded.
QString fileUrl(const QString& path);
