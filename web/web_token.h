// web_token.h: the secret a served page's requests carry: 32 hex digits drawn
// from the system's random source, compared in a time that does not depend on
// where a guess first goes wrong.
#ifndef SURFKIT_WEB_WEB_TOKEN_H
#define SURFKIT_WEB_WEB_TOKEN_H

#include <string>
#include <string_view>

#include <surfkit/platform/status.h>

namespace surfkit {

constexpr int web_token_digits = 32;  // 128 bits

// 32 lowercase hex digits from getrandom(2), or /dev/urandom where that call is
// missing; a failure when neither gives 16 bytes (no token is made up from
// anything weaker).
Status new_web_token(std::string& token);

// Whether given is token, reading every byte of both whatever they hold.
bool web_token_matches(std::string_view given, std::string_view token);

}  // namespace surfkit

#endif
