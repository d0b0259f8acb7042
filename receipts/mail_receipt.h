// Receipts that came by e-mail: a saved message (.eml) gives its PDF and picture attachments, or,
// with none, the text of its HTML or plain body. MIME is parsed by GMime in this process, with
// the counts that could make the parser recurse or allocate checked on the raw bytes first.
#pragma once

#include <QByteArray>

#include <string>
#include <vector>

namespace cw {

// The parts one message may have in all, counting containers and attached messages.
inline constexpr int MaxMailParts = 100;
// How deep containers and attached messages may nest.
inline constexpr int MaxMailDepth = 8;
// The attachments one message may give as receipts.
inline constexpr int MaxMailReceipts = 10;

// Found from the first bytes: a header block that names a sender.
bool isMailFile(const QByteArray& bytes);

struct MailAttachment {
    std::string name;
    QByteArray bytes;
};

struct MailContents {
    std::vector<MailAttachment> attachments;  // PDFs and pictures, found from their first bytes
    std::string bodyText;                     // the HTML body as text, else the plain body
};

// Fails with ReceiptFileError (its message beginning with `name`) for a message over the limits
// or one that cannot be parsed.
MailContents readMail(const QByteArray& bytes, const std::string& name);

}  // namespace cw
