/*
 * Sends the picked picture's bytes to the shared reader pool as a logo request and turns the reply
 * into Base64 text, or into a LogoError that says why the logo was refused.
 */
#include "logo.h"

#include <QCoro/QCoroFuture>

#include "reader_pool.h"

namespace cw {

QCoro::Task<std::string> prepareLogo(QByteArray bytes) {
    if (bytes.size() > MaxLogoFileBytes) throw LogoError(LogoTooLargeMessage);
    WorkerMessageWriter request(WorkerRequestKind::logo);
    request.raw(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    // Made in its own statement: GCC 12 may destroy temporaries of a co_await expression twice.
    QFuture<ReaderReply> asked = ReaderPool::shared().ask(std::move(request), readerTimeLimit(PictureDecodeTime));
    const ReaderReply reply = co_await asked;
    if (reply.timedOut) throw LogoError(LogoTookTooLongMessage);
    if (reply.programDamaged) throw LogoError(WorkerProgramDamaged);
    // A reply counts only when its first byte marks the outcome as done; the bytes after it are
    // the picture.
    if (!reply.message || reply.message->empty() ||
        std::uint8_t(reply.message->front()) != std::uint8_t(WorkerReplyOutcome::done))
        throw LogoError(LogoKindMessage);
    co_return QByteArray(reply.message->data() + 1, qsizetype(reply.message->size() - 1)).toBase64().toStdString();
}

}  // namespace cw
