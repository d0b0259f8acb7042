// The company logo: a picked picture checked, reduced to a small PNG or JPEG and kept inside the
// report as Base64 text, so the logo travels with the draft and the saved reports.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <QCoro/QCoroTask>

#include <stdexcept>
#include <string>

#include "logo_picture.h"
#include "text_key.h"

namespace cw {

// The picked file may hold at most this many bytes.
inline constexpr qint64 MaxLogoFileBytes = 153'600;

inline constexpr const char* LogoTooLargeMessage = "Logo must be 150 KB or smaller.";
inline constexpr const char* LogoKindMessage = "Use a PNG, JPG or WebP logo.";
inline constexpr const char* LogoTookTooLongMessage = textKey("This logo took too long to read.");

// A refused logo; the message is one of the three above, finished for the user.
class LogoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The Base64 text of the normalized picture (normalizeLogo), made in a reader worker within the
// decoding time limit. Fails with LogoError.
QCoro::Task<std::string> prepareLogo(QByteArray bytes);

}  // namespace cw
