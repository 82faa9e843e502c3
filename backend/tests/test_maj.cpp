// The updater: version order, Minisign verification against signatures made by minisign itself,
// forgeries refused with their reason, the signed comment tied to the version and file, the
// manifest, transfers against a loopback server, and the check–download–install flow.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <future>
#include <map>
#include <thread>

#include "maj/installation.hpp"
#include "maj/manifeste.hpp"
#include "maj/minisign.hpp"
#include "maj/operations.hpp"
#include "maj/service.hpp"
#include "maj/telechargement.hpp"
#include "maj/version.hpp"
#include "outils.hpp"
#include "socle/configuration.hpp"

namespace zelmo::tests {
namespace {

using namespace zelmo::maj;

// ---------------------------------------------------------------- versions

TEST(MajVersion, PrecedenceFollowsSemanticVersioning) {
  // Each is strictly below the next; equal spellings are grouped on one line.
  const std::vector<std::vector<const char*>> ordre = {
      {"0.3.0-alpha"},
      {"0.3.0"},
      {"0.9.9"},
      {"0.10.0"},
      {"1.0.0-alpha", "v1.0.0-alpha+build.7"},
      {"1.0.0-alpha.1"},
      {"1.0.0-alpha.beta"},
      {"1.0.0-alpha10"},  // alphanumeric identifiers compare in ASCII order: "alpha10" < "alpha2"
      {"1.0.0-alpha2"},
      {"1.0.0-beta"},
      {"1.0.0-beta.2"},
      {"1.0.0-beta.11"},
      {"1.0.0-rc.1"},
      {"1.0.0", "v1.0.0", "1.0.0+20250101"},
      {"1.0.1"},
      {"1.1.0"},
      {"2.0.0-0"},
      {"2.0.0-0.0"},
      {"2.0.0-1"},
      {"2.0.0-99999999999999999999999"},  // longer than 64 bits, still numeric
      {"2.0.0-a"},
      {"2.0.0"},
      {"18446744073709551615.0.0"},
  };
  // Every pair of spellings across all groups is compared, each pair in both orders: the same
  // group must give zero and an earlier group a negative result, which also checks antisymmetry.
  for (std::size_t i = 0; i < ordre.size(); ++i)
    for (std::size_t j = 0; j < ordre.size(); ++j)
      for (auto a : ordre[i])
        for (auto b : ordre[j]) {
          // A leading "v" and build metadata after '+' are accepted and ignored by the ordering,
          // as the grouped spellings show.
          const auto va = lire_version(a), vb = lire_version(b);
          ASSERT_TRUE(va && vb) << a << " / " << b;
          const auto c = comparer(*va, *vb);
          // Only the sign of comparer is checked, never its magnitude.
          EXPECT_EQ(c == 0, i == j) << a << " / " << b;
          EXPECT_EQ(c < 0, i < j) << a << " / " << b;
        }
}

TEST(MajVersion, MalformedVersionsAreRefused) {
  // Refused: missing or extra parts, leading zeros in numeric parts and numeric prerelease
  // identifiers, empty identifiers, surrounding blanks, non-ASCII or underscore, a capital or
  // doubled v, a leading sign, and a major part one past the 64-bit maximum.
  for (const char* v : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.03", "1.2.3-", "1.2.3-01", "1.2.3-a..b",
                        "1.2.3-.a", "1.2.3+", "1.2.3+a..b", " 1.2.3", "1.2.3 ", "1.2.3\n", "1.2.3-é", "V1.2.3",
                        "vv1.2.3", "1.2.x", "-1.2.3", "1..3", "1.2.3-a_b", "18446744073709551616.0.0", "+1.2.3"})
    EXPECT_FALSE(lire_version(v)) << '"' << v << '"';
  // Leading zeros are allowed in alphanumeric identifiers such as "0a" and "01a" and anywhere in
  // build metadata such as "001".
  for (const char* v : {"0.0.0", "v1.2.3", "1.2.3-0", "1.2.3-0a", "1.2.3-01a", "1.2.3+001", "1.2.3-x-y.z+a-b.c"})
    EXPECT_TRUE(lire_version(v)) << v;
}

// ---------------------------------------------------------------- Minisign

std::string base64(std::string_view octets) {
  // The standard alphabet with padding, the form minisign files are written in.
  std::string t(sodium_base64_encoded_len(octets.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(t.data(), t.size(), reinterpret_cast<const unsigned char*>(octets.data()), octets.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // sodium_base64_encoded_len counts the terminating NUL, so the buffer is one byte longer than
  // the text and pop_back removes it.
  t.pop_back();
  return t;
}

// The text length bounds the decoded size, since decoding never grows the data; n receives the
// count of decoded bytes and the buffer is cut to it.
std::string debase64(std::string_view texte) {
  std::string o(texte.size(), '\0');
  std::size_t n = 0;
  sodium_base642bin(reinterpret_cast<unsigned char*>(o.data()), o.size(), texte.data(), texte.size(), nullptr, &n,
                    nullptr, sodium_base64_VARIANT_ORIGINAL);
  o.resize(n);
  return o;
}

// Splits on '\n' only: a '\r' from a CRLF file stays at the end of its line, and a final line end
// adds no empty line.
std::vector<std::string> lignes(const std::string& texte) {
  std::vector<std::string> l;
  std::istringstream f(texte);
  for (std::string ligne; std::getline(f, ligne);) l.push_back(ligne);
  return l;
}

// A line end is appended after every line, so joindre(lignes(t)) gives t back whenever t ends with
// one.
std::string joindre(const std::vector<std::string>& l) {
  std::string t;
  for (const auto& x : l) t += x + "\n";
  return t;
}

// Bytes that look like a program for this machine: an ELF header (64-bit, little-endian, x86-64),
// then enough varied bytes to take several reads.
std::string paquet_factice(std::size_t taille = 200 * 1024, unsigned graine = 1) {
  // The 32-byte seed has graine as its first byte and zeros after, so the same graine always gives
  // the same bytes and different values give different packages.
  std::string p(taille, '\0');
  randombytes_buf_deterministic(p.data(), p.size(), std::array<unsigned char, 32>{static_cast<unsigned char>(graine)}.data());
  // Magic, class 2 (64-bit), data 1 (little-endian), version 1, padding, then e_type 3 and
  // e_machine 0x3e (x86-64), both little-endian.
  const unsigned char entete[20] = {0x7f, 'E', 'L', 'F', 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0x3e, 0};
  std::memcpy(p.data(), entete, sizeof entete);
  return p;
}

// Two key pairs made by minisign, and signatures it makes on request.
class Minisign : public ::testing::Test {
 protected:
  // Both key pairs are made once for the whole suite; -W makes keys without a password, so signing
  // needs no input.
  static void SetUpTestSuite() {
    dossier_ = new DossierTemporaire();
    for (const char* nom : {"a", "b"}) {
      // Paths are single-quoted because the command goes through the shell.
      const std::string commande = "minisign -G -W -p '" + (*dossier_ / (std::string(nom) + ".pub")).string() +
                                   "' -s '" + (*dossier_ / (std::string(nom) + ".key")).string() + "' >/dev/null 2>&1";
      ASSERT_EQ(std::system(commande.c_str()), 0) << "minisign est nécessaire (scripts/installer-dependances.sh)";
    }
  }
  static void TearDownTestSuite() {
    delete dossier_;
    dossier_ = nullptr;
  }
  static fs::path chemin(const std::string& nom) { return *dossier_ / nom; }
  // The configured form of a key: the Base64 of the whole .pub file.
  static std::string cle(const char* nom) { return base64(lire_fichier(chemin(std::string(nom) + ".pub"))); }
  // Signs `contenu` with key `nom` ("ED" unless `legacy`), with a trusted comment; the .minisig text.
  static std::string signer(const std::string& contenu, const char* nom, const std::string& commentaire,
                            bool legacy = false) {
    // The static counter gives every signed file a new name in the suite folder, so earlier
    // signatures are never overwritten.
    static int compteur = 0;
    const fs::path fichier = chemin("f" + std::to_string(++compteur));
    ecrire_fichier(fichier, contenu);
    // -l asks for a legacy signature over the content itself instead of the default prehashed one;
    // -t sets the trusted comment, which the global signature covers.
    const std::string commande = std::string("minisign -S ") + (legacy ? "-l " : "") + "-s '" +
                                 chemin(std::string(nom) + ".key").string() + "' -m '" + fichier.string() + "' -x '" +
                                 fichier.string() + ".minisig' -t '" + commentaire + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(commande.c_str()), 0);
    return lire_fichier(fichier.string() + ".minisig");
  }
  // Key and signature are parsed separately, so a failure in either comes back as the same Echec
  // text the tests look for, and only then is the content verified.
  static Resultat<std::string, std::string> verifier_texte(const std::string& cle_b64, const std::string& champ,
                                                           const std::string& contenu) {
    auto c = lire_cle_publique(cle_b64);
    if (!c) return Echec{c.erreur()};
    auto s = lire_signature(champ);
    if (!s) return Echec{s.erreur()};
    return verifier(*c, *s, contenu);
  }
  // Created in SetUpTestSuite and deleted in TearDownTestSuite; inline so the static needs no
  // definition outside the class.
  static inline DossierTemporaire* dossier_ = nullptr;
};

TEST_F(Minisign, SignaturesMadeByMinisignVerifyInEveryForm) {
  const std::string paquet = paquet_factice();
  for (bool legacy : {false, true}) {
    const std::string sig = signer(paquet, "a", "version:0.3.1 file:zelmo", legacy);
    // A minisign signature file has four lines: untrusted comment, signature, trusted comment,
    // global signature.
    ASSERT_EQ(lignes(sig).size(), 4u);
    // The first Base64 characters of the signature line encode the two algorithm bytes named in
    // the trailing comment.
    EXPECT_EQ(lignes(sig)[1].substr(0, 2), legacy ? "RW" : "RU") << "legacy=" << legacy;  // "Ed" or "ED"
    std::string crlf;
    for (const auto& l : lignes(sig)) crlf += l + "\r\n";
    // The same signature in every form the field accepts: Base64 of the whole file, the file text
    // itself, CRLF line ends, and blanks around.
    const std::pair<const char*, std::string> formes[] = {
        {"Base64 of the file", base64(sig)},
        {"the text itself", sig},
        {"CRLF line ends", crlf},
        {"surrounded by white space", "\n  " + base64(sig) + " \n"},
    };
    for (const auto& [forme, champ] : formes) {
      auto r = verifier_texte(cle("a"), champ, paquet);
      ASSERT_TRUE(r) << forme << " legacy=" << legacy << " : " << r.erreur();
      // On success the result is the trusted comment, which the caller then checks against the
      // expected version and file.
      EXPECT_EQ(*r, "version:0.3.1 file:zelmo");
    }
    // The same through a file descriptor, as installed packages are checked.
    const fs::path f = chemin(legacy ? "disque-l" : "disque");
    ecrire_fichier(f, paquet);
    const int fd = ::open(f.c_str(), O_RDONLY);
    // verifier_descripteur reads the content from an open descriptor instead of memory, the way an
    // installed package is checked.
    auto r = verifier_descripteur(*lire_cle_publique(cle("a")), *lire_signature(sig), fd, 1 << 20);
    ::close(fd);
    EXPECT_TRUE(r) << (r ? "" : r.erreur());
  }
  // An empty file can be signed and checked too.
  EXPECT_TRUE(verifier_texte(cle("a"), signer("", "a", "version:1.0.0 file:x"), ""));
}

TEST_F(Minisign, ForgeriesAreRefusedWithTheirReason) {
  const std::string paquet = paquet_factice();
  const std::string sig_ed = signer(paquet, "a", "version:0.3.1 file:zelmo");
  const std::string sig_legacy = signer(paquet, "a", "version:0.3.1 file:zelmo", true);
  const std::string sig_b = signer(paquet, "b", "version:0.3.1 file:zelmo");
  // Helpers to decode line i of a signature, replace line i, and flip the lowest bit of byte i.
  const auto ligne_decodee = [](const std::string& sig, std::size_t i) { return debase64(lignes(sig)[i]); };
  const auto remplacer_ligne = [](const std::string& sig, std::size_t i, const std::string& nouvelle) {
    auto l = lignes(sig);
    l[i] = nouvelle;
    return joindre(l);
  };
  const auto octet_inverse = [](std::string s, std::size_t i) {
    s[i] = static_cast<char>(s[i] ^ 0x01);  // a real change whatever the byte was
    return s;
  };

  struct Cas {
    const char* nom;
    std::string signature;
    std::string contenu;
    const char* raison;  // nullptr: accepted
  };
  // A decoded signature line is 2 algorithm bytes, 8 key id bytes and 64 signature bytes, 74 in
  // all; copying bytes 2 to 9 from key a's signature gives key b's signature key a's id, so it
  // passes the id check and must fail on the signature itself.
  std::string avec_id_a = ligne_decodee(sig_b, 1);
  std::memcpy(avec_id_a.data() + 2, ligne_decodee(sig_ed, 1).data() + 2, 8);
  std::string algo_ed = ligne_decodee(sig_ed, 1);
  // Lowercase 'd' relabels the prehashed signature as legacy, so it is checked against the raw
  // content and fails as a mismatch rather than as an unknown algorithm.
  algo_ed[1] = 'd';
  std::string algo_inconnu = ligne_decodee(sig_ed, 1);
  algo_inconnu[1] = 'X';
  // The global signature covers the signature and the trusted comment together, so changing the
  // version in the comment is detected.
  const std::string commentaire_modifie = "trusted comment: version:0.3.2 file:zelmo";
  // Each case names a signature text, the content and an expected fragment of the error, nullptr
  // meaning accepted; editing the untrusted comment still verifies, since no signature covers it.
  const Cas cas[] = {
      {"genuine (prehashed)", sig_ed, paquet, nullptr},
      {"genuine (legacy)", sig_legacy, paquet, nullptr},
      {"untrusted comment edited (not authenticated)", remplacer_ligne(sig_ed, 0, "untrusted comment: autre"), paquet,
       nullptr},
      {"flipped byte at the start of the file", sig_ed, octet_inverse(paquet, 30), "ne correspond pas au paquet"},
      {"flipped byte at the end of the file", sig_ed, octet_inverse(paquet, paquet.size() - 1),
       "ne correspond pas au paquet"},
      {"flipped byte in the file (legacy)", sig_legacy, octet_inverse(paquet, 100000), "ne correspond pas au paquet"},
      {"file one byte shorter", sig_ed, paquet.substr(0, paquet.size() - 1), "ne correspond pas au paquet"},
      {"file one byte longer", sig_ed, paquet + "x", "ne correspond pas au paquet"},
      {"flipped byte in the signature", remplacer_ligne(sig_ed, 1, base64(octet_inverse(ligne_decodee(sig_ed, 1), 40))),
       paquet, "ne correspond pas au paquet"},
      {"prehashed relabelled as legacy", remplacer_ligne(sig_ed, 1, base64(algo_ed)), paquet,
       "ne correspond pas au paquet"},
      {"unknown algorithm", remplacer_ligne(sig_ed, 1, base64(algo_inconnu)), paquet, "algorithme de signature inconnu"},
      {"trusted comment edited", remplacer_ligne(sig_ed, 2, commentaire_modifie), paquet, "commentaire de confiance modifié"},
      {"flipped byte in the global signature",
       remplacer_ligne(sig_ed, 3, base64(octet_inverse(ligne_decodee(sig_ed, 3), 5))), paquet,
       "commentaire de confiance modifié"},
      {"made with another key", sig_b, paquet, "autre clé"},
      {"another key's signature under our key id", remplacer_ligne(sig_b, 1, base64(avec_id_a)), paquet,
       "ne correspond pas au paquet"},
      {"three lines", joindre({lignes(sig_ed)[0], lignes(sig_ed)[1], lignes(sig_ed)[2]}), paquet, "quatre lignes"},
      {"five lines", sig_ed + "x\n", paquet, "quatre lignes"},
      {"signature line cut short", remplacer_ligne(sig_ed, 1, lignes(sig_ed)[1].substr(0, 96)), paquet, "74 octets"},
      {"signature of 73 bytes", remplacer_ligne(sig_ed, 1, base64(ligne_decodee(sig_ed, 1).substr(0, 73))), paquet,
       "74 octets"},
      {"signature of 75 bytes", remplacer_ligne(sig_ed, 1, base64(ligne_decodee(sig_ed, 1) + "x")), paquet, "74 octets"},
      {"global signature of 63 bytes", remplacer_ligne(sig_ed, 3, base64(ligne_decodee(sig_ed, 3).substr(0, 63))), paquet,
       "64 octets"},
      {"global signature of 65 bytes", remplacer_ligne(sig_ed, 3, base64(ligne_decodee(sig_ed, 3) + "x")), paquet,
       "64 octets"},
      {"no trusted comment prefix", remplacer_ligne(sig_ed, 2, "version:0.3.1 file:zelmo"), paquet, "troisième ligne"},
      {"no untrusted comment line", remplacer_ligne(sig_ed, 0, "commentaire"), paquet, "Base64"},
      {"white space inside the Base64", remplacer_ligne(sig_ed, 1, lignes(sig_ed)[1].insert(10, " ")), paquet,
       "74 octets"},
      {"empty field", "", paquet, "quatre lignes"},
      {"not Base64 at all", "pas une signature !", paquet, "Base64"},
  };
  for (const auto& c : cas) {
    auto r = verifier_texte(cle("a"), c.signature, c.contenu);
    if (!c.raison) {
      EXPECT_TRUE(r) << c.nom << " : " << (r ? "" : r.erreur());
      continue;
    }
    // An assertion, so erreur() below is only read on a failed result.
    ASSERT_FALSE(r) << c.nom;
    EXPECT_NE(r.erreur().find(c.raison), std::string::npos) << c.nom << " : " << r.erreur();
    // The Base64 form of the same forgery is refused for the same reason.
    if (!c.signature.empty() && c.signature.starts_with("untrusted")) {
      auto r64 = verifier_texte(cle("a"), base64(c.signature), c.contenu);
      ASSERT_FALSE(r64) << c.nom;
      EXPECT_EQ(r64.erreur(), r.erreur()) << c.nom;
    }
  }
}

TEST_F(Minisign, MalformedPublicKeysAreRefused) {
  const std::string pub = lire_fichier(chemin("a.pub"));
  const auto l = lignes(pub);
  // A key line decodes to 2 algorithm bytes, 8 id bytes and 32 key bytes, 42 in all, as the 41-
  // and 43-byte cases imply.
  const std::string ligne = debase64(l[1]);
  std::string autre_algo = ligne;
  // Changing the second algorithm byte to 'D' gives a label other than the Ed key algorithm.
  autre_algo[1] = 'D';
  const std::pair<const char*, std::string> cas[] = {
      {"key line of 41 bytes", joindre({l[0], base64(ligne.substr(0, 41))})},
      {"key line of 43 bytes", joindre({l[0], base64(ligne + "x")})},
      {"not an Ed key", joindre({l[0], base64(autre_algo)})},
      {"key line alone", joindre({l[1]})},
      {"no comment", joindre({"commentaire", l[1]})},
      {"three lines", joindre({l[0], l[1], l[1]})},
  };
  for (const auto& [nom, fichier] : cas) EXPECT_FALSE(lire_cle_publique(base64(fichier))) << nom;
  // Cut inside the key line, whatever the length of the generated key's comment.
  EXPECT_FALSE(lire_cle_publique(base64(pub).substr(0, base64(pub).size() - 12))) << "truncated Base64";
  EXPECT_FALSE(lire_cle_publique("")) << "empty";
  // The minisign file with or without its final line end, and with CRLF.
  EXPECT_TRUE(lire_cle_publique(base64(pub)));
  // The file without its final line end.
  EXPECT_TRUE(lire_cle_publique(base64(pub.substr(0, pub.size() - 1))));
  EXPECT_TRUE(lire_cle_publique(base64(l[0] + "\r\n" + l[1] + "\r\n")));
  // The key id is shown as minisign shows it.
  EXPECT_NE(l[0].find(identifiant_affiche(lire_cle_publique(base64(pub))->identifiant)), std::string::npos) << l[0];
  // Ids whose high bytes are zero are shown without leading zeros, as minisign writes them.
  EXPECT_EQ(identifiant_affiche({0x11, 0x16, 0x37, 0xA0, 0x59, 0xEF, 0xE1, 0x00}), "E1EF59A0371611");
  EXPECT_EQ(identifiant_affiche({0x01, 0, 0, 0, 0, 0, 0, 0}), "1");
}

TEST(MajConfiguration, TheConfiguredKeyIsAMinisignPublicKey) {
  // The key built into the configuration must parse; the manifest address is the source address
  // plus the fixed latest-release path, and it must use HTTPS.
  auto cle = lire_cle_publique(configuration::cle_mise_a_jour);
  EXPECT_TRUE(cle) << cle.erreur();
  EXPECT_EQ(configuration::adresse_manifeste,
            std::string(configuration::adresse_source) + "/releases/latest/download/latest.json");
  EXPECT_TRUE(configuration::adresse_manifeste.starts_with("https://"));
}

TEST(MajCommentaire, TheSignedCommentNamesTheVersionAndTheFile) {
  struct Cas {
    const char* commentaire;
    const char* version;
    bool accepte;
  };
  // Accepted only with exactly one "version:" token naming the expected version, a leading "v"
  // allowed on either side, and exactly one "file:" token naming the expected file, tokens split
  // by space or tab with other tokens allowed. The match is exact: "0.3.10" is not "0.3.1", and a
  // prerelease or build suffix differs even where version order would ignore the build.
  const Cas cas[] = {
      {"version:0.3.1 file:zelmo-linux-x86_64", "0.3.1", true},
      {"file:zelmo-linux-x86_64\tversion:0.3.1", "0.3.1", true},
      {"timestamp:1738000000 version:0.3.1 file:zelmo-linux-x86_64", "0.3.1", true},
      {"version:v0.3.1 file:zelmo-linux-x86_64", "0.3.1", true},
      {"version:0.3.1 file:zelmo-linux-x86_64", "v0.3.1", true},
      // minisign's default comment names no version
      {"timestamp:1738000000\tfile:zelmo-linux-x86_64", "0.3.1", false},
      // a validly signed older package announced as newer
      {"version:0.3.0 file:zelmo-linux-x86_64", "0.3.1", false},
      {"version:0.3.10 file:zelmo-linux-x86_64", "0.3.1", false},
      {"version:0.3.1-rc.1 file:zelmo-linux-x86_64", "0.3.1", false},
      {"version:0.3.1+autre file:zelmo-linux-x86_64", "0.3.1", false},
      {"version:0.3.1 version:0.3.0 file:zelmo-linux-x86_64", "0.3.1", false},
      {"version:0.3.1 file:zelmo-linux-aarch64", "0.3.1", false},
      {"version:0.3.1 file:zelmo-linux-x86_64 file:autre", "0.3.1", false},
      {"version:0.3.1", "0.3.1", false},
      {"version: 0.3.1 file:zelmo-linux-x86_64", "0.3.1", false},
      {"", "0.3.1", false},
  };
  for (const auto& c : cas)
    EXPECT_EQ(static_cast<bool>(verifier_commentaire(c.commentaire, c.version, "zelmo-linux-x86_64")), c.accepte)
        << '"' << c.commentaire << "\" / " << c.version;
}

// ---------------------------------------------------------------- manifest

TEST(MajManifeste, StrictReading) {
  const std::string plateformes =
      R"("platforms":{"linux-x86_64":{"url":"https://forge.example.org/z","signature":"c2ln"}})";
  struct Cas {
    const char* nom;
    std::string texte;
    const char* raison;  // nullptr: read
  };
  // Each failing case drops, mistypes or repeats one member, at top level or inside an entry,
  // nests 40 arrays, or passes taille_max_manifeste through the notes alone; the reason is matched
  // as a fragment of the message.
  const Cas cas[] = {
      {"complete", R"({"version":"0.3.1","notes":"Corrige l'export","pub_date":"2025-01-31T12:00:00Z",)" + plateformes + "}",
       nullptr},
      {"without notes nor date", R"({"version":"0.3.1",)" + plateformes + "}", nullptr},
      {"unknown members ignored", R"({"version":"0.3.1","autre":[1,{"x":null}],)" + plateformes + "}", nullptr},
      {"with white space around", " \n" + std::string(R"({"version":"0.3.1",)") + plateformes + "}\n", nullptr},
      {"not JSON", "<html>", "JSON valide"},
      {"empty", "", "JSON valide"},
      {"two values", R"({"version":"0.3.1",)" + plateformes + "} {}", "JSON valide"},
      {"an array", "[]", "objet JSON"},
      {"no version", "{" + plateformes + "}", "« version » manque"},
      {"version as a number", R"({"version":3,)" + plateformes + "}", "« version » n'est pas un texte"},
      {"version not semantic", R"({"version":"0.3",)" + plateformes + "}", "n'est pas un numéro de version"},
      {"notes as null", R"({"version":"0.3.1","notes":null,)" + plateformes + "}", "« notes »"},
      {"date as a number", R"({"version":"0.3.1","pub_date":1,)" + plateformes + "}", "« pub_date »"},
      {"no platforms", R"({"version":"0.3.1"})", "« platforms » manque"},
      {"platforms as an array", R"({"version":"0.3.1","platforms":[]})", "« platforms » n'est pas un objet"},
      {"entry not an object", R"({"version":"0.3.1","platforms":{"linux-x86_64":"x"}})", "n'est pas un objet"},
      {"entry without url", R"({"version":"0.3.1","platforms":{"linux-x86_64":{"signature":"x"}}})", "« url » manque"},
      {"entry without signature", R"({"version":"0.3.1","platforms":{"linux-x86_64":{"url":"https://x/y"}}})",
       "« signature » manque"},
      {"duplicate version", R"({"version":"0.3.1","version":"9.9.9",)" + plateformes + "}", "deux fois"},
      {"duplicate inside an entry",
       R"({"version":"0.3.1","platforms":{"linux-x86_64":{"url":"https://a/b","url":"https://c/d","signature":"x"}}})",
       "deux fois"},
      {"invalid UTF-8", std::string(R"({"version":"0.3.1","notes":"\xff",)") + plateformes + "}", "JSON valide"},
      {"deep nesting", R"({"version":"0.3.1","x":)" + std::string(40, '[') + std::string(40, ']') + "," + plateformes + "}",
       "imbrication"},
      {"larger than the limit", R"({"version":"0.3.1","notes":")" + std::string(taille_max_manifeste, 'a') + "\"," +
                                    plateformes + "}",
       "trop volumineux"},
  };
  for (const auto& c : cas) {
    // For accepted cases the version and the single entry's url are read back.
    auto m = lire_manifeste(c.texte);
    if (!c.raison) {
      ASSERT_TRUE(m) << c.nom << " : " << m.erreur();
      EXPECT_EQ(m->version, "0.3.1");
      ASSERT_TRUE(m->plateformes.contains("linux-x86_64")) << c.nom;
      EXPECT_EQ(m->plateformes.at("linux-x86_64").url, "https://forge.example.org/z");
      continue;
    }
    ASSERT_FALSE(m) << c.nom;
    EXPECT_NE(m.erreur().find(c.raison), std::string::npos) << c.nom << " : " << m.erreur();
  }
  auto complet = lire_manifeste(cas[0].texte);
  EXPECT_EQ(complet->notes, "Corrige l'export");
  EXPECT_EQ(complet->date, "2025-01-31T12:00:00Z");
  // Absent notes read as an empty string, whereas notes given as null are refused, not treated as
  // absent.
  EXPECT_EQ(lire_manifeste(cas[1].texte)->notes, "");
}

TEST(MajManifeste, PackageFileNameFromItsAddress) {
  // The name is the last path segment, percent-decoded, after query and fragment are dropped, with
  // the scheme compared without regard to case. Refused: an empty segment, "..", an encoded slash,
  // plain HTTP here, other schemes, user info, and addresses without a scheme and host.
  const std::pair<const char*, const char*> cas[] = {
      {"https://forge.example.org/zelmo/zelmo/releases/download/v0.3.1/zelmo-linux-x86_64", "zelmo-linux-x86_64"},
      {"https://h/a/zelmo%20linux?x=1#y", "zelmo linux"},
      {"HTTPS://h/zelmo", "zelmo"},
      {"https://h/", nullptr},
      {"https://h", nullptr},
      {"https://h/a/..", nullptr},
      {"https://h/a%2Fb", nullptr},
      {"http://h/zelmo", nullptr},  // plain HTTP outside tests
      {"ftp://h/zelmo", nullptr},
      {"file:///usr/bin/zelmo", nullptr},
      {"https://user@h/zelmo", nullptr},
      {"zelmo", nullptr},
      {"/releases/zelmo", nullptr},
  };
  for (const auto& [url, nom] : cas) {
    const auto lu = nom_fichier_url(url, false);
    if (nom)
      EXPECT_EQ(lu, std::optional<std::string>(nom)) << url;
    else
      EXPECT_FALSE(lu) << url << " → " << lu.value_or("");
  }
  // The second argument allows plain HTTP, as for the loopback test server.
  EXPECT_EQ(nom_fichier_url("http://127.0.0.1:8080/p/zelmo", true), std::optional<std::string>("zelmo"));
}

// ---------------------------------------------------------------- transfers

// A loopback HTTP server answering each request from a table of paths to raw answers.
class ServeurLocal {
 public:
  explicit ServeurLocal(std::map<std::string, std::string> reponses) : reponses_(std::move(reponses)) {
    // The zeroed address has port 0, so bind lets the system pick a free loopback port, read back
    // with getsockname, and parallel tests never collide.
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket_, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse);
    socklen_t taille = sizeof adresse;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&adresse), &taille);
    port_ = ntohs(adresse.sin_port);
    ::listen(socket_, 8);
    // A single thread serves connections one at a time until arret_ is set or accept fails.
    fil_ = std::thread([this] {
      for (;;) {
        const int client = ::accept(socket_, nullptr, nullptr);
        if (client < 0 || arret_) {
          if (client >= 0) ::close(client);
          return;
        }
        std::string requete;
        char tampon[4096];
        // Reads only up to the blank line that ends the headers; a request body is never read, and
        // a closed connection ends the loop with what arrived.
        while (requete.find("\r\n\r\n") == std::string::npos) {
          const ssize_t n = ::recv(client, tampon, sizeof tampon, 0);
          if (n <= 0) break;
          requete.append(tampon, static_cast<std::size_t>(n));
        }
        // The path is the text between the first and second spaces of the request line: "GET /gros
        // HTTP/1.1" gives "/gros". Unknown paths get a 404 with an empty body.
        const auto debut = requete.find(' ') + 1;
        const std::string chemin = requete.substr(debut, requete.find(' ', debut) - debut);
        const auto it = reponses_.find(chemin);
        const std::string reponse =
            it != reponses_.end() ? it->second : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        ::send(client, reponse.data(), reponse.size(), MSG_NOSIGNAL);
        ::shutdown(client, SHUT_RDWR);
        ::close(client);
      }
    });
  }
  ~ServeurLocal() {
    // The flag is set before the wake-up connection below, so the thread closes that connection
    // and exits instead of serving it.
    arret_ = true;
    ::shutdown(socket_, SHUT_RDWR);
    // accept() may not wake on shutdown everywhere: one last connection releases it.
    const int c = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    adresse.sin_port = htons(port_);
    ::connect(c, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse);
    ::close(c);
    // Joining before the listening socket is closed keeps the thread from ever using a closed
    // descriptor.
    fil_.join();
    ::close(socket_);
  }
  // Addresses are plain HTTP on loopback, so transfers to them need http_permis.
  std::string url(const std::string& chemin) const { return "http://127.0.0.1:" + std::to_string(port_) + chemin; }

 private:
  std::map<std::string, std::string> reponses_;
  int socket_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> arret_{false};
  std::thread fil_;
};

