#pragma once

#include "fileidentity.h"

#include <memory>
#include <QString>
#include <vector>

class QFile;
class QTemporaryFile;
struct Attachment;

// The base64 form of attached files, made once and shared by every message that carries
// the same file: an archive sent to thirty people is encoded once, not thirty times.
// Each encoded form lies in a temporary file of its own, so memory stays flat however
// large the file; the files go when the object goes.
class EncodedAttachments
{
public:
    EncodedAttachments();
    ~EncodedAttachments();
    EncodedAttachments(const EncodedAttachments&) = delete;
    EncodedAttachments& operator=(const EncodedAttachments&) = delete;

    // Where the attachment's base64 form can be read, with CRLF line ends, exactly as a
    // message part holds it; made on first use. Throws Failure.
    QString encodedPath(const Attachment& attachment);

private:
    struct Encoded
    {
        FileIdentity identity;
        std::unique_ptr<QTemporaryFile> file;
        // Held while the form is: the next message attaching the same source gets the same
        // copy, which a copy made anew (on Windows) would not match.
        std::shared_ptr<QFile> held;
    };
    static FileIdentity identify(const Attachment& attachment);

    std::vector<Encoded> m_encoded;
};
