#pragma once

#include <optional>
#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QString>

// A server's answer to one command: the status of its tagged line, the text after the
// status word, and the untagged lines ("* …", without "* ") that came before it.
struct ImapReply
{
    enum class Status
    {
        Ok,
        No,
        Bad
    };
    Status status = Status::Bad;
    QByteArray text;
    QByteArrayList untagged;
    bool ok() const { return status == Status::Ok; }
};

// What an IMAP server says, read as its bytes arrive: response lines, each with its
// literals folded in as quoted strings, gathered into the answer to the command under
// way. Each piece is looked at once, so a line that never ends costs no more than its
// bytes; and what is held has bounds, so a server cannot fill the memory: one line, one
// literal (except in a FETCH the program asked for), one response with its literals,
// and the untagged lines of one answer. The greeting, and every response the command
// under way does not answer with, is held to a small bound of its own: before STARTTLS
// anyone on the way can send it. Past a bound nothing more is taken, and problem() says
// which.
struct ImapReadLimits
{
    qsizetype lineBytes = 1024 * 1024;         // one response line, without its literals
    qsizetype literalBytes = 1024 * 1024;      // one literal
    qsizetype responseBytes = 4 * 1024 * 1024; // one response, its literals included
    qsizetype unaskedBytes = 64 * 1024;        // the greeting, or a response not asked for
    qsizetype untaggedLines = 200000;          // before one tagged line
    qsizetype untaggedBytes = 16 * 1024 * 1024;
};

class ImapReplyReader
{
public:
    using Limits = ImapReadLimits;

    explicit ImapReplyReader(const Limits& limits = {});

    // The command tagged tag is under way: its tagged line completes the reply, and any
    // continuation from here on is its. Lines tagged otherwise are passed over. command:
    // its text after the tag ("LIST \"\" \"*\"", or only its name), which says what
    // untagged responses answer it; those of a FETCH may hold literals of any size.
    void await(const QByteArray& tag, QByteArrayView command);
    // Takes bytes as they arrive; false once a bound was passed.
    bool take(QByteArrayView bytes);
    // Forgets what was received and not yet taken as a reply.
    void clear();

    bool failed() const { return !m_problem.isEmpty(); }
    // Which bound the server passed: "a line longer than 1 MB", "more than 64 KB in its
    // greeting".
    const QString& problem() const { return m_problem; }
    // The awaited command's reply, once its tagged line came; the next untagged lines
    // belong to the next reply.
    bool hasReply() const { return m_reply.has_value(); }
    ImapReply takeReply();
    // A continuation ("+ …") came since the last await() or takeContinuation().
    bool hasContinuation() const { return m_continued; }
    // Its text after "+ ": a SASL challenge, base64 as sent.
    QByteArray takeContinuation()
    {
        m_continued = false;
        return m_continuation;
    }
    // The first line since the start or clear(), whatever it is: an IMAP server's is its
    // greeting. An untagged greeting is also the first of the untagged lines.
    const std::optional<QByteArray>& firstLine() const { return m_firstLine; }
    // The untagged lines not yet part of a reply.
    QByteArrayList takeUntagged();
    // The server's words when it said BYE.
    const std::optional<QByteArray>& bye() const { return m_bye; }
    // The bytes held now: those received and not yet looked at, the response being
    // gathered, and the untagged lines of the answer under way.
    qsizetype bytesHeld() const;

private:
    // Whether the response that starts so was asked for, which sets its bound.
    enum class Asked
    {
        Greeting,
        No,
        Yes,
        Fetched // an untagged FETCH the command asked for: no bound but the time
    };
    Asked askedFor(QByteArrayView start) const;
    // The response that starts so may hold more bytes besides those taken.
    bool responseFits(QByteArrayView start, qint64 more);
    // Where the response being gathered starts: in its line so far, else in what came.
    QByteArrayView responseStart() const;
    void parse();
    // A response line ends in "{n}" or "{n+}": the size of the literal that follows.
    std::optional<qint64> literalAtEnd(QByteArrayView part, qsizetype* brace);
    bool lineFits(qsizetype more);
    void lineDone();
    void fail(const QString& problem);

    Limits m_limits;
    QByteArray m_pending; // bytes received and not yet looked at, from m_pos on
    qsizetype m_pos = 0;
    qsizetype m_scanned = 0; // m_pending up to here holds no line end
    QByteArray m_line;       // the response line so far, literals folded in
    qsizetype m_lineText = 0;
    qint64 m_literalLeft = -1; // bytes of the literal still to come; -1 outside one
    QByteArray m_literal;
    qint64 m_responseBytes = 0; // its text and literals so far
    QByteArray m_awaited;
    QByteArrayList m_answers; // the untagged responses the awaited command is answered with
    bool m_fetch = false;
    bool m_greeted = false; // a line came, or a command was sent
    QByteArrayList m_untagged;
    qsizetype m_untaggedBytes = 0;
    std::optional<ImapReply> m_reply;
    bool m_continued = false;
    QByteArray m_continuation;
    std::optional<QByteArray> m_bye;
    std::optional<QByteArray> m_firstLine;
    QString m_problem;
};
