#pragma once

#include "failure.h"

// A failure of the IMAP account, with what it means for the rest of the run.
class ImapFailure : public Failure
{
public:
    enum class Kind
    {
        Unreachable, // no connection, or no secure one: nothing was sent
        Untrusted,   // the certificate failed its check: nothing was sent
        Rejected,    // the server refused a command and said why; the connection stays
        Lost,        // the connection ended or stalled
        Unconfirmed, // lost once a message had been sent whole: the server may have it
        Stopped      // the run was stopped; the connection was closed on purpose
    };

    ImapFailure(Kind kind, const QString& description) : Failure(description), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};
