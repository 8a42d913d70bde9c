/*
 * Builds messages with GMime and writes them out. newMessage puts the headers, a UTF-8 plain-text
 * body and one zip part per attachment under multipart/mixed. WriteDraftMessage streams that
 * message to the caller's descriptor. DraftMessageAroundAttachments writes it to memory with a
 * token line in place of each attachment's base64, then cuts the output at those tokens. GMime is
 * initialised once per process before any message or boundary is made.
 */
#include "draftmessage.h"

#include "addresslist.h"
#include "failure.h"
#include "glibfilename.h"
#include "mailitem.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gmime/gmime.h>
#include <memory>
#include <QByteArrayList>
#include <QFile>
#include <QUuid>

namespace {
struct ObjectRelease
{
    // Lets unique_ptr drop GMime's reference, so each Owned object is released once on every path,
    // exceptions included.
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T> using Owned = std::unique_ptr<T, ObjectRelease>;

void initialiseGMime()
{
    // A function-local static runs g_mime_init exactly once, and the language makes that first
    // call thread-safe.
    static const bool initialised = [] {
        g_mime_init();
        return true;
    }();
    (void)initialised;
}

// One line of text: control characters (line breaks above all) become spaces, so no
// value can start a header line of its own.
QString singleLine(const QString& text)
{
    QString line = text;
    for (QChar& c : line) {
        // e.g. "Bob\nBcc: x" becomes "Bob Bcc: x", which stays inside the header it was meant for.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return line;
}

// RFC 2231 extended value: UTF-8, every byte outside attr-char as %XX.
QByteArray extendedParameterValue(const QString& value)
{
    // Percent-encoding keeps letters, digits and -._~ by default, and the listed attr-chars are
    // kept too, so "a b.zip" becomes UTF-8''a%20b.zip.
    return "UTF-8''" + value.toUtf8().toPercentEncoding("!#$&+^`{|}");
}

void setRawHeader(GMimeObject* object, const char* name, const QByteArray& rawValue)
{
    // The header is created empty first so that its raw value can then be set to exactly these
    // bytes; the raw value brings its own leading space and line end.
    g_mime_object_set_header(object, name, "", nullptr);
    GMimeHeader* header =
        g_mime_header_list_get_header(g_mime_object_get_header_list(object), name);
    g_mime_header_set_raw_value(header, (" " + rawValue + "\n").constData());
}

// A readable entry becomes a proper address list, its names encoded where needed; any
// other text goes in as typed, on one line, so that the mail program shows it.
void setRecipients(GMimeMessage* message, const QString& typed)
{
    const AddressList entry = AddressList::parse(typed);
    // An unreadable entry skips address building and keeps the user's text, only flattened to one
    // line.
    if (!entry.isReadable()) {
        setRawHeader(GMIME_OBJECT(message), "To", singleLine(typed).toUtf8());
        return;
    }
    InternetAddressList* to = g_mime_message_get_addresses(message, GMIME_ADDRESS_TYPE_TO);
    for (const AddressList::Mailbox& mailbox : entry.mailboxes()) {
        const QByteArray name = mailbox.name.toUtf8();
        // An empty display name is passed as null so that the address is written without one.
        Owned<InternetAddress> address(internet_address_mailbox_new(
            name.isEmpty() ? nullptr : name.constData(), mailbox.address.toUtf8().constData()));
        internet_address_set_charset(address.get(), "UTF-8");
        internet_address_list_add(to, address.get());
    }
}

GMimePart* newBodyPart(const QString& body)
{
    QString text = body;
    // Line ends are unified to LF, CRLF before lone CR so that one pair does not become two
    // breaks; the DOS newline format turns them back into CRLF when the message is written.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QByteArray utf8 = text.toUtf8();

    GMimePart* part = GMIME_PART(g_mime_text_part_new_with_subtype("plain"));
    Owned<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(utf8.constData(), static_cast<size_t>(utf8.size())));
    Owned<GMimeDataWrapper> content(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, content.get());
    g_mime_object_set_content_type_parameter(GMIME_OBJECT(part), "charset", "UTF-8");
    g_mime_part_set_content_encoding(
        part, g_mime_part_get_best_content_encoding(part, GMIME_ENCODING_CONSTRAINT_7BIT));
    return part;
}

// The attachment's part around its content, which GMime writes in base64.
GMimePart* newZipPart(const Attachment& attachment, GMimeDataWrapper* content)
{
    GMimePart* part = g_mime_part_new_with_type("application", "zip");
    g_mime_part_set_content(part, content);
    // Base64 is forced so that each attachment's encoded lines end as the token lines do, which
    // DraftMessageAroundAttachments depends on.
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);

