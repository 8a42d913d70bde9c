#pragma once

#include "imapreplyreader.h"

#include <functional>
#include <QString>

class QSslSocket;

// How long a connection waits, and how much it reads.
struct ImapLimits
{
    // A server silent for this long while the program waits counts as lost.
    int idleMs = 120000;
    // However it trickles, an answer (the greeting, the reply to a command, or the reply
    // to a message once it has been sent) that takes longer counts as lost.
    int answerMs = 180000;
    // After a stop, how long a message that was sent whole may still take to be
    // confirmed.
    int stopGraceMs = 10000;
    ImapReadLimits reader;
};

// Waiting on an IMAP server. Events are handled meanwhile, so that the window stays
// responsive; what arrives goes to the reader. Once the program is ending and runs no
// event loop any more, the socket is waited on directly.
namespace ImapWait {

enum class Outcome
{
    Done,   // done() came true, or the reader passed a bound
    Lost,   // the connection ended, or a time limit passed
    Stopped // stop() came true
};
struct Result
{
    Outcome outcome;
    // For a time limit: "it sent nothing for 2 minutes"; else empty.
    QString why;
};

// Waits until done(), a stop, the end of the connection, the idle limit or deadlineMs
// (none when negative).
Result until(QSslSocket& socket, ImapReplyReader& reader, const ImapLimits& limits,
             const std::function<bool()>& done, const std::function<bool()>& stop, int deadlineMs);

// "2 minutes", "1.5 seconds"
QString spokenTime(int ms);

// Hands what has arrived to the reader; once it failed, drops it.
void takeArrived(QSslSocket& socket, ImapReplyReader& reader);

// stop, but true only once it has been true for graceMs.
std::function<bool()> afterGrace(const std::function<bool()>& stop, int graceMs);

} // namespace ImapWait
