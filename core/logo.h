// The company logo: a picked picture checked, reduced to a small PNG or JPEG and kept inside the
// report as Base64 text, so the logo travels with the draft and the saved reports.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <QCoro/QCoroTask>

#include <array>
#include <optional>
#include <stdexcept>
#include <string>

namespace cw {

// The picked file may hold at most this many bytes.
inline constexpr qint64 MaxLogoFileBytes = 153'600;
// Larger pictures are refused on their header, before any pixel is decoded.
inline constexpr long long MaxLogoPixels = 25'000'000;
// The stored picture holds at most this many bytes.
inline constexpr qsizetype MaxStoredLogoBytes = 163'840;
// The longer sides tried in turn until the picture fits.
inline constexpr std::array<int, 4> LogoSides{600, 400, 300, 200};
inline constexpr int LogoJpegQuality = 88;
inline constexpr int LogoPngLevel = 9;

inline constexpr const char* LogoTooLargeMessage = "Logo must be 150 KB or smaller.";
inline constexpr const char* LogoKindMessage = "Use a PNG, JPG or WebP logo.";

// A refused logo; the message is one of the two above, finished for the user.
class LogoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The picture as a PNG or JPEG of at most MaxStoredLogoBytes, upright, its longer side at most
// the first of LogoSides at which it fits; a picture with transparency is only ever PNG. None
// when the bytes are no PNG, JPEG or WebP, cannot be decoded, are too large or fit at no side.
// Synchronous: it runs on its caller's worker.
std::optional<QByteArray> normalizeLogo(const QByteArray& bytes);

// The Base64 text of the normalized picture, made on a background worker. Fails with LogoError.
QCoro::Task<std::string> prepareLogo(QByteArray bytes);

}  // namespace cw
