#include "http_util.h"

namespace torvel::devservice {

Json parseBody(const httplib::Request &req)
{
    if (trimmed(req.body).empty())
        return Json::object();
    Json j = Json::parse(req.body, nullptr, false);
    if (j.is_discarded())
        throw ApiError {400, 40000, "请求内容不是有效的 JSON"};
    if (!j.is_object())
        throw ApiError {400, 40000, "请求内容必须是 JSON 对象"};
    return j;
}

std::string textMember(const Json &body, const char *key, const std::string &fallback)
{
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return fallback;
    if (!it->is_string())
        throw ApiError {400, 40000, std::string("参数 ") + key + " 格式不正确"};
    return it->get<std::string>();
}

bool hasText(const Json &body, const char *key)
{
    const auto it = body.find(key);
    return it != body.end() && it->is_string();
}

std::string trimmed(const std::string &s)
{
    const auto first = s.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n\f\v");
    return s.substr(first, last - first + 1);
}

std::size_t utf8Length(const std::string &s)
{
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

void writeEnvelope(httplib::Response &res, int status, int code, const std::string &message, const Json *data)
{
    Json env = Json::object();
    env["code"] = code;
    env["message"] = message;
    if (data)
        env["data"] = *data;
    res.status = status;
    res.set_content(env.dump(), "application/json; charset=utf-8");
}

std::string htmlEscape(const std::string &s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace torvel::devservice
