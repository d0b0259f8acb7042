// The reader worker's framed messages: plain C++, so they also run under the sanitizers.
#include "worker_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cw {
namespace {

TEST(ReaderWorkerProtocol, FramesArriveWholeWhateverPiecesTheyComeIn) {
    WorkerMessageWriter open(WorkerRequestKind::open);
    // The raw field holds a NUL and the bytes after it. The string is built with its length, 13,
    // so the frame carries all of them.
    open.number(5).raw(std::string("%PDF-1.7\0tail", 13));
    WorkerMessageWriter size(WorkerReplyOutcome::done);
    size.number(7).real(595.28).text("page text");
    // An empty message is a frame of its own and must come through as one.
    const std::string stream = open.frame() + size.frame() + workerFrame("");

    // The stream is fed in pieces of one byte, three bytes and the whole stream, so a frame may
    // end mid-piece or span many pieces.
    for (std::size_t piece : {std::size_t(1), std::size_t(3), stream.size()}) {
        WorkerFrameReader reader;
        std::vector<std::string> messages;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            // One append can complete several frames, so next() is drained until it has no more.
            reader.append(std::string_view(stream).substr(at, piece));
            while (auto message = reader.next()) messages.push_back(*message);
        }
        ASSERT_EQ(messages.size(), 3u) << piece;
        EXPECT_EQ(messages[0], open.message());
        EXPECT_EQ(messages[2], "");

        WorkerMessageReader fields(messages[1]);
        EXPECT_EQ(fields.head(), std::uint8_t(WorkerReplyOutcome::done));
        EXPECT_EQ(fields.number(), 7u);
        EXPECT_EQ(fields.real(), 595.28);
        EXPECT_EQ(fields.text(), "page text");
        EXPECT_TRUE(fields.atEnd());
        EXPECT_EQ(fields.number(), std::nullopt);  // past the end: nothing, never out of bounds
    }
}

TEST(ReaderWorkerProtocol, OutOfFormIsRefusedWithoutReadingOutOfBounds) {
    // A reader allowing at most 16 bytes is handed a head announcing 17.
    WorkerFrameReader reader(16);
    reader.append(workerFrameHead(17));
    EXPECT_EQ(reader.next(), std::nullopt);
    EXPECT_TRUE(reader.broken());
    reader.append(workerFrame("x"));
    EXPECT_EQ(reader.next(), std::nullopt);  // nothing after a frame too long can be trusted

    // A number of 100 is followed by only three bytes. Read as text, the field is cut short and
    // gives nothing.
    const std::string shortText = WorkerMessageWriter(WorkerRequestKind::pageText).number(100).message() + "abc";
    WorkerMessageReader fields(shortText);
    fields.head();
    EXPECT_EQ(fields.text(), std::nullopt);
    // Three bytes are too few for a number or a real, so each read gives nothing.
    WorkerMessageReader truncated(std::string_view("\x01\x02\x03", 3));
    EXPECT_EQ(truncated.number(), std::nullopt);
    EXPECT_EQ(truncated.real(), std::nullopt);
}

}  // namespace
}  // namespace cw
