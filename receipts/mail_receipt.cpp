#include "mail_receipt.h"

#include "intake.h"

#include <QRegularExpression>
#include <QString>
#include <QTextDocumentFragment>

// GLib names a structure member after Qt's "signals" keyword.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")

#include <memory>
#include <mutex>

namespace cw {

namespace {

// The header block is looked for in this many first bytes.
constexpr qsizetype MailHeaderScanBytes = 64 * 1024;

template <class T>
struct GObjectUnref {
    void operator()(T* object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref<T>>;

struct GFree {
    void operator()(char* text) const { g_free(text); }
};

bool startsWithNoCase(QByteArrayView line, QByteArrayView prefix) {
    return line.size() >= prefix.size() && line.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

// Lines that may start a part: each part of a multipart begins after a line of "--" and its
// boundary. Base64 never starts a line so; a body's own rules of dashes are few.
constexpr int MaxMailDelimiterLines = 4 * MaxMailParts;

// Whether the raw message stays within what the parser may be given: every part that can hold
// others (a multipart, an attached message) needs its own Content-Type header, so their count
// bounds how deep the parser recurses, and the delimiter lines bound how many parts it makes.
bool withinParserBounds(const QByteArray& bytes) {
    int contentTypes = 0;
    int delimiters = 0;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) end = bytes.size();
        const QByteArrayView line = QByteArrayView(bytes).sliced(start, end - start);
        if (startsWithNoCase(line, "content-type") && ++contentTypes > MaxMailParts) return false;
        if (line.startsWith("--") && ++delimiters > MaxMailDelimiterLines) return false;
        start = end + 1;
    }
    return true;
}

std::string tooComplex(const std::string& name) {
    return name + ": this e-mail has too many parts to read. Save its receipts and add them as files.";
}

struct MailWalk {
    const std::string& name;
    int parts = 0;
    std::vector<MailAttachment> attachments;
    std::string html;
    std::string plain;

    void visit(GMimeObject* object, int depth) {
        if (++parts > MaxMailParts || depth > MaxMailDepth) throw ReceiptFileError(tooComplex(name));
        if (GMIME_IS_MULTIPART(object)) {
            auto* multipart = GMIME_MULTIPART(object);
            for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i)
                visit(g_mime_multipart_get_part(multipart, i), depth + 1);
        } else if (GMIME_IS_MESSAGE_PART(object)) {
            GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
            if (inner && g_mime_message_get_mime_part(inner)) visit(g_mime_message_get_mime_part(inner), depth + 1);
        } else if (GMIME_IS_TEXT_PART(object) && !g_mime_part_is_attachment(GMIME_PART(object))) {
            takeText(GMIME_TEXT_PART(object));
        } else if (GMIME_IS_PART(object)) {
            takeAttachment(GMIME_PART(object));
        }
    }

    void takeText(GMimeTextPart* part) {
        std::string& body = g_mime_content_type_is_type(g_mime_object_get_content_type(GMIME_OBJECT(part)), "text", "html")
                                ? html
                                : plain;
        if (!body.empty()) return;  // the first body of each kind is the message's
        const std::unique_ptr<char, GFree> text(g_mime_text_part_get_text(part));
        if (text) body = text.get();
    }

    void takeAttachment(GMimePart* part) {
        GMimeDataWrapper* content = g_mime_part_get_content(part);
        if (!content) return;
        // Decoding never makes a part larger than its encoded bytes, which the whole file bounds.
        const GObjectPtr<GMimeStream> decoded(g_mime_stream_mem_new());
        if (g_mime_data_wrapper_write_to_stream(content, decoded.get()) < 0) return;
        GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(decoded.get()));
        QByteArray bytes(reinterpret_cast<const char*>(array->data), qsizetype(array->len));
        const char* fileName = g_mime_part_get_filename(part);
        std::string attachmentName = fileName && *fileName ? std::string(fileName)
                                                           : name + " (" + std::to_string(attachments.size() + 1) + ")";
        try {
            const ReceiptKind kind = detectReceiptKind(bytes, attachmentName);
            if (kind == ReceiptKind::mail) return;
        } catch (const ReceiptFileError&) {
            return;  // not a receipt: a signature, a calendar entry, a logo of another kind
        }
        if (int(attachments.size()) == MaxMailReceipts)
            throw ReceiptFileError(name + ": this e-mail has more than " + std::to_string(MaxMailReceipts) +
                                   " receipts attached. Save them and add them as files.");
        attachments.push_back({std::move(attachmentName), std::move(bytes)});
    }
};

std::string htmlAsText(const std::string& html) {
    QString text = QTextDocumentFragment::fromHtml(QString::fromStdString(html)).toPlainText();
    text.replace(QChar::Nbsp, u' ');
    return text.toStdString();
}

}  // namespace

bool isMailFile(const QByteArray& bytes) {
    const QByteArrayView head = QByteArrayView(bytes).first(std::min(bytes.size(), MailHeaderScanBytes));
    static const QRegularExpression headerLine(QStringLiteral("^[!-9;-~]+:"));
    bool sender = false;
    qsizetype start = 0;
    while (start < head.size()) {
        qsizetype end = head.indexOf('\n', start);
        if (end < 0) return false;  // the header block does not end within the bytes looked at
        QByteArrayView line = head.sliced(start, end - start);
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) return sender && start > 0;
        // A mailbox's separator line, which some programs keep when they save one message.
        if (start == 0 && line.startsWith("From ")) {
            start = end + 1;
            continue;
        }
        const bool folded = line.front() == ' ' || line.front() == '\t';
        if (folded && start == 0) return false;
        if (!folded && !headerLine.match(QString::fromLatin1(line)).hasMatch()) return false;
        sender = sender || startsWithNoCase(line, "from:");
        start = end + 1;
    }
    return false;
}

MailContents readMail(const QByteArray& bytes, const std::string& name) {
    if (bytes.size() > MaxReceiptFileBytes) throw ReceiptFileError(receiptFileTooLarge(name));
    if (!withinParserBounds(bytes)) throw ReceiptFileError(tooComplex(name));
    static std::once_flag started;
    std::call_once(started, [] { g_mime_init(); });

    const GObjectPtr<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(bytes.constData(), std::size_t(bytes.size())));
    const GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    const GObjectPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!message || !g_mime_message_get_mime_part(message.get()))
        throw ReceiptFileError(name + ": this e-mail could not be read.");
    MailWalk walk{name, 0, {}, {}, {}};
    walk.visit(g_mime_message_get_mime_part(message.get()), 0);
    return {std::move(walk.attachments), walk.html.empty() ? walk.plain : htmlAsText(walk.html)};
}

}  // namespace cw
