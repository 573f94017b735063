#pragma once

#include "service.h"

#include <httplib.h>

#include <string>

namespace torvel::devservice {

// Request bodies: a JSON object or nothing; anything else is a 400 envelope.
Json parseBody(const httplib::Request &req);
// Text member: absent gives `fallback`; present with another type is a 400.
std::string textMember(const Json &body, const char *key, const std::string &fallback = {});
bool hasText(const Json &body, const char *key);

std::string trimmed(const std::string &s);
std::size_t utf8Length(const std::string &s);

void writeEnvelope(httplib::Response &res, int status, int code, const std::string &message, const Json *data);
std::string htmlEscape(const std::string &s);

} // namespace torvel::devservice
