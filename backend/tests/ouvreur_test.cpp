// The opener's allow-list compares parsed URLs: scheme, host, port and a path boundary.
#include <gtest/gtest.h>

#include "page/ouvreur.hpp"

using zelmo::ouvreur::url_autorisee;

namespace {
const std::vector<std::string> prefixes{"https://zelmo.example.org/", "https://forge.example.org/zelmo/zelmo"};
}

TEST(Ouvreur, AllowListCases) {
  struct Cas {
    const char* url;
    bool autorisee;
  };
  const Cas cas[] = {
      // The site, any path, query and fragment.
      {"https://zelmo.example.org/", true},
      {"https://zelmo.example.org", true},
      {"https://zelmo.example.org/referentiels/dn-made-objet.zelmo", true},
      {"https://zelmo.example.org/#idees", true},
      {"https://zelmo.example.org/?version=0.3.0&systeme=linux#idees", true},
      {"HTTPS://ZELMO.EXAMPLE.ORG/aide", true},
      {"https://zelmo.example.org:443/aide", true},
      // The source page itself and what lies below it.
      {"https://forge.example.org/zelmo/zelmo", true},
      {"https://forge.example.org/zelmo/zelmo/", true},
      {"https://forge.example.org/zelmo/zelmo/releases/tag/v0.3.0", true},
      // Look-alike hosts.
      {"https://zelmo.example.org.evil.net/", false},
      {"https://evil.net/zelmo.example.org/", false},
      {"https://zelmo.example.org@evil.net/", false},
      {"https://user:pass@zelmo.example.org/", false},
      {"https://xzelmo.example.org/", false},
      {"https://example.org/", false},
      // Other schemes and ports.
      {"http://zelmo.example.org/", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"zelmo://localhost/index.html", false},
      {"https://zelmo.example.org:8443/", false},
      // Sibling paths and escapes from the source page.
      {"https://forge.example.org/zelmo/zelmo-malveillant", false},
      {"https://forge.example.org/zelmo/zelmo2/", false},
      {"https://forge.example.org/zelmo/", false},
      {"https://forge.example.org/", false},
      {"https://forge.example.org/zelmo/zelmo/../autre", false},
      {"https://forge.example.org/zelmo/zelmo/%2e%2e/autre", false},
      {"https://forge.example.org/zelmo/zelmo%2F..%2Fautre", false},
      {"https://forge.example.org/zelmo/zelmo/..\\autre", false},
      // Not URLs at all.
      {"", false},
      {"zelmo.example.org", false},
      {"https://zelmo.example.org/ avec espace", false},
      {"https://zelmo.example.org/\nSet-Cookie", false},
  };
  for (const auto& c : cas) EXPECT_EQ(url_autorisee(c.url, prefixes).has_value(), c.autorisee) << c.url;
}

TEST(Ouvreur, ConfiguredPrefixesAreTheSiteAndTheSource) {
  const auto& configures = zelmo::ouvreur::prefixes_configures();
  ASSERT_EQ(configures.size(), 2u);
  for (const auto& p : configures) EXPECT_TRUE(url_autorisee(p, configures).has_value()) << p;
  EXPECT_FALSE(url_autorisee("https://www.example.com/", configures).has_value());
}
