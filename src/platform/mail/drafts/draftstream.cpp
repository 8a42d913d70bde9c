#include "draftstream.h"

#include "encodedattachments.h"
#include "failure.h"
#include "mailitem.h"

#include <cstring>
#include <QFile>

DraftStream::DraftStream(const MailItem& item, UnsentMarker marker, EncodedAttachments& encoded)
{
    const QByteArrayList around = DraftMessageAroundAttachments(item, marker);
    const auto& attachments = item.Attachments().files();
    for (qsizetype i = 0; i < around.size(); ++i) {
        m_pieces.push_back({around[i], nullptr});
        m_length += around[i].size();
        if (i >= qsizetype(attachments.size()))
            continue;
        auto file = std::make_unique<QFile>(encoded.encodedPath(attachments[size_t(i)]));
        if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw Failure(
                QStringLiteral("The message could not be prepared: %1").arg(file->errorString()));
        m_length += file->size();
        m_pieces.push_back({{}, std::move(file)});
    }
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

DraftStream::~DraftStream() = default;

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
                return done > 0 ? done : -1;
            }
        } else {
            got = std::min(maxSize - done, piece.text.size() - m_readInText);
            std::memcpy(data + done, piece.text.constData() + m_readInText, size_t(got));
            m_readInText += got;
        }
        done += got;
        if (got == 0 || (!piece.file && m_readInText == piece.text.size())) {
            ++m_current;
            m_readInText = 0;
        }
    }
    return done;
}
