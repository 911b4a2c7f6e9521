/*
 * Accepts only http and https addresses that name a host, and shortens addresses to scheme, host
 * and port for the log; both functions look at the part between the scheme and the first '/', '?'
 * or '#', less any user and password.
 */
#include <algorithm>
#include <cctype>

#include "sdk/net/HttpClient.h"

namespace sdk {

namespace {
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The scheme's length with its "://", or 0 when the address is not http(s).
size_t SchemeLength(const std::string& url) {
    // Eight characters are enough for the longer prefix, and a shorter address simply yields all
    // it has.
    const std::string lower = Lower(url.substr(0, 8));
    if (lower.rfind("http://", 0) == 0) return 7;
    if (lower.rfind("https://", 0) == 0) return 8;
    return 0;
}
}  // namespace

bool IsHttpUrl(const std::string& url) {
    const size_t start = SchemeLength(url);
    if (start == 0) return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f)
            return false;  // no spaces, no controls
    const size_t end = url.find_first_of("/?#", start);
    std::string authority =
        url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // The last '@' ends the user part: "me:pw@host:81" leaves "host:81", while "me@:81" leaves
    // ":81", a port without a host, which is refused below.
    if (size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    return !authority.empty() && authority[0] != ':';
}

std::string UrlForLog(const std::string& url) {
    const size_t start = SchemeLength(url);
    if (start == 0) return "(not an http address)";
    const size_t end = url.find_first_of("/?#", start);
    std::string authority =
        url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    // The scheme is put in lower case; the host stays as written.
    return Lower(url.substr(0, start)) + authority;
}

}  // namespace sdk
