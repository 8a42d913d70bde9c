/*
 * Implements DraftStream as a list of pieces: texts held in memory and, between them, encoded
 * attachment files opened for reading. The constructor lays out and sizes the pieces, head and
 * body split the first text at its empty line, and readData walks the pieces with m_current and
 * m_readInText as its position.
 */
#include "draftstream.h"

#include "encodedattachments.h"
#include "failure.h"
#include "mailitem.h"

#include <cstring>
#include <QFile>

namespace {
// Where the header ends in the message's first text, after its empty line; 0 when the
// text holds no such line.
qsizetype headEnd(const QByteArray& firstText)
{
    const qsizetype at = firstText.indexOf("\r\n\r\n");
    // The +4 counts the "\r\n\r\n" into the head, so the body starts after the empty line.
    return at < 0 ? 0 : at + 4;
}
} // namespace

DraftStream::DraftStream(const MailItem& item, UnsentMarker marker, EncodedAttachments& encoded,
                         const QByteArray& boundary, const QByteArray& messageId)
{
    const QByteArrayList around = DraftMessageAroundAttachments(item, marker, boundary, messageId);
    const auto& attachments = item.Attachments().files();
    // Text i is followed by the encoded form of attachment i; texts past the attachment count
    // stand alone, so three texts and two attachments read text, file, text, file, text.
    for (qsizetype i = 0; i < around.size(); ++i) {
        m_pieces.push_back({around[i], nullptr});
        m_length += around[i].size();
        if (i >= qsizetype(attachments.size()))
            continue;
        auto file = std::make_unique<QFile>(encoded.encodedPath(attachments[size_t(i)]));
        if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw Failure(
                QStringLiteral("The message could not be prepared: %1").arg(file->errorString()));
        // Each file counts at its encoded size, so length() is known before any read.
        m_length += file->size();
        m_pieces.push_back({{}, std::move(file)});
    }
    // Opened only once every piece is in place; a failure above throws before the device is open.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

DraftStream::~DraftStream() = default;

QByteArray DraftStream::head() const
{
    const QByteArray& first = m_pieces.front().text;
    return first.left(headEnd(first));
}

DraftStream::Body DraftStream::body() const
{
    Body body;
    for (const Piece& piece : m_pieces) {
        if (piece.file)
            body.files << piece.file->fileName();
        else if (&piece == &m_pieces.front())
            body.texts << piece.text.mid(headEnd(piece.text));
        else
            body.texts << piece.text;
    }
    return body;
}

qint64 DraftStream::readData(char* data, qint64 maxSize)
{
    qint64 done = 0;
    while (done < maxSize && m_current < m_pieces.size()) {
        Piece& piece = m_pieces[m_current];
        qint64 got = 0;
        if (piece.file) {
            got = piece.file->read(data + done, maxSize - done);
            if (got < 0) {
                setErrorString(piece.file->errorString());
                // Bytes already copied in this call are returned first; -1 only when nothing was
                // copied.
                return done > 0 ? done : -1;
            }
        } else {
            got = std::min(maxSize - done, piece.text.size() - m_readInText);
            std::memcpy(data + done, piece.text.constData() + m_readInText, size_t(got));
            m_readInText += got;
        }
        done += got;
        // A file piece is left when its read returns 0 at its end, a text piece once all its bytes
        // are copied; an empty text gives 0 and is left at once.
        if (got == 0 || (!piece.file && m_readInText == piece.text.size())) {
            ++m_current;
            m_readInText = 0;
        }
    }
    return done;
}
