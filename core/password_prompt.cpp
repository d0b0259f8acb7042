#include "password_prompt.h"

namespace cw {

void forgetSecret(std::string& secret) {
    // Written through a volatile pointer so that the compiler keeps the stores to a string about
    // to be emptied.
    volatile char* characters = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i) characters[i] = '\0';
    secret.clear();
}

}  // namespace cw