    const QByteArray name = singleLine(attachment.displayName).toUtf8();
    g_mime_object_set_content_type_parameter(GMIME_OBJECT(part), "name", name.constData());
    GMimeParam* nameParameter = g_mime_param_list_get_parameter(
        g_mime_content_type_get_parameters(g_mime_object_get_content_type(GMIME_OBJECT(part))),
        "name");
    g_mime_param_set_charset(nameParameter, "UTF-8");
    g_mime_param_set_encoding_method(nameParameter, GMIME_PARAM_ENCODING_METHOD_RFC2047);
    // GMime writes filename* only for names that need it; mail programs that read
    // just one of the forms find theirs in either case.
    setRawHeader(GMIME_OBJECT(part), "Content-Disposition",
                 "attachment;\n filename*=" + extendedParameterValue(attachment.displayName));
    return part;
}

// A part whose content is standIn, taken as base64 text already and copied as it stands.
GMimePart* newStandInPart(const Attachment& attachment, const QByteArray& standIn)
{
    // Declaring the stream base64 means GMime does no encoding of its own, so the token line can
    // be found again byte for byte.
    Owned<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(
        standIn.constData(), static_cast<size_t>(standIn.size())));
    Owned<GMimeDataWrapper> content(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_BASE64));
    return newZipPart(attachment, content.get());
}

GMimePart* newAttachmentPart(const Attachment& attachment, const QByteArray* standIn)
{
    if (standIn)
        return newStandInPart(attachment, *standIn);
    GError* error = nullptr;
    Owned<GMimeStream> stream(
        g_mime_stream_fs_open(glibFileName(attachment.copyPath).constData(), O_RDONLY, 0, &error));
    if (!stream) {
        // The GError may be left null, hence the fallback text; g_clear_error frees it before the
        // throw.
        const QString reason = QString::fromUtf8(error ? error->message : "unknown error");
        g_clear_error(&error);
        throw Failure(QStringLiteral("Cannot read the attachment %1: %2")
                          .arg(attachment.displayName, reason));
    }
    Owned<GMimeDataWrapper> content(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    return newZipPart(attachment, content.get());
}

Owned<GMimeMessage> newMessage(const MailItem& item, UnsentMarker marker,
                               const QByteArrayList* standIns, const QByteArray& boundary = {},
                               const QByteArray& messageId = {})
{
    initialiseGMime();
    Owned<GMimeMessage> message(g_mime_message_new(TRUE));
    GMimeObject* head = GMIME_OBJECT(message.get());

    GDateTime* date = g_date_time_new_now_local();
    g_mime_message_set_date(message.get(), date);
    g_date_time_unref(date);
    setRecipients(message.get(), item.To());
    g_mime_message_set_subject(message.get(), item.Subject().toUtf8().constData(), "UTF-8");
    if (marker == UnsentMarker::Marked)
        g_mime_object_set_header(head, "X-Unsent", "1", nullptr);
    if (!messageId.isEmpty())
        g_mime_message_set_message_id(message.get(), messageId.constData());

    Owned<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
    // An empty boundary leaves the choice to GMime; a given one lets messages written separately
    // share it.
    if (!boundary.isEmpty())
        g_mime_multipart_set_boundary(mixed.get(), boundary.constData());
    Owned<GMimePart> body(newBodyPart(item.Body()));
    // Owned drops only this function's reference; the multipart holds its own, so the part lives
    // on.
    g_mime_multipart_add(mixed.get(), GMIME_OBJECT(body.get()));
    const auto& attachments = item.Attachments().files();
    for (size_t i = 0; i < attachments.size(); ++i) {
        Owned<GMimePart> part(
            newAttachmentPart(attachments[i], standIns ? &standIns->at(qsizetype(i)) : nullptr));
        g_mime_multipart_add(mixed.get(), GMIME_OBJECT(part.get()));
    }
    g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(mixed.get()));
    return message;
}

