// The embedded interface: every built file is served with its exact bytes and its MIME type.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "page/ressources.hpp"

namespace fs = std::filesystem;
using zelmo::ressources::servir;
using zelmo::ressources::type_mime;

namespace {

std::string lire(const fs::path& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

const fs::path interface_construite = ZELMO_INTERFACE_CONSTRUITE;

}  // namespace

TEST(Ressources, TableHoldsExactlyTheBuiltInterface) {
  std::set<std::string> construits;
  for (const auto& e : fs::recursive_directory_iterator(interface_construite))
    if (e.is_regular_file()) construits.insert("/" + fs::relative(e.path(), interface_construite).generic_string());
  std::set<std::string> servis;
  for (const auto& a : zelmo::actifs::table()) servis.insert(std::string(a.chemin));
  EXPECT_EQ(servis, construits);
  EXPECT_EQ(servis.size(), 67u);

  int polices = 0, scripts_index = 0, styles_index = 0;
  for (const auto& c : servis) {
    if (c.ends_with(".woff") || c.ends_with(".woff2")) ++polices;
    if (c.starts_with("/assets/index-") && c.ends_with(".js")) ++scripts_index;
    if (c.starts_with("/assets/index-") && c.ends_with(".css")) ++styles_index;
  }
  EXPECT_EQ(polices, 62);
  EXPECT_EQ(scripts_index, 1);
  EXPECT_EQ(styles_index, 1);
  EXPECT_TRUE(servis.contains("/heritage/application.js"));
  EXPECT_TRUE(servis.contains("/heritage/application.css"));
}

TEST(Ressources, EveryPathServesTheBuildsBytesAndType) {
  for (const auto& a : zelmo::actifs::table()) {
    SCOPED_TRACE(std::string(a.chemin));
    const auto r = servir(a.chemin);
    ASSERT_TRUE(r.has_value());
    const std::string attendu = lire(interface_construite / std::string(a.chemin.substr(1)));
    EXPECT_EQ(std::string(r->octets.begin(), r->octets.end()), attendu);
    EXPECT_EQ(r->type_mime, type_mime(a.chemin));
    EXPECT_EQ(r->politique_contenu.has_value(), a.chemin.ends_with(".html"));
  }
}

TEST(Ressources, RootIsIndexAndHtmlCarriesThePolicy) {
  const auto racine = servir("/");
  const auto index = servir("/index.html");
  ASSERT_TRUE(racine && index);
  EXPECT_EQ(racine->octets, index->octets);
  EXPECT_EQ(index->type_mime, "text/html; charset=utf-8");
  ASSERT_TRUE(index->politique_contenu);
  EXPECT_EQ(*index->politique_contenu,
            "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:");
}

TEST(Ressources, UnknownPathsAreNotServed) {
  for (const char* chemin : {"", "/inconnu.js", "/index.html/", "/INDEX.HTML", "/assets", "/../index.html",
                             "/heritage/application.js.map", "index.html"})
    EXPECT_FALSE(servir(chemin).has_value()) << chemin;
}

TEST(Ressources, MimeTypesByExtension) {
  const std::pair<const char*, const char*> cas[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-AbC123.js", "text/javascript; charset=utf-8"},
      {"/heritage/application.css", "text/css; charset=utf-8"},
      {"/assets/public-sans-latin-400-normal-x.woff2", "font/woff2"},
      {"/assets/public-sans-latin-400-normal-x.woff", "font/woff"},
      {"/image.svg", "image/svg+xml"},
      {"/image.png", "image/png"},
      {"/sans-extension", "application/octet-stream"},
      {"/dossier.js/fichier", "application/octet-stream"},
  };
  for (const auto& [chemin, type] : cas) EXPECT_EQ(type_mime(chemin), type) << chemin;
}

TEST(Ressources, DamagedStreamIsRefused) {
  const auto& premier = zelmo::actifs::table().front();
  zelmo::actifs::Actif tronque = premier;
  tronque.taille_compressee /= 2;
  EXPECT_FALSE(zelmo::ressources::decompresser(tronque).has_value());
  zelmo::actifs::Actif mauvaise_taille = premier;
  mauvaise_taille.taille += 1;
  EXPECT_FALSE(zelmo::ressources::decompresser(mauvaise_taille).has_value());
}
