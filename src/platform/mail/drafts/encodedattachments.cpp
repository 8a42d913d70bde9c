/*
 * Makes and caches the base64 form of attachments with GMime. encodedPath identifies the
 * attachment's held file, returns the temporary file already made for the same identity, or else
 * streams the copy through a base64 filter and a CRLF line-end filter into a new temporary file.
 * Entries last as long as the object, keeping their temporary files and held sources open.
 */
#include "encodedattachments.h"

#include "failure.h"
#include "fileidentity.h"
#include "glibfilename.h"
#include "mailitem.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gmime/gmime.h>
#include <QFile>
#include <QTemporaryFile>

namespace {
// Deleter for owned GObjects, so every GMime stream and filter is unreffed on each path out,
// throws included.
struct ObjectRelease
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T> using Owned = std::unique_ptr<T, ObjectRelease>;

Failure unreadable(const Attachment& attachment, const QString& reason)
{
    return Failure(
        QStringLiteral("Cannot read the attachment %1: %2").arg(attachment.displayName, reason));
}
} // namespace

EncodedAttachments::EncodedAttachments() = default;
EncodedAttachments::~EncodedAttachments() = default;

FileIdentity EncodedAttachments::identify(const Attachment& attachment)
{
    // Without a held file there is no identity by which to share an encoding, so the attachment is
    // refused.
    if (!attachment.held)
        throw unreadable(attachment, QStringLiteral("it is not held"));
    QString whyNot;
    const auto identity = FileIdentity::of(*attachment.held, &whyNot);
    if (!identity)
        throw unreadable(attachment, whyNot);
    return *identity;
}

QString EncodedAttachments::encodedPath(const Attachment& attachment)
{
    const FileIdentity identity = identify(attachment);
    // One entry per distinct source, matched by FileIdentity rather than by path.
    for (const Encoded& encoded : m_encoded)
        if (encoded.identity == identity)
            return encoded.file->fileName();

    auto file = std::make_unique<QTemporaryFile>();
    if (!file->open())
        throw Failure(
            QStringLiteral("The message could not be prepared: %1").arg(file->errorString()));
    GError* error = nullptr;
    Owned<GMimeStream> source(
        g_mime_stream_fs_open(glibFileName(attachment.copyPath).constData(), O_RDONLY, 0, &error));
    if (!source) {
        // A null error still gives the user a reason.
        const QString reason = QString::fromUtf8(error ? error->message : "unknown error");
        g_clear_error(&error);
        throw unreadable(attachment, reason);
    }
    // The same encoder and line ends a message part uses when it encodes its content.
    Owned<GMimeStream> out(g_mime_stream_fs_new(file->handle()));
    // The stream must not close the descriptor, which the QTemporaryFile still owns and closes.
    g_mime_stream_fs_set_owner(GMIME_STREAM_FS(out.get()), FALSE);
    Owned<GMimeStream> encoding(g_mime_stream_filter_new(out.get()));
    Owned<GMimeFilter> base64(g_mime_filter_basic_new(GMIME_CONTENT_ENCODING_BASE64, TRUE));
    g_mime_stream_filter_add(GMIME_STREAM_FILTER(encoding.get()), base64.get());
    GMimeFormatOptions* options = g_mime_format_options_new();
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    Owned<GMimeFilter> lineEnds(g_mime_format_options_create_newline_filter(options, FALSE));
    g_mime_format_options_free(options);
    g_mime_stream_filter_add(GMIME_STREAM_FILTER(encoding.get()), lineEnds.get());
    // Cleared so that a leftover errno is not reported for a failure that set none.
    errno = 0;
    // Flushing the filter stream writes out what its filters still hold, and flushing out passes
    // it on to the file.
    const bool written = g_mime_stream_write_to_stream(source.get(), encoding.get()) >= 0 &&
                         g_mime_stream_flush(encoding.get()) == 0 &&
                         g_mime_stream_flush(out.get()) == 0;
    if (!written)
        throw Failure(QStringLiteral("The message could not be prepared: %1")
                          .arg(errno != 0 ? QString::fromLocal8Bit(std::strerror(errno))
                                          : QStringLiteral("unknown reason")));
    // The entry is added only after a whole encoding; on a throw above, the unfinished temporary
    // file goes with its unique_ptr.
    m_encoded.push_back({identity, std::move(file), attachment.held});
    return m_encoded.back().file->fileName();
}
