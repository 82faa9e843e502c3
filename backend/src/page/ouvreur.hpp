// The opener's allow-list: which URLs the page may open in the user's browser.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelmo::ouvreur {

// A URL is allowed when, once parsed, it has the prefix's scheme, host and port, no user
// information, and a path equal to the prefix's path or below it at a segment boundary.
// Returns the URL to open (re-serialised from what was checked), or nothing when refused.
std::optional<std::string> url_autorisee(std::string_view url, const std::vector<std::string>& prefixes);

// The two configured prefixes: the project's site and its source-code page.
const std::vector<std::string>& prefixes_configures();

}  // namespace zelmo::ouvreur
