#pragma once

#include "draftmessage.h"

#include <memory>
#include <QIODevice>
#include <QStringList>
#include <vector>

class EncodedAttachments;
class QFile;

// One message, byte for byte as WriteDraftMessage writes it, read in order: the text
// around the attachments, and each attachment's base64 lines read from its encoded
// file. Nothing as large as an attachment is held in memory, and nothing is written.
class DraftStream : public QIODevice
{
public:
    // What follows the message's header. Two messages whose bodies compare equal differ
    // in their headers alone.
    struct Body
    {
        QByteArrayList texts;
        QStringList files; // each attachment's encoded form
        bool operator==(const Body&) const = default;
    };

    // Opens the stream for reading; boundary and messageId as for
    // DraftMessageAroundAttachments. Throws Failure.
    DraftStream(const MailItem& item, UnsentMarker marker, EncodedAttachments& encoded,
                const QByteArray& boundary = {}, const QByteArray& messageId = {});
    ~DraftStream() override;

    bool isSequential() const override { return true; }
    // The message's size in bytes.
    qint64 length() const { return m_length; }
    // The message's header, up to and with the empty line that ends it; empty when the
    // message has none of its own before the first attachment.
    QByteArray head() const;
    Body body() const;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    struct Piece
    {
        QByteArray text;
        std::unique_ptr<QFile> file; // instead of text
    };
    std::vector<Piece> m_pieces;
    size_t m_current = 0;
    qint64 m_readInText = 0;
    qint64 m_length = 0;
};
