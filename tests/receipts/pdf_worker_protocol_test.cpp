// The PDF worker's framed messages: plain C++, so they also run under the sanitizers.
#include "pdf_worker_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cw {
namespace {

// Three frames are sent back to back: an open request whose raw field holds a NUL, a reply with
// number, real and text fields, and an empty frame. The stream is fed in pieces of 1 byte, 3 bytes
// and the whole stream, so each piece size splits the frames at different points.
TEST(PdfWorkerProtocol, FramesArriveWholeWhateverPiecesTheyComeIn) {
    PdfMessageWriter open(PdfRequestKind::open);
    // Giving the length, 13, keeps the embedded NUL that a C-string constructor would cut off.
    open.number(5).raw(std::string("%PDF-1.7\0tail", 13));
    PdfMessageWriter size(PdfReplyOutcome::done);
    size.number(7).real(595.28).text("page text");
    const std::string stream = open.frame() + size.frame() + pdfFrame("");

    for (std::size_t piece : {std::size_t(1), std::size_t(3), stream.size()}) {
        PdfFrameReader reader;
        std::vector<std::string> messages;
        // next() is drained after every append, so the reader must keep a partial frame across
        // appends and return it only once complete.
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            reader.append(std::string_view(stream).substr(at, piece));
            while (auto message = reader.next()) messages.push_back(*message);
        }
        ASSERT_EQ(messages.size(), 3u) << piece;
        EXPECT_EQ(messages[0], open.message());
        EXPECT_EQ(messages[2], "");

        PdfMessageReader fields(messages[1]);
        EXPECT_EQ(fields.head(), std::uint8_t(PdfReplyOutcome::done));
        EXPECT_EQ(fields.number(), 7u);
        EXPECT_EQ(fields.real(), 595.28);
        EXPECT_EQ(fields.text(), "page text");
        EXPECT_TRUE(fields.atEnd());
        EXPECT_EQ(fields.number(), std::nullopt);  // past the end: nothing, never out of bounds
    }
}

// A reader limited to 16 bytes is sent a frame head announcing 17. It refuses the frame and stays
// broken, so even a well-formed frame sent afterwards yields nothing.
TEST(PdfWorkerProtocol, OutOfFormIsRefusedWithoutReadingOutOfBounds) {
    PdfFrameReader reader(16);
    reader.append(pdfFrameHead(17));
    EXPECT_EQ(reader.next(), std::nullopt);
    EXPECT_TRUE(reader.broken());
    reader.append(pdfFrame("x"));
    EXPECT_EQ(reader.next(), std::nullopt);  // nothing after a frame too long can be trusted

    // text() meets only the written number and three more bytes, and returns nullopt instead of
    // reading past them.
    const std::string shortText = PdfMessageWriter(PdfRequestKind::pageText).number(100).message() + "abc";
    PdfMessageReader fields(shortText);
    fields.head();
    EXPECT_EQ(fields.text(), std::nullopt);
    // Three bytes are too few for number() or real(), and each returns nullopt.
    PdfMessageReader truncated(std::string_view("\x01\x02\x03", 3));
    EXPECT_EQ(truncated.number(), std::nullopt);
    EXPECT_EQ(truncated.real(), std::nullopt);
}

}  // namespace
}  // namespace cw
