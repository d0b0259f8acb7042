// HEIF pictures (the HEIC photos phones take, and AVIF) read with libheif. Like the rest of the
// codec, every call is synchronous and runs on its caller's worker.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace cw {

// An ISO media file whose major brand is a still HEIF or AVIF picture (or a sequence of them).
bool isHeifFile(const QByteArray& bytes);

// Width and height of the primary picture as it is shown (turned as the file says), from the
// file's boxes; no pixel is decoded. Throws ImageCodecError when the boxes cannot be read.
QSize readHeifSize(const QByteArray& bytes);

// The primary picture, upright: libheif applies the file's rotation, mirror and crop while it
// decodes. 8 bits a channel, with alpha when the picture has it. The caller checks the size
// with readHeifSize first; the decoder refuses a side over maxSide on its own as well.
QImage decodeHeif(const QByteArray& bytes, int maxSide);

}  // namespace cw