// Content-Length is the body size and Connection: close ends the exchange after it; each extra
// header must end in CRLF itself.
std::string reponse_http(const std::string& corps, const std::string& entetes = "") {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(corps.size()) + "\r\nConnection: close\r\n" + entetes +
         "\r\n" + corps;
}

TEST(MajTransfert, AnswersOfAServer) {
  const std::string corps = R"({"version":"0.3.1"})";
  // Four chunks of 0x10 = 16 bytes make 64 bytes, then the zero-length chunk; with no
  // Content-Length, only counting received data can enforce a limit.
  std::string decoupe = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
  for (int i = 0; i < 4; ++i) decoupe += "10\r\n" + std::string(16, 'a') + "\r\n";
  decoupe += "0\r\n\r\n";
  ServeurLocal serveur({
      {"/manifeste", reponse_http(corps)},
      {"/releases/latest/download/latest.json",
       "HTTP/1.1 302 Found\r\nLocation: /releases/download/v0.3.1/latest.json\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
      {"/releases/download/v0.3.1/latest.json", reponse_http(corps)},
      {"/vers-un-fichier",
       "HTTP/1.1 302 Found\r\nLocation: file:///etc/hostname\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
      {"/gros", reponse_http(std::string(100, 'x'))},
      {"/decoupe", decoupe},
      {"/erreur", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
  });
  // Plain HTTP is allowed for the test server; fermeture adds a stop flag already set, as when the
  // program is closing.
  OptionsTransfert tests;
  tests.http_permis = true;
  const std::atomic<bool> programme_ferme{true};
  OptionsTransfert fermeture = tests;
  fermeture.arret = &programme_ferme;
  struct Cas {
    const char* nom;
    std::string url;
    OptionsTransfert options;
    const char* raison;  // nullptr: the body is `corps` (or the chunked 64 bytes)
  };
  // With a limit of 50 bytes the 19-byte JSON body passes, "/gros" fails on its announced 100
  // bytes and "/decoupe" on its 64 received bytes; a redirection to a file: address and plain HTTP
  // without permission both fail as impossible downloads.
  const Cas cas[] = {
      {"a plain answer", serveur.url("/manifeste"), tests, nullptr},
      {"a redirection, as release hosts do", serveur.url("/releases/latest/download/latest.json"), tests, nullptr},
      {"a missing file", serveur.url("/absent"), tests, "répondu 404"},
      {"a server error", serveur.url("/erreur"), tests, "répondu 500"},
      {"a redirection to a local file", serveur.url("/vers-un-fichier"), tests, "téléchargement impossible"},
      {"larger than announced limit", serveur.url("/gros"), tests, "trop volumineuse"},
      {"chunked, larger than the limit", serveur.url("/decoupe"), tests, "trop volumineuse"},
      {"plain HTTP in a release", serveur.url("/manifeste"), OptionsTransfert{}, "téléchargement impossible"},
      {"nobody listening", "http://127.0.0.1:9/latest.json", tests, "téléchargement impossible"},
      {"the program closing", serveur.url("/manifeste"), fermeture, "ZELMO se ferme"},
  };
  for (const auto& c : cas) {
    auto r = telecharger_texte(c.url, 50, c.options);
    if (!c.raison) {
      EXPECT_TRUE(r) << c.nom << " : " << (r ? "" : r.erreur());
      if (r) EXPECT_EQ(*r, corps) << c.nom;
      continue;
    }
    ASSERT_FALSE(r) << c.nom << " : " << *r;
    EXPECT_NE(r.erreur().find(c.raison), std::string::npos) << c.nom << " : " << r.erreur();
  }
  // Into a file, within the limit.
  DossierTemporaire t;
  const int fd = ::open((t / "f").c_str(), O_RDWR | O_CREAT, 0600);
  // A limit of 64 fits the chunked body exactly, and the result is the count of bytes written to
  // the descriptor.
  auto ecrit = telecharger_fichier(serveur.url("/decoupe"), fd, 64, tests);
  ::close(fd);
  ASSERT_TRUE(ecrit) << ecrit.erreur();
  EXPECT_EQ(*ecrit, 64u);
  EXPECT_EQ(lire_fichier(t / "f"), std::string(64, 'a'));
}

// ---------------------------------------------------------------- the service

TEST(MajEmplacement, PackageManagersKeepTheirFiles) {
  // Writability probes that answer yes or no for any folder.
  const auto oui = [](const fs::path&) { return true; };
  const auto non = [](const fs::path&) { return false; };
  struct Cas {
    const char* programme;
    bool inscriptible;
    Emplacement attendu;
  };
  // Paths under /usr outside /usr/local, /opt and /snap are Systeme even when writable; elsewhere
  // the probe decides. "/usr/../home/…" shows the path is normalized before the test, and "/usrx"
  // that prefixes match whole components.
  const Cas cas[] = {
      {"/usr/bin/zelmo", true, Emplacement::Systeme},  // even for root, who can write there
      {"/usr/lib/zelmo/zelmo", true, Emplacement::Systeme},
      {"/opt/zelmo/zelmo", true, Emplacement::Systeme},
      {"/snap/zelmo/12/zelmo", true, Emplacement::Systeme},
      {"/usr/local/bin/zelmo", true, Emplacement::Inscriptible},
      {"/usr/local/bin/zelmo", false, Emplacement::Systeme},
      {"/home/ana/Applications/zelmo", true, Emplacement::Inscriptible},
      {"/home/ana/Applications/zelmo", false, Emplacement::Systeme},
      {"/usr/../home/ana/zelmo", true, Emplacement::Inscriptible},
      {"/usrx/zelmo", true, Emplacement::Inscriptible},
  };
  for (const auto& c : cas)
    EXPECT_EQ(examiner_emplacement(c.programme, c.inscriptible ? SondeInscriptible(oui) : SondeInscriptible(non)),
              c.attendu)
        << c.programme;
}

// A ServiceMiseAJour over an in-memory transport: publier sets the manifest and package, service()
// builds one for a given current version with key "a", downloads are counted, and a download can
// be made to break off.
class Service : public Minisign {
 protected:
  static constexpr const char* nom_paquet = "zelmo-linux-x86_64";
  static constexpr const char* url_paquet = "https://forge.example.org/zelmo/zelmo/releases/download/v0.3.1/zelmo-linux-x86_64";

  DossierTemporaire installe;
  std::string manifeste;
  std::string paquet;
  bool coupure = false;  // the download breaks off half way
  int telechargements = 0;
  bool inscriptible = true;
  // Declared after installe, so the folder already exists when this path is built from it.
  fs::path programme = installe / "zelmo";

  void SetUp() override {
    ecrire_fichier(programme, "ancien programme");
    // An unusual mode, 0751, so a test can see whether the installed file kept the old file's
    // mode.
    fs::permissions(programme, static_cast<fs::perms>(0751));
  }

  void publier(const std::string& version, const std::string& contenu, const std::string& signature,
               const std::string& notes = "Corrige l'export") {
    paquet = contenu;
    // The signature goes into the manifest as Base64 of the .minisig text, one of the forms the
    // reader accepts.
    manifeste = Json{{"version", version},
                     {"notes", notes},
                     {"platforms", {{"linux-x86_64", {{"url", url_paquet}, {"signature", base64(signature)}}}}}}
                    .dump();
  }

  std::unique_ptr<ServiceMiseAJour> service(const std::string& version = "0.3.0") {
    Transport t{
        [this](const std::string& url, std::size_t max) -> Resultat<std::string, std::string> {
          // Checks that the service fetches exactly the configured manifest address.
          EXPECT_EQ(url, "https://forge.example.org/zelmo/zelmo/releases/latest/download/latest.json");
          if (manifeste.size() > max) return Echec{std::string("trop")};
          return manifeste;
        },
        [this](const std::string& url, int fd, std::uint64_t) -> Resultat<std::uint64_t, std::string> {
          ++telechargements;
          EXPECT_EQ(url, url_paquet);
          // When coupure is set, half the package reaches the descriptor before the failure is
          // reported, so cleanup of a partial file is exercised.
          const std::size_t n = coupure ? paquet.size() / 2 : paquet.size();
          EXPECT_EQ(::write(fd, paquet.data(), n), static_cast<ssize_t>(n));
          if (coupure) return Echec{std::string("connexion interrompue")};
          return std::uint64_t{n};
        },
    };
    ReglagesMiseAJour r{std::string(configuration::adresse_manifeste), cle("a"), false, version, programme,
                        "linux-x86_64"};
    // The probe reads inscriptible at each call, so a test can change it between checks.
    return std::make_unique<ServiceMiseAJour>(r, t, [this](const fs::path&) { return inscriptible; });
  }

  // Every entry in the install folder besides the program itself is a leftover temporary package.
  std::vector<std::string> provisoires() const {
    std::vector<std::string> noms;
    for (const auto& e : fs::directory_iterator(installe.chemin()))
      if (e.path().filename() != "zelmo") noms.push_back(e.path().filename().string());
    return noms;
  }
  using Json = nlohmann::json;
};

TEST_F(Service, OffersOnlyAStrictlyNewerRelease) {
  const std::string p = paquet_factice();
  const std::string sig = signer(p, "a", "version:0.3.1 file:zelmo-linux-x86_64");
  struct Cas {
    const char* courante;
    const char* publiee;
    bool offerte;
  };
  // A release is offered only when strictly above the current version in precedence: a prerelease
  // of a newer version counts, "v0.3.0" equals 0.3.0, and 0.3.1-rc.1 is below 0.3.1.
  const Cas cas[] = {{"0.3.0", "0.3.1", true},   {"0.3.0", "0.3.1-rc.1", true}, {"0.3.0", "1.0.0", true},
                     {"0.3.0", "0.3.0", false},  {"0.3.0", "0.2.9", false},     {"0.3.0", "v0.3.0", false},
                     {"0.3.1", "0.3.1-rc.1", false}, {"0.9.0", "0.10.0", true}};
  for (const auto& c : cas) {
    publier(c.publiee, p, sig);
    // A failed result is a failed check; an empty inner value means nothing newer.
    auto r = service(c.courante)->verifier();
    ASSERT_TRUE(r) << r.erreur();
    EXPECT_EQ(r->has_value(), c.offerte) << c.courante << " → " << c.publiee;
    if (*r) {
      EXPECT_EQ((*r)->version, c.publiee);
      EXPECT_EQ((*r)->notes, "Corrige l'export");
      EXPECT_TRUE((*r)->installable);
    }
  }
  // A check that fails says why.
  manifeste = "<html>introuvable</html>";
  EXPECT_FALSE(service()->verifier());
  manifeste = R"({"version":"0.3.1","platforms":{"linux-aarch64":{"url":"https://h/z","signature":"x"}}})";
  auto sans = service()->verifier();
  ASSERT_FALSE(sans);
  EXPECT_NE(sans.erreur().find("aucun paquet pour linux-x86_64"), std::string::npos) << sans.erreur();
  // Neither these checks nor the earlier ones start a download.
  EXPECT_EQ(telechargements, 0);
}

TEST_F(Service, InstallsTheVerifiedPackageByRename) {
  const std::string p = paquet_factice();
  publier("0.3.1", p, signer(p, "a", "version:0.3.1 file:zelmo-linux-x86_64"));
  auto s = service();
  auto trouvee = s->verifier();
  ASSERT_TRUE(trouvee && *trouvee);
  // The handle from verifier names the checked release for the download and install calls.
  auto fait = s->telecharger_installer((*trouvee)->poignee);
  ASSERT_TRUE(fait) << fait.erreur();
  EXPECT_EQ(lire_fichier(programme), p);
  // permissions comes from the shared test tools and gives the mode bits.
  EXPECT_EQ(permissions(programme), 0751u) << "the old file's mode is kept";
  EXPECT_TRUE(provisoires().empty());
  // Download and install as two steps, the package waiting beside the program meanwhile.
  ecrire_fichier(programme, "ancien programme");
  auto s2 = service();
  const auto poignee = (*s2->verifier())->poignee;
  // telecharger alone leaves the verified package as one temporary file beside the program,
  // untouched until installer renames it over the program.
  ASSERT_TRUE(s2->telecharger(poignee));
  EXPECT_EQ(provisoires().size(), 1u);
  EXPECT_EQ(lire_fichier(programme), "ancien programme");
  ASSERT_TRUE(s2->installer(poignee));
  EXPECT_EQ(lire_fichier(programme), p);
  EXPECT_TRUE(provisoires().empty());
  // A package downloaded and never installed is removed with the service.
  ecrire_fichier(programme, "ancien programme");
  {
    auto s3 = service();
    ASSERT_TRUE(s3->telecharger((*s3->verifier())->poignee));
    EXPECT_EQ(provisoires().size(), 1u);
  }
  // Leaving the block destroys s3, which removes the downloaded but uninstalled package.
  EXPECT_TRUE(provisoires().empty());
  EXPECT_EQ(lire_fichier(programme), "ancien programme");
}

TEST_F(Service, RefusedPackagesLeaveTheProgramAsItWas) {
  const std::string p = paquet_factice();
  const std::string bon_commentaire = "version:0.3.1 file:zelmo-linux-x86_64";
  std::string altere = p;
  // Flipping the top bit of byte 5000 after signing the original content.
  altere[5000] = static_cast<char>(altere[5000] ^ 0x80);
  const std::string texte = "#!/bin/sh\necho pas un programme\n";
  struct Cas {
    const char* nom;
    std::string contenu;    // what the server sends
    std::string signature;  // of what, by whom
    bool coupure;
    const char* raison;
  };
  // Each reason comes from a different stage: the key, the content, the version or file in the
  // trusted comment, the program check on the content, and the transport.
  const Cas cas[] = {
      {"signed with another key", p, signer(p, "b", bon_commentaire), false, "autre clé"},
      {"altered after signing", altere, signer(p, "a", bon_commentaire), false, "ne correspond pas"},
      {"an older package announced as newer", p, signer(p, "a", "version:0.3.0 file:zelmo-linux-x86_64"), false,
       "version 0.3.0"},
      {"another platform's package", p, signer(p, "a", "version:0.3.1 file:zelmo-linux-aarch64"), false,
       "ne nomme pas le fichier"},
      {"minisign's default comment", p, signer(p, "a", "timestamp:1738000000\tfile:zelmo-linux-x86_64"), false,
       "ne nomme pas une version"},
      {"signed, but not a program", texte, signer(texte, "a", bon_commentaire), false, "pas un programme"},
      {"download broken off", p, signer(p, "a", bon_commentaire), true, "interrompue"},
  };
  for (const auto& c : cas) {
    publier("0.3.1", c.contenu, c.signature);
    coupure = c.coupure;
    auto s = service();
    const auto poignee = (*s->verifier())->poignee;
    auto fait = s->telecharger_installer(poignee);
    ASSERT_FALSE(fait) << c.nom;
    EXPECT_NE(fait.erreur().find(c.raison), std::string::npos) << c.nom << " : " << fait.erreur();
    // Whatever the stage of failure, the program and its mode are unchanged and no temporary file
    // remains.
    EXPECT_EQ(lire_fichier(programme), "ancien programme") << c.nom;
    EXPECT_EQ(permissions(programme), 0751u) << c.nom;
    EXPECT_TRUE(provisoires().empty()) << c.nom;
    // After a refusal nothing verified is kept, so installing with the same handle fails too.
    EXPECT_FALSE(s->installer(poignee)) << c.nom << ": nothing verified to install";
  }
}

TEST_F(Service, HandlesAndLocationsOutsideTheUsersReach) {
  const std::string p = paquet_factice();
  publier("0.3.1", p, signer(p, "a", "version:0.3.1 file:zelmo-linux-x86_64"));
  auto s = service();
  const auto premiere = (*s->verifier())->poignee;
  // The same release checked again keeps its handle (an installation under way goes on).
  EXPECT_EQ((*s->verifier())->poignee, premiere);
  // Another release replaces it: the earlier handle is refused.
  publier("0.3.2", p, signer(p, "a", "version:0.3.2 file:zelmo-linux-x86_64"));
  // A new release gives a new handle, and the old one is refused with a message about the last
  // check.
  const auto seconde = (*s->verifier())->poignee;
  EXPECT_NE(seconde, premiere);
  auto perimee = s->telecharger_installer(premiere);
  ASSERT_FALSE(perimee);
  EXPECT_NE(perimee.erreur().find("dernière vérification"), std::string::npos) << perimee.erreur();
  EXPECT_FALSE(s->telecharger_installer("inconnue"));
  // Handles are checked before anything is downloaded.
  EXPECT_EQ(telechargements, 0);

  // A folder this user cannot write: the check still answers, the installation is refused
  // before anything is downloaded.
  inscriptible = false;
  // The check still reports the release but marks it not installable, and the install returns
  // exactly refus_emplacement_systeme without calling the transport.
  auto r = s->verifier();
  ASSERT_TRUE(r && *r);
  EXPECT_FALSE((*r)->installable);
  auto refus = s->telecharger_installer((*r)->poignee);
  ASSERT_FALSE(refus);
  EXPECT_EQ(refus.erreur(), refus_emplacement_systeme);
  EXPECT_EQ(telechargements, 0);
  EXPECT_EQ(lire_fichier(programme), "ancien programme");

  // A package manager's location, even where this user could write.
  inscriptible = true;
  ReglagesMiseAJour reglages = s->reglages();
  reglages.programme = "/usr/bin/zelmo";
  // No download function is given, so the refusal for a system location must happen before any
  // transfer.
  ServiceMiseAJour systeme(reglages, {[this](const std::string&, std::size_t) -> Resultat<std::string, std::string> {
                                        return manifeste;
                                      },
                                      nullptr},
                           [](const fs::path&) { return true; });
  auto r2 = systeme.verifier();
  ASSERT_TRUE(r2 && *r2);
  EXPECT_FALSE((*r2)->installable);
  EXPECT_FALSE(systeme.telecharger_installer((*r2)->poignee));
}

TEST_F(Service, OperationsOnTheChannel) {
  const std::string p = paquet_factice();
  // Empty notes, to check they cross the channel as "" and not as null.
  publier("0.3.1", p, signer(p, "a", "version:0.3.1 file:zelmo-linux-x86_64"), "");
  auto s = service();
  commandes::Repartiteur repartiteur(1, 1);
  enregistrer_operations(repartiteur, *s);
  // Each call goes through the dispatcher, which builds the body on request and answers through a
  // Repondeur; the promise turns that answer into a synchronous result.
  const auto appeler = [&](const std::string& nom, Json arguments) {
    std::promise<std::pair<bool, Json>> promesse;
    auto futur = promesse.get_future();
    repartiteur.repartir(nom,
                         [arguments] {
                           const std::string texte = arguments.dump();
                           return commandes::Corps{{texte.begin(), texte.end()}, false, std::nullopt};
                         },
                         commandes::Repondeur([&promesse](bool succes, std::string json) {
                           promesse.set_value({succes, Json::parse(json)});
                         }));
    return futur.get();
  };
  auto [ok, valeur] = appeler("plateforme.maj_verifier", Json::object());
  ASSERT_TRUE(ok) << valeur;
  EXPECT_EQ(valeur["version"], "0.3.1");
  EXPECT_EQ(valeur["notes"], "");
  EXPECT_EQ(valeur["installable"], true);
  ASSERT_TRUE(valeur["poignee"].is_string());
  // Without a poignee argument the call fails and answers with a message string.
  const auto sans_poignee = appeler("plateforme.maj_telecharger_installer", Json::object());
  EXPECT_FALSE(sans_poignee.first);
  EXPECT_TRUE(sans_poignee.second.is_string());
  const auto installe_ok = appeler("plateforme.maj_telecharger_installer", {{"poignee", valeur["poignee"]}});
  EXPECT_TRUE(installe_ok.first) << installe_ok.second;
  EXPECT_EQ(lire_fichier(programme), p);
  // Nothing newer any more for the installed version.
  manifeste = Json{{"version", "0.3.0"}, {"platforms", Json::object()}}.dump();
  // Nothing newer gives success with a null value, not an error.
  EXPECT_EQ(appeler("plateforme.maj_verifier", Json::object()), std::make_pair(true, Json(nullptr)));
  // Stops the dispatcher before the service and the promises it answers go out of scope.
  repartiteur.arreter();
}

TEST(MajReglages, TestServerOnlyUnderAutomation) {
  // Answers the two test variables and nullptr for any other name.
  const auto environnement = [](const char* nom) -> const char* {
    if (std::string_view(nom) == "ZELMO_TEST_MAJ_ADRESSE") return "http://127.0.0.1:8123/latest.json";
    if (std::string_view(nom) == "ZELMO_TEST_MAJ_CLE") return "Y2xlIGRlIHRlc3Q=";
    return nullptr;
  };
  // Without automation the environment is ignored: the built-in address and key, HTTPS only, and
  // the linux-x86_64 platform.
  const auto normal = reglages_configures("/opt/z", false, environnement);
  EXPECT_EQ(normal.adresse_manifeste, configuration::adresse_manifeste);
  EXPECT_EQ(normal.cle_publique, configuration::cle_mise_a_jour);
  EXPECT_FALSE(normal.http_permis);
  EXPECT_EQ(normal.plateforme, "linux-x86_64");
  // Under automation both variables replace the built-in address and key, and plain HTTP is
  // allowed.
  const auto automatise = reglages_configures("/opt/z", true, environnement);
  EXPECT_EQ(automatise.adresse_manifeste, "http://127.0.0.1:8123/latest.json");
  EXPECT_EQ(automatise.cle_publique, "Y2xlIGRlIHRlc3Q=");
  EXPECT_TRUE(automatise.http_permis);
}

}  // namespace
}  // namespace zelmo::tests