void writeMessage(GMimeMessage* message, GMimeStream* out)
{
    GMimeFormatOptions* options = g_mime_format_options_new();
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    // errno is cleared first so that a failure reports the stream's system error, or an unknown
    // reason when none was set.
    errno = 0;
    const bool written = g_mime_object_write_to_stream(GMIME_OBJECT(message), options, out) >= 0 &&
                         g_mime_stream_flush(out) == 0;
    const int error = errno;
    g_mime_format_options_free(options);
    if (!written)
        throw Failure(QStringLiteral("The message could not be written: %1")
                          .arg(error != 0 ? QString::fromLocal8Bit(std::strerror(error))
                                          : QStringLiteral("unknown reason")));
}
} // namespace

void WriteDraftMessage(const MailItem& item, int fd, UnsentMarker marker)
{
    Owned<GMimeMessage> message = newMessage(item, marker, nullptr);
    Owned<GMimeStream> out(g_mime_stream_fs_new(fd));
    // The stream must not own fd, so releasing the stream leaves the descriptor open for the
    // caller.
    g_mime_stream_fs_set_owner(GMIME_STREAM_FS(out.get()), FALSE);
    writeMessage(message.get(), out.get());
}

QByteArrayList DraftMessageAroundAttachments(const MailItem& item, UnsentMarker marker,
                                             const QByteArray& boundary,
                                             const QByteArray& messageId)
{
    // Each attachment's lines are stood in for by one line no text of the message can
    // hold, and the written message is cut where the stand-ins are. Every encoded
    // attachment ends its last line as the stand-in does.
    const QByteArray token = "=" + QUuid::createUuid().toByteArray(QUuid::Id128) + "=";
    QByteArrayList standIns;
    for (size_t i = 0; i < item.Attachments().files().size(); ++i)
        standIns << token + QByteArray::number(qulonglong(i)) + "\r\n";
    Owned<GMimeMessage> message = newMessage(item, marker, &standIns, boundary, messageId);
    Owned<GMimeStream> out(g_mime_stream_mem_new());
    writeMessage(message.get(), out.get());
    GByteArray* written = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    const QByteArray whole(reinterpret_cast<const char*>(written->data), qsizetype(written->len));

    QByteArrayList pieces;
    qsizetype from = 0;
    for (const QByteArray& standIn : standIns) {
        // Each search starts after the previous match, so the tokens must appear in attachment
        // order; a missing one ends in a Failure rather than in misaligned pieces.
        const qsizetype at = whole.indexOf(standIn, from);
        if (at < 0)
            throw Failure(QStringLiteral("The message could not be written: an attachment "
                                         "went missing from it"));
        pieces << whole.mid(from, at - from);
        from = at + standIn.size();
    }
    // The last piece holds everything after the final attachment, so n attachments give n+1
    // pieces, and a message without attachments is one piece.
    pieces << whole.mid(from);
    return pieces;
}

QByteArray NewDraftBoundary()
{
    initialiseGMime();
    Owned<GMimeMultipart> multipart(g_mime_multipart_new());
    // A null boundary makes GMime generate a fresh random one, which is read back and copied into
    // the returned QByteArray.
    g_mime_multipart_set_boundary(multipart.get(), nullptr);
    return g_mime_multipart_get_boundary(multipart.get());
}
