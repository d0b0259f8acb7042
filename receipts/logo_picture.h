// The company logo's picture: a picked file checked, decoded and reduced to a small PNG or JPEG.
// Decoded in a reader worker, since the file comes from outside.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <array>
#include <optional>

namespace cw {

// Larger pictures are refused on their header, before any pixel is decoded.
inline constexpr long long MaxLogoPixels = 25'000'000;
// The stored picture holds at most this many bytes.
inline constexpr qsizetype MaxStoredLogoBytes = 163'840;
// The longer sides tried in turn until the picture fits.
inline constexpr std::array<int, 4> LogoSides{600, 400, 300, 200};
inline constexpr int LogoJpegQuality = 88;
inline constexpr int LogoPngLevel = 9;

// The picture as a PNG or JPEG of at most MaxStoredLogoBytes, upright, its longer side at most
// the first of LogoSides at which it fits; a picture with transparency is only ever PNG. None
// when the bytes are no PNG, JPEG or WebP, cannot be decoded, are too large or fit at no side.
// Synchronous: it runs on its caller's thread.
std::optional<QByteArray> normalizeLogo(const QByteArray& bytes);

}  // namespace cw
