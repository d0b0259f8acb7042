// Saved e-mails made by the tests: a receipt attached, a receipt as the HTML body, and hostile
// messages that would make a parser recurse, allocate or work without end.
#pragma once

#include <QByteArray>

namespace cw::test {

inline QByteArray mailHeader() {
    return "From: Lakeside Shop <orders@lakeside.example>\r\n"
           "To: someone@example.com\r\n"
           "Subject: Your receipt\r\n"
           "Date: Thu, 02 May 2024 10:00:00 +0000\r\n"
           "MIME-Version: 1.0\r\n";
}

// A text part saying "see attached" and the file as a base64 attachment named fileName.
inline QByteArray mailWithAttachment(const QByteArray& file, const QByteArray& fileName, const QByteArray& type) {
    return mailHeader() + "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
           "--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nYour receipt is attached.\r\n"
           "--b1\r\nContent-Type: " + type + "; name=\"" + fileName + "\"\r\n"
           "Content-Disposition: attachment; filename=\"" + fileName + "\"\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" + file.toBase64() + "\r\n--b1--\r\n";
}

// A multipart/alternative of a plain and an HTML body, quoted-printable, no attachment.
inline QByteArray mailWithHtmlBody() {
    return mailHeader() + "Content-Type: multipart/alternative; boundary=\"alt\"\r\n\r\n"
           "--alt\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nView this receipt in HTML.\r\n"
           "--alt\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
           "<html><head><style>p {color: red}</style></head><body>"
           "<p>Harbor Books</p><p>Date 2024-03-15</p><table><tr><td>Atlas</td><td>10.00</td></tr>"
           "</table><p>TOTAL 12.50</p></body></html>\r\n"
           "--alt--\r\n";
}

// Multiparts nested `levels` deep.
inline QByteArray deeplyNestedMail(int levels) {
    QByteArray body = mailHeader();
    for (int i = 0; i < levels; ++i)
        body += "Content-Type: multipart/mixed; boundary=\"n" + QByteArray::number(i) + "\"\r\n\r\n--n" +
                QByteArray::number(i) + "\r\n";
    return body + "Content-Type: text/plain\r\n\r\nTOTAL 1.00\r\n";
}

// One multipart of `parts` small parts without headers of their own.
inline QByteArray manyPartsMail(int parts) {
    QByteArray body = mailHeader() + "Content-Type: multipart/mixed; boundary=\"p\"\r\n\r\n";
    for (int i = 0; i < parts; ++i) body += "--p\r\n\r\nTOTAL 1.00\r\n";
    return body + "--p--\r\n";
}

}  // namespace cw::test
