#pragma once

#include <QString>

class MailComponent;
class ProgressBar;
class RunReport;

// One run's hold on the mail program: the run begins with the bar following the
// bytes a backend sends for the message under way, and ends (a login let go) however
// the handler leaves.
class MailRun
{
public:
    MailRun(MailComponent* mail, ProgressBar& bar);
    ~MailRun();
    MailRun(const MailRun&) = delete;
    MailRun& operator=(const MailRun&) = delete;

    // Message number (1 to messages) is under way.
    void messageStarts(int number, int messages);
    // The report's words, with where the messages are when the mail program keeps them
    // out of sight.
    QString closingMessage(const RunReport& report) const;

private:
    MailComponent* m_mail;
    ProgressBar& m_bar;
    int m_number = 0;
    int m_messages = 1;
};
