// The vault's cryptography and format: published vectors, strict reading, sealing, the recovery
// code, and damaged files of every kind.
#include <argon2.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "coffre/coffre.hpp"
#include "outils.hpp"

namespace zelmo::tests {
namespace {

using namespace zelmo::coffre;
using OJson = nlohmann::ordered_json;

// Wraps a vector as the mutable byte span that the cryptographic functions write into. The span
// points into v's current storage, so it must be rebuilt after any resize of v.
std::span<unsigned char> modifiable(std::vector<unsigned char>& v) { return {v.data(), v.size()}; }

// --- Published vectors, through the project's own functions

TEST(VecteursPublies, Argon2idRfc9106) {
  // RFC 9106, section 5.3: 4 lanes, 32 KiB, 3 passes, with a secret and associated data.
  std::vector<unsigned char> sortie(32);
  // The inputs follow the RFC vector: a password of 32 bytes of 0x01, a salt of 16 bytes of 0x02,
  // a secret of 8 bytes of 0x03 and associated data of 12 bytes of 0x04. The costs read as memory
  // in KiB, passes, then lanes, the same order the file's "derivation" member uses.
  ASSERT_TRUE(argon2id(modifiable(sortie), std::vector<unsigned char>(32, 0x01), std::vector<unsigned char>(16, 0x02),
                       {32, 3, 4}, std::vector<unsigned char>(8, 0x03), std::vector<unsigned char>(12, 0x04)));
  EXPECT_EQ(en_hexa(sortie), "0d640df58d78766c08c037a34a8b53c9d01ef0452d75b65eb52520e96b01e659");
}

TEST(VecteursPublies, Argon2idDesDeuxCheminsDeCalcul) {
  // Each case pairs a password and a salt with costs and with the expected 32-byte output in
  // lowercase hex.
  struct Cas {
    const char* mot_de_passe;
    const char* sel;
    ParametresDerivation couts;
    const char* attendu;
  };
  // Reference implementation's own vectors (one lane, no secret): an 8-byte salt goes through
  // libargon2, a 16-byte one through libsodium.
  const Cas cas[] = {
      {"password", "somesalt", {65536, 2, 1}, "093a517b09e7ff154925f8ea3645fdfbe942c8f3ed907bdfc041cb6e4fda7f72"},
      {"123", "ABCDEFGHIJKLMNOP", {1024, 5, 1}, "3c5d010180ba0cf5b6b858cba23b318e42d33088983c404598599c3b029ecac6"},
  };
  for (const auto& c : cas) {
    // The salts differ in length on purpose. "somesalt" is 8 bytes and "ABCDEFGHIJKLMNOP" is 16,
    // so each case reaches a different computing path, as the comment above says.
    auto cle = deriver_cle(octets(c.mot_de_passe), octets(c.sel), c.couts);
    ASSERT_TRUE(cle) << c.mot_de_passe;
    EXPECT_EQ(en_hexa({cle->data(), cle->size()}), c.attendu) << c.mot_de_passe;
  }
  // Both libraries agree wherever both apply (one lane, 16-byte salt), and on every lane count.
  const std::string sel(16, 's');
  // With 256 KiB, every lane count here keeps at least Argon2's minimum of 8 KiB per lane: 8 lanes
  // × 8 KiB = 64 KiB, well under 256.
  for (std::uint32_t lanes : {1u, 2u, 4u, 8u}) {
    const ParametresDerivation couts{256, 2, lanes};
    auto notre = deriver_cle(octets("Élève été"), octets(sel), couts);
    ASSERT_TRUE(notre);
    std::vector<unsigned char> reference(32);
    const std::string mdp = "Élève été";
    // libargon2's own call takes passes first, then memory in KiB, then lanes. That is the reverse
    // of ParametresDerivation's memory-then-passes order, so 2 comes before 256 here.
    ASSERT_EQ(argon2id_hash_raw(2, 256, lanes, mdp.data(), mdp.size(), sel.data(), sel.size(), reference.data(), 32),
              ARGON2_OK);
    EXPECT_EQ(en_hexa({notre->data(), notre->size()}), en_hexa(reference)) << lanes << " voies";
  }
}

TEST(VecteursPublies, XChaCha20Poly1305DuBrouillon) {
  // draft-irtf-cfrg-xchacha-03, appendix A.3.1.
  const std::string clair =
      "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, sunscreen would be "
      "it.";
  const auto ad = hexa("50515253c0c1c2c3c4c5c6c7");
  const auto octets_cle = hexa("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
  // The nonce is 24 bytes, the extended size that XChaCha20 takes instead of ChaCha20's 12.
  const auto nonce = hexa("404142434445464748494a4b4c4d4e4f5051525354555657");
  Cle cle;
  // Copies the 32 key bytes, decoded from 64 hex digits, into the fixed-size key.
  std::copy(octets_cle.begin(), octets_cle.end(), cle.data());
  std::vector<unsigned char> tampon(clair.begin(), clair.end());
  // The buffer holds the plain text followed by taille_tag spare bytes. Encryption works in place
  // and writes the tag into that tail, so the clear length is passed separately.
  tampon.resize(clair.size() + taille_tag);
  // The associated data is taken as a string_view, so the decoded bytes are viewed as characters
  // without copying.
  const std::string_view vue_ad(reinterpret_cast<const char*>(ad.data()), ad.size());
  ASSERT_TRUE(chiffrer_sur_place(modifiable(tampon), clair.size(), nonce, vue_ad, cle));
  // The expected value is the cipher text followed by the tag, that is, the whole buffer.
  EXPECT_EQ(en_hexa(tampon),
            "bd6d179d3e83d43b9576579493c0e939572a1700252bfaccbed2902c21396cbb731c7f1b0b4aa6440bf3a82f4eda7e39ae64c6708c54"
            "c216cb96b72e1213b4522f8c9ba40db5d945b11b69b982c1bb9e3f3fac2bc369488f76b2383565d3fff921f9664c97637da9768812f6"
            "15c68b13b52ec0875924c1c7987947deafd8780acf49");
  // Decryption also works in place, so it runs on a copy and tampon stays the untouched cipher
  // text for the loop below.
  auto copie = tampon;
  ASSERT_TRUE(dechiffrer_sur_place(modifiable(copie), nonce, vue_ad, cle));
  EXPECT_EQ(std::string(copie.begin(), copie.begin() + static_cast<long>(clair.size())), clair);
  // Every flipped byte, and other associated data, fail.
  for (std::size_t i = 0; i < tampon.size(); ++i) {
    auto altere = tampon;
    // Flipping the low bit of each byte in turn covers both the cipher text and the tag; every one
    // of these changes must fail authentication.
    altere[i] ^= 0x01;
    EXPECT_FALSE(dechiffrer_sur_place(modifiable(altere), nonce, vue_ad, cle)) << i;
  }
  // copie was decrypted in place above, so it is reset to the cipher text first. Otherwise this
  // check would feed in plain text and fail for the wrong reason.
  copie = tampon;
  EXPECT_FALSE(dechiffrer_sur_place(modifiable(copie), nonce, "autre", cle));
}

// --- Base64: canonical only, the two codecs agreeing

TEST(Base64, FormeCanoniqueSeulement) {
  struct Cas {
    std::string texte;
    // An empty optional means the input must be rejected; otherwise it holds the decoded bytes in
    // hex.
    std::optional<std::string> hexa_attendu;
  };
  // Canonical means padded to a multiple of four, with the unused trailing bits zero. "/+8=" is
  // 63, 62, 60, i.e. bits 111111 111110 111100: that gives 0xff 0xef with two zero bits left over,
  // so it passes. In "AB==" the B (value 1) leaves a set bit in the discarded part, so it is
  // refused.
  const Cas cas[] = {
      {"", ""},           {"AA==", "00"},     {"AAA=", "0000"},   {"AAAA", "000000"},  {"/+8=", "ffef"},
      {"AB==", {}},       {"AAB=", {}},       {"AA", {}},         {"AA=", {}},         {"A===", {}},
      {"=AAA", {}},       {"AA==AA==", {}},   {" AA==", {}},      {"AA==\n", {}},      {"AA\n==", {}},
      {"-_8=", {}},       {"AAAA====", {}},   {"A", {}},          {"AAAAA", {}},       {"AA=A", {}},
      {std::string("AA\0=", 4), {}},
  };
  for (const auto& c : cas) {
    auto lent = depuis_base64(c.texte);
    std::vector<unsigned char> rapide_sortie;
    const bool rapide = depuis_base64_rapide(c.texte, rapide_sortie);
    // Both decoders are held to the same verdict. The bytes are compared only when a decode was
    // expected and succeeded.
    EXPECT_EQ(lent.has_value(), c.hexa_attendu.has_value()) << "« " << c.texte << " »";
    EXPECT_EQ(rapide, c.hexa_attendu.has_value()) << "« " << c.texte << " »";
    if (c.hexa_attendu && lent) {
      EXPECT_EQ(en_hexa(*lent), *c.hexa_attendu);
      EXPECT_EQ(en_hexa(rapide_sortie), *c.hexa_attendu);
    }
  }
}

TEST(Base64, LesDeuxCodecsConcordent) {
  AleatoireFixe alea(7);
  // Sizes 0 to 69 hit every length modulo 3 many times, so encodings with no padding, with one '='
  // and with two '=' are all exercised.
  for (std::size_t taille = 0; taille < 70; ++taille) {
    std::vector<unsigned char> o(taille);
    ASSERT_TRUE(alea.tirer(o));
    std::string rapide;
    base64_rapide(o, rapide);
    ASSERT_EQ(rapide, base64(o)) << taille;
    // Every one-character change is judged alike by both decoders.
    for (std::size_t i = 0; i < rapide.size(); ++i) {
      // In a final group ending "==", the second symbol's low four bits must be zero. 'A', 'Q' and
      // 'g' (values 0, 16, 32) all pass that rule while 'B' (value 1) fails it. The other
      // characters test padding and symbols outside the alphabet in every position.
      for (char c : {'A', 'B', 'Q', 'g', '=', '+', '/', '*', ' '}) {
        std::string t = rapide;
        t[i] = c;
        std::vector<unsigned char> sortie;
        const bool a = depuis_base64_rapide(t, sortie);
        auto b = depuis_base64(t);
        ASSERT_EQ(a, b.has_value()) << t;
        if (a) ASSERT_EQ(en_hexa(sortie), en_hexa(*b)) << t;
      }
    }
  }
}

// --- A vault made with cheap costs for the structural tests

struct Fabrique {
  // The fixture's creation and sealing both draw from this one source, built with 42, and the
  // tests reuse it for their later draws.
  AleatoireFixe alea{42};
  std::string mot_de_passe = "cheval correct agrafe";
  std::string code;
  std::string fichier;
  // Values are text strings that hold JSON, not nested JSON; the vault's content must be a
  // dictionary of strings.
  Entrees entrees = {{"dnmade.fiches", "[{\"titre\":\"Affiche\"}]"}, {"zelmo.identite", "{\"nom\":\"Élise\"}"}};

  // Uses EXPECT rather than ASSERT because gtest's ASSERT macros return from the enclosing
  // function and cannot be used in a constructor.
  Fabrique() {
    // couts_test are cheap costs. The file they produce records 64 KiB, one pass and one lane, as
    // the format test below checks.
    auto cree = creer(mot_de_passe, couts_test, alea);
    EXPECT_TRUE(cree);
    code = cree->code_secours;
    // Creating alone produces no file text. Sealing draws from the source again for a fresh
    // content nonce.
    auto f = cree->coffre.sceller(entrees, alea);
    EXPECT_TRUE(f);
    fichier = *f;
  }
};

TEST(Coffre, CreerPuisOuvrirParLesDeuxAcces) {
  Fabrique f;
  // Opening by password yields the decoded entries and a vault object. That object exposes the
  // derivation costs, the two sealed access copies and the content key.
  auto ouvert = ouvrir(f.fichier, f.mot_de_passe);
  ASSERT_TRUE(ouvert);
  EXPECT_EQ(ouvert->entrees, f.entrees);
  EXPECT_EQ(ouvert->coffre.derivation(), couts_test);

  // Recovery takes the new password up front because it reseals the password copy. Its result
  // holds the content as JSON text, not as parsed entries.
  auto secours = ouvrir_par_secours(f.fichier, f.code, "nouveau mot de passe", f.alea);
  ASSERT_TRUE(secours);
  EXPECT_EQ(Entrees::parse(secours->texte.texte()), f.entrees);
  // The recovery copy is kept as is while the password copy is replaced. Both still unlock the
  // same content key, which libsodium's constant-time sodium_memcmp confirms by returning 0 on
  // equality.
  EXPECT_EQ(secours->coffre.acces().secours, ouvert->coffre.acces().secours);
  EXPECT_NE(secours->coffre.acces().mot_de_passe, ouvert->coffre.acces().mot_de_passe);
  EXPECT_EQ(0, sodium_memcmp(secours->coffre.cle().data(), ouvert->coffre.cle().data(), taille_cle));

  // After recovery the old password fails, the new one and the same code work.
  auto nouveau_fichier = secours->coffre.sceller_texte(secours->texte.texte(), f.alea);
  ASSERT_TRUE(nouveau_fichier);
  // After recovery the old password no longer matches the resealed copy, so it gets AccesRefuse
  // rather than an unreadable-file error.
  EXPECT_EQ(ouvrir(*nouveau_fichier, f.mot_de_passe).erreur().type, TypeErreur::AccesRefuse);
  EXPECT_TRUE(ouvrir(*nouveau_fichier, "nouveau mot de passe"));
  EXPECT_TRUE(ouvrir_par_secours(*nouveau_fichier, f.code, "encore un autre", f.alea));
}

TEST(Coffre, FichierEcritCompactDansLOrdreFixe) {
  Fabrique f;
  // The pattern fixes member order and allows no white space. The Base64 lengths follow from byte
  // counts: a 16-byte salt is 22 characters plus "==", a 24-byte nonce is 32 characters, and a
  // sealed 48-byte key (a 32-byte key plus a 16-byte tag) is 64 characters.
  const std::regex forme(
      R"(\{"format":"zelmo-coffre","version":1,"derivation":\{"memoire_kio":64,"iterations":1,"parallelisme":1\},)"
      R"("acces":\{"mot_de_passe":\{"sel":"[A-Za-z0-9+/]{22}==","nonce":"[A-Za-z0-9+/]{32}","cle":"[A-Za-z0-9+/]{64}"\},)"
      R"("secours":\{"sel":"[A-Za-z0-9+/]{22}==","nonce":"[A-Za-z0-9+/]{32}","cle":"[A-Za-z0-9+/]{64}"\}\},)"
      R"("contenu":\{"nonce":"[A-Za-z0-9+/]{32}","donnees":"[A-Za-z0-9+/=]+"\}\})");
  EXPECT_TRUE(std::regex_match(f.fichier, forme)) << f.fichier;

  // An empty vault's `donnees` is the two characters "{}" and the tag.
  auto cree = creer(f.mot_de_passe, couts_test, f.alea);
  ASSERT_TRUE(cree);
  auto vide = cree->coffre.sceller(Entrees::object(), f.alea);
  ASSERT_TRUE(vide);
  auto lu = analyser(*vide);
  ASSERT_TRUE(lu);
  // The 18 decoded bytes are the 2 bytes of "{}" plus a 16-byte tag.
  EXPECT_EQ(depuis_base64(lu->contenu.donnees)->size(), 18u);
  EXPECT_EQ(ouvrir(*vide, f.mot_de_passe)->entrees, Entrees::object());

  // Two writes of the same entries differ in nonce and cipher text.
  auto a = analyser(*cree->coffre.sceller(f.entrees, f.alea));
  auto b = analyser(*cree->coffre.sceller(f.entrees, f.alea));
  EXPECT_NE(a->contenu.nonce, b->contenu.nonce);
  EXPECT_NE(a->contenu.donnees, b->contenu.donnees);
}

TEST(Coffre, EntreesEnOrdreDesOctetsEtTextesArbitraires) {
  Fabrique f;
  auto cree = creer(f.mot_de_passe, couts_test, f.alea);
  // The keys are chosen to expose ordering. By UTF-8 bytes they sort as "", "Z" (0x5A), "a"
  // (0x61), "é" (0xC3…), "😀" (0xF0…), which is the order expected below. The value with a quote, a
  // backslash, a newline and byte 0x01 tests escaping.
  const Entrees entrees = {{"é", "1"}, {"Z", "2"}, {"a", "guillemets \" et \\ et \n et \x01"}, {"", ""}, {"😀", "ß"}};
  auto fichier = cree->coffre.sceller(entrees, f.alea);
  auto lu = analyser(*fichier);
  OctetsSecrets clair;
  ASSERT_TRUE(depuis_base64_rapide(lu->contenu.donnees, clair));
  auto nonce = depuis_base64(lu->contenu.nonce);
  // The content label is the associated data here, binding the content's cipher text to its role.
  ASSERT_TRUE(dechiffrer_sur_place(clair, *nonce, etiquette_contenu, cree->coffre.cle()));
  const std::string texte(clair.begin(), clair.end() - taille_tag);
  EXPECT_EQ(texte, R"({"":"","Z":"2","a":"guillemets \" et \\ et \n et \u0001","é":"1","😀":"ß"})");
  EXPECT_EQ(ouvrir(*fichier, f.mot_de_passe)->entrees, entrees);
}

TEST(Coffre, LongueurDuMotDePasseEnCaracteres) {
  AleatoireFixe alea;
  struct Cas {
    const char* mot_de_passe;
    bool accepte;
  };
  // Length is counted in characters, not bytes, and the minimum is 8. "ééééééé" is 14 bytes but
  // only 7 characters, so it is refused; eight emoji take 32 bytes and are accepted.
  const Cas cas[] = {
      {"abcdefg", false},            // 7
      {"abcdefgé", true},            // 8 characters, 9 bytes
      {"ééééééé", false},            // 7 characters, 14 bytes
      {"😀😀😀😀😀😀😀😀", true},     // 8 characters, 32 bytes
      {"", false},
      {"        ", true},            // used exactly as typed: spaces count
  };
  for (const auto& c : cas) {
    auto r = creer(c.mot_de_passe, couts_test, alea);
    EXPECT_EQ(static_cast<bool>(r), c.accepte) << c.mot_de_passe;
    if (!c.accepte) EXPECT_EQ(r.erreur().type, TypeErreur::MotDePasseTropCourt) << c.mot_de_passe;
  }
  // Secrets are used exactly as received: a leading space makes another password.
  Fabrique f;
  // There is no trimming: the extra leading space makes a different secret, so the copy fails to
  // open and the result is AccesRefuse.
  EXPECT_EQ(ouvrir(f.fichier, " " + f.mot_de_passe).erreur().type, TypeErreur::AccesRefuse);
  // No length rule at opening.
  EXPECT_EQ(ouvrir(f.fichier, "").erreur().type, TypeErreur::AccesRefuse);
}

TEST(Coffre, ChangerLeMotDePasse) {
  Fabrique f;
  // A short new password is refused first, even with a wrong current one.
  EXPECT_EQ(changer_mot_de_passe(f.fichier, "faux", "court", f.alea).erreur().type, TypeErreur::MotDePasseTropCourt);
  EXPECT_EQ(changer_mot_de_passe(f.fichier, "faux mot de passe", "assez long", f.alea).erreur().type,
            TypeErreur::AccesRefuse);
  auto change = changer_mot_de_passe(f.fichier, f.mot_de_passe, "assez long", f.alea);
  ASSERT_TRUE(change);
  EXPECT_EQ(ouvrir(change->fichier, f.mot_de_passe).erreur().type, TypeErreur::AccesRefuse);
  EXPECT_EQ(ouvrir(change->fichier, "assez long")->entrees, f.entrees);
  EXPECT_TRUE(ouvrir_par_secours(change->fichier, f.code, "un troisième", f.alea));
  // Changing the password leaves the recovery copy exactly as it was in the original file.
  EXPECT_EQ(change->coffre.acces().secours, analyser(f.fichier)->acces.secours);
}

TEST(Coffre, NouveauMotDePasseCourtRefuseAvantLeCode) {
  Fabrique f;
  // "7 lettr" is 7 characters, so the length check fires before the code is tried. In the next
  // call it fires before the file is even parsed.
  EXPECT_EQ(ouvrir_par_secours(f.fichier, "MAUVAIS-CODE", "7 lettr", f.alea).erreur().type,
            TypeErreur::MotDePasseTropCourt);
  EXPECT_EQ(ouvrir_par_secours("pas même du JSON", f.code, "7 lettr", f.alea).erreur().type,
            TypeErreur::MotDePasseTropCourt);
  // With a long enough new password, the wrong code is actually tried and refused.
  EXPECT_EQ(ouvrir_par_secours(f.fichier, "MAUVAIS-CODE", "assez long", f.alea).erreur().type,
            TypeErreur::AccesRefuse);
}

TEST(Coffre, SourceAleatoireDefaillanteDonneInterne) {
  // Each value of echecs_apres from 0 to 5 makes the source fail at a different point in creer.
  // Whichever draw fails, the result must be Interne, never an access or format error.
  for (int apres : {0, 1, 2, 3, 4, 5}) {
    AleatoireFixe alea;
    alea.echecs_apres = apres;
    auto r = creer("mot de passe", couts_test, alea);
    ASSERT_FALSE(r) << apres;
    EXPECT_EQ(r.erreur().type, TypeErreur::Interne);
  }
  Fabrique f;
  auto cree = creer(f.mot_de_passe, couts_test, f.alea);
  // Sealing needs a fresh nonce, so a source that fails from the start makes sceller fail with
  // Interne.
  AleatoireFixe panne;
  panne.echecs_apres = 0;
  EXPECT_EQ(cree->coffre.sceller(f.entrees, panne).erreur().type, TypeErreur::Interne);
}

// --- The recovery code

TEST(CodeSecours, TirageUniformeEnQuatreGroupes) {
  AleatoireFixe alea;
  // Each byte's low five bits pick the character: 0x20 + i and i give the same one.
  for (unsigned i = 0; i < 20; ++i) alea.imposes.push_back(static_cast<unsigned char>(i % 2 ? i : 0xE0 + i));
  auto code = tirer_code_secours(alea);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, "01234-56789-ABCDE-FGHJK");
  for (int n = 0; n < 50; ++n) {
    auto c = tirer_code_secours(alea);
    // The class lists 32 symbols: 10 digits plus 22 letters, leaving out I, L, O and U. Four
    // hyphen-separated groups of five make 20 symbols.
    EXPECT_TRUE(std::regex_match(*c, std::regex("[0-9A-HJKMNP-TV-Z]{5}(-[0-9A-HJKMNP-TV-Z]{5}){3}"))) << *c;
  }
}

TEST(CodeSecours, Normalisation) {
  struct Cas {
    const char* saisi;
    const char* normalise;
  };
  const Cas cas[] = {
      {"ABCDE-FGHJK-MNPQR-STVWX", "ABCDEFGHJKMNPQRSTVWX"},
      {"abcde fghjk\tmnpqr\nstvwx", "ABCDEFGHJKMNPQRSTVWX"},
      {"O0-Il-oi", "001101"},
      {"\u00A0ab\u3000cd\u2003", "ABCD"},       // no-break, ideographic and em spaces
      {"straße", "STRASSE"},                     // full case mapping: one character becomes two
      {"ﬁ", "F1"},                               // U+FB01 → FI, then I read as 1
      {"uU", "UU"},                              // U is not in the alphabet and is never changed
      {"ａｂ", "ＡＢ"},                           // full-width letters stay foreign
      {"---", ""},
  };
  for (const auto& c : cas) {
    const auto n = normaliser_code_secours(c.saisi);
    EXPECT_EQ(std::string(n.begin(), n.end()), c.normalise) << c.saisi;
  }
}

TEST(CodeSecours, GraphiesAccepteesALOuverture) {
  AleatoireFixe alea;
  // A code holding 0, 1 and V: "01V00-11111-00000-VVVVV".
  const unsigned char indices[20] = {0, 1, 27, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 27, 27, 27, 27, 27};
  // creer's first 32 draws go to the content key and the next 20 to the code; the ASSERT on the
  // code confirms this order.
  alea.imposes.assign(32, 0x55);  // the content key
  alea.imposes.insert(alea.imposes.end(), std::begin(indices), std::end(indices));
  auto cree = creer("mot de passe", couts_test, alea);
  ASSERT_TRUE(cree);
  ASSERT_EQ(cree->code_secours, "01V00-11111-00000-VVVVV");
  // The same file text is reused for every case: recovery returns a new vault in memory and never
  // alters fichier.
  const auto fichier = *cree->coffre.sceller(Entrees::object(), alea);
  struct Cas {
    const char* saisi;
    bool ouvre;
  };
  const Cas cas[] = {
      {"01V00-11111-00000-VVVVV", true},
      {"01v00-11111-00000-vvvvv", true},
      {"01V00 11111 00000 VVVVV", true},
      {"  01V0011111 0000 0VVVVV\n", true},
      {"OIVOO-LLLLL-ooooo-VVVVV", true},
      {"0lv0o-i1I1L-0O0o0-vVvVv", true},
      {"01U00-11111-00000-UUUUU", false},  // U never stands for V
      {"01V00-11111-00000-VVVV", false},
      {"01V00-11111-00000-VVVVVV", false},
  };
  for (const auto& c : cas) {
    auto r = ouvrir_par_secours(fichier, c.saisi, "nouveau mot", alea);
    EXPECT_EQ(static_cast<bool>(r), c.ouvre) << c.saisi;
    // Every rejected spelling, including codes one symbol short or one long, must be reported as
    // AccesRefuse, not as a format error.
    if (!c.ouvre) EXPECT_EQ(r.erreur().type, TypeErreur::AccesRefuse) << c.saisi;
  }
}

// --- Strict reading

// The reference file as an ordered JSON value, to alter member by member.
OJson modele(const Fabrique& f) { return OJson::parse(f.fichier); }

TEST(Lecture, EnteteEtStructure) {
  Fabrique f;
  using T = TypeErreur;
  struct Cas {
    const char* nom;
    std::function<void(OJson&)> alterer;
    std::optional<ErreurCoffre> attendu;  // nothing: read normally
  };
  // The version is checked first. Any integer other than 1 gives VersionInconnue carrying that
  // number, even when the rest is missing. A version that is not a non-negative integer within 32
  // bits (text, -1, 1.0, 2³²+1) makes the file unreadable. Costs are capped at 1048576 KiB, 20
  // passes and 8 lanes.
  const std::vector<Cas> cas = {
      {"intact", [](OJson&) {}, std::nullopt},
      {"version 2", [](OJson& j) { j["version"] = 2; }, ErreurCoffre{T::VersionInconnue, 2}},
      {"version 0", [](OJson& j) { j["version"] = 0; }, ErreurCoffre{T::VersionInconnue, 0}},
      {"version 2 et le reste absent",
       [](OJson& j) {
         // Removing acces and spoiling derivation shows that neither is looked at once the version
         // is unknown.
         j["version"] = 2;
         j.erase("acces");
         j["derivation"] = "n'importe quoi";
       },
       ErreurCoffre{T::VersionInconnue, 2}},
      {"version en texte", [](OJson& j) { j["version"] = "1"; }, ErreurCoffre{T::FichierIllisible}},
      {"version négative", [](OJson& j) { j["version"] = -1; }, ErreurCoffre{T::FichierIllisible}},
      {"version décimale", [](OJson& j) { j["version"] = 1.0; }, ErreurCoffre{T::FichierIllisible}},
      {"version hors de 32 bits", [](OJson& j) { j["version"] = 4294967297ull; }, ErreurCoffre{T::FichierIllisible}},
      {"version absente", [](OJson& j) { j.erase("version"); }, ErreurCoffre{T::FichierIllisible}},
      {"format absent", [](OJson& j) { j.erase("format"); }, ErreurCoffre{T::FichierIllisible}},
      {"format avec espace", [](OJson& j) { j["format"] = "zelmo-coffre "; }, ErreurCoffre{T::FichierIllisible}},
      {"format en capitales", [](OJson& j) { j["format"] = "ZELMO-COFFRE"; }, ErreurCoffre{T::FichierIllisible}},
      {"format d'échange", [](OJson& j) { j["format"] = "zelmo-echange"; }, ErreurCoffre{T::FichierIllisible}},
      {"format nombre", [](OJson& j) { j["format"] = 1; }, ErreurCoffre{T::FichierIllisible}},
      {"coûts au maximum",
       [](OJson& j) { j["derivation"] = {{"memoire_kio", 1048576}, {"iterations", 20}, {"parallelisme", 8}}; },
       std::nullopt},
      {"mémoire au-delà", [](OJson& j) { j["derivation"]["memoire_kio"] = 1048577; }, ErreurCoffre{T::FichierIllisible}},
      {"passes au-delà", [](OJson& j) { j["derivation"]["iterations"] = 21; }, ErreurCoffre{T::FichierIllisible}},
      {"voies au-delà", [](OJson& j) { j["derivation"]["parallelisme"] = 9; }, ErreurCoffre{T::FichierIllisible}},
      {"coûts nuls lus, refusés à la dérivation", [](OJson& j) { j["derivation"]["iterations"] = 0; }, std::nullopt},
      {"membres inconnus à chaque niveau",
       [](OJson& j) {
         // Unknown members must be ignored wherever they appear, including nested arrays with
         // nulls inside them.
         j["plus"] = {{"a", {1, 2, {{"b", nullptr}}}}};
         j["derivation"]["plus"] = true;
         j["acces"]["plus"] = "x";
         j["acces"]["secours"]["plus"] = 1.5;
         j["contenu"]["plus"] = OJson::array();
       },
       std::nullopt},
      {"acces sans secours", [](OJson& j) { j["acces"].erase("secours"); }, ErreurCoffre{T::FichierIllisible}},
      {"clé sans sel", [](OJson& j) { j["acces"]["mot_de_passe"].erase("sel"); }, ErreurCoffre{T::FichierIllisible}},
      {"contenu sans données", [](OJson& j) { j["contenu"].erase("donnees"); }, ErreurCoffre{T::FichierIllisible}},
      {"dérivation en tableau", [](OJson& j) { j["derivation"] = {1, 2, 3}; }, ErreurCoffre{T::FichierIllisible}},
      {"sel en nombre", [](OJson& j) { j["acces"]["secours"]["sel"] = 5; }, ErreurCoffre{T::FichierIllisible}},
      {"données nulles", [](OJson& j) { j["contenu"]["donnees"] = nullptr; }, ErreurCoffre{T::FichierIllisible}},
      {"mémoire en texte", [](OJson& j) { j["derivation"]["memoire_kio"] = "64"; }, ErreurCoffre{T::FichierIllisible}},
  };
  for (const auto& c : cas) {
    // ordered_json keeps members in their original order and appends new ones at the end. Each
    // altered text therefore differs from the fixture's file only by the change made.
    OJson j = modele(f);
    c.alterer(j);
    auto r = analyser(j.dump());
    if (!c.attendu) {
      EXPECT_TRUE(r) << c.nom;
    } else {
      ASSERT_FALSE(r) << c.nom;
      EXPECT_EQ(r.erreur(), *c.attendu) << c.nom;
    }
    // verifier_forme must accept exactly the texts that analyser reads, whatever the error type.
    EXPECT_EQ(static_cast<bool>(verifier_forme(j.dump())), !c.attendu) << c.nom;
  }
}

TEST(Lecture, TexteQuiNEstPasUnSeulObjet) {
  Fabrique f;
  const std::string& v = f.fichier;
  const std::string sans_accolade = v.substr(1);
  // Only the file with JSON white space around it is accepted. In the duplicated-format case, the
  // substring starts 12 characters past the start of ,"version" — 10 for the member name with its
  // leading comma and quotes, 2 for ":1" — that is, at the comma before "derivation".
  const std::vector<std::pair<std::string, bool>> cas = {
      {" \n\t" + v + "\r\n ", true},  // white space around the value
      {"\xEF\xBB\xBF" + v, false},    // byte-order mark
      {v + "x", false},
      {v + v, false},
      {v + "\n{}", false},
      {v.substr(0, v.size() - 1), false},
      {"[" + v + "]", false},
      {"\"zelmo-coffre\"", false},
      {"", false},
      {"null", false},
      {"{\"format\":\"zelmo-coffre\",\"version\":1,\"format\":\"zelmo-coffre\"" + v.substr(v.find(",\"version\"") + 12), false},
      {R"({"format":"zelmo-coffre","version":2,"version":2})", false},  // duplicated header member
      {"{\"a\":1,\"a\":2," + v.substr(1), false},                            // duplicated unknown member
      {"{\"x\":{\"a\":1,\"a\":1}," + v.substr(1), false},                     // ... at any depth
      {"{\"x\":" + std::string(10000, '[') + std::string(10000, ']') + "," + v.substr(1), false},  // hostile nesting
      {"{\"x\":\"\\ud800\"," + v.substr(1), false},                             // lone surrogate escape
      {"{\"x\":\"\xff\"," + v.substr(1), false},                                // invalid UTF-8
      {"{/*c*/" + sans_accolade, false},                                        // comments are not JSON
      {v + std::string(1, '\0'), false},                                        // a NUL byte after the value
      {v + std::string("\0{\"x\":1}", 9), false},                               // ... and anything after it
      {" " + v + std::string(" \0", 2), false},                                  // ... off the fast path too
      {"{\"format\":\"zelmo-coffre\",\"version\":2}" + std::string(1, '\0'), false},
  };
  for (std::size_t i = 0; i < cas.size(); ++i) {
    auto r = analyser(cas[i].first);
    EXPECT_EQ(static_cast<bool>(r), cas[i].second) << "cas " << i;
    // Every refusal here is FichierIllisible, even for the last case whose version is 2: the
    // trailing NUL makes the text unreadable before the version is looked at.
    if (!r) EXPECT_EQ(r.erreur().type, TypeErreur::FichierIllisible) << "cas " << i;
  }
}

TEST(Lecture, ChaqueOctetChangeEstRefuse) {
  Fabrique f;
  int acces_refuses = 0, illisibles = 0, versions = 0;
  for (std::size_t i = 0; i < f.fichier.size(); ++i) {
    for (char remplacant : {'A', '2', 'z', '"'}) {
      // Skipped when the byte already equals the replacement, since the file would be unchanged
      // and would open.
      if (f.fichier[i] == remplacant) continue;
      std::string altere = f.fichier;
      altere[i] = remplacant;
      // A change inside one sealed copy spares the other access, never both.
      auto r = ouvrir(altere, f.mot_de_passe);
      // A file that still opens by password had the change land in the recovery copy, so recovery
      // must then fail.
      if (r) {
        ASSERT_FALSE(ouvrir_par_secours(altere, f.code, "nouveau mot de passe", f.alea)) << "position " << i;
        continue;
      }
      // Only the three file-level errors may occur; Interne or a length error here fails the test.
      switch (r.erreur().type) {
        case TypeErreur::AccesRefuse: ++acces_refuses; break;
        case TypeErreur::FichierIllisible: ++illisibles; break;
        case TypeErreur::VersionInconnue: ++versions; break;
        default: ADD_FAILURE() << "position " << i;
      }
    }
  }
  // Each count must be nonzero, which proves the loop reached all three outcomes; for instance,
  // '2' over the version digit gives VersionInconnue.
  EXPECT_GT(acces_refuses, 0);
  EXPECT_GT(illisibles, 0);
  EXPECT_GT(versions, 0);
  // Every strict prefix of the file, the empty one included, must fail to open.
  for (std::size_t n = 0; n < f.fichier.size(); ++n) EXPECT_FALSE(ouvrir(f.fichier.substr(0, n), f.mot_de_passe)) << n;
}

// --- Sealed members

std::string avec(const Fabrique& f, const std::function<void(OJson&)>& alterer) {
  OJson j = modele(f);
  alterer(j);
  return j.dump();
}

std::string changer_un_caractere(std::string b64, std::size_t position) {
  // The character always changes: 'A' becomes 'B' and anything else becomes 'A'. Both are valid
  // Base64 symbols, so length and alphabet stay intact; the position must lie inside the string.
  b64[position] = b64[position] == 'A' ? 'B' : 'A';
  return b64;
}

TEST(Scellement, MembresScellesAlteres) {
  Fabrique f;
  using T = TypeErreur;
  struct Cas {
    const char* nom;
    std::function<void(OJson&)> alterer;
    std::optional<T> par_mot_de_passe;  // nothing: opens
    std::optional<T> par_code;
  };
  // Each access decodes only its own members, so a bad salt or nonce in one copy leaves the other
  // access opening. Content damage is FichierIllisible. Swapped copies, a foreign nonce, a
  // shortened sealed key or changed costs give AccesRefuse, since the label and the costs enter
  // each unsealing. The sizes: 24 'A's decode to 18 bytes, 28 to 21, and "AAAAAA==" to 4; 31 KiB
  // is under 8 × 4 = 32.
  const std::vector<Cas> cas = {
      {"copies échangées",
       [](OJson& j) { std::swap(j["acces"]["mot_de_passe"], j["acces"]["secours"]); }, T::AccesRefuse, T::AccesRefuse},
      {"un caractère de données changé",
       [](OJson& j) { j["contenu"]["donnees"] = changer_un_caractere(j["contenu"]["donnees"], 10); },
       T::FichierIllisible, T::FichierIllisible},
      {"contenu chiffré déplacé dans la clé (étiquettes)",
       [](OJson& j) { j["acces"]["mot_de_passe"]["nonce"] = j["contenu"]["nonce"]; }, T::AccesRefuse, std::nullopt},
      {"secours abîmé n'empêche pas le mot de passe",
       [](OJson& j) { j["acces"]["secours"]["cle"] = changer_un_caractere(j["acces"]["secours"]["cle"], 3); },
       std::nullopt, T::AccesRefuse},
      {"clé tronquée",
       [](OJson& j) { j["acces"]["mot_de_passe"]["cle"] = j["acces"]["mot_de_passe"]["nonce"]; }, T::AccesRefuse,
       std::nullopt},
      {"sel sans rembourrage",
       [](OJson& j) {
         // Dropping the final "==" leaves 22 characters, not a multiple of four, so the salt is no
         // longer canonical Base64.
         std::string s = j["acces"]["mot_de_passe"]["sel"];
         j["acces"]["mot_de_passe"]["sel"] = s.substr(0, s.size() - 2);
       },
       T::FichierIllisible, std::nullopt},
      {"nonce de 18 octets", [](OJson& j) { j["acces"]["secours"]["nonce"] = "AAAAAAAAAAAAAAAAAAAAAAAA"; },
       std::nullopt, T::FichierIllisible},
      {"nonce de contenu de 21 octets", [](OJson& j) { j["contenu"]["nonce"] = "AAAAAAAAAAAAAAAAAAAAAAAAAAAA"; },
       T::FichierIllisible, T::FichierIllisible},
      {"sel de 4 octets", [](OJson& j) { j["acces"]["mot_de_passe"]["sel"] = "AAAAAA=="; }, T::FichierIllisible,
       std::nullopt},
      {"données vides", [](OJson& j) { j["contenu"]["donnees"] = ""; }, T::FichierIllisible, T::FichierIllisible},
      {"coûts changés", [](OJson& j) { j["derivation"]["iterations"] = 2; }, T::AccesRefuse, T::AccesRefuse},
      {"passes nulles", [](OJson& j) { j["derivation"]["iterations"] = 0; }, T::FichierIllisible, T::FichierIllisible},
      {"mémoire sous 8 × voies",
       [](OJson& j) { j["derivation"] = {{"memoire_kio", 31}, {"iterations", 1}, {"parallelisme", 4}}; },
       T::FichierIllisible, T::FichierIllisible},
      {"aucune voie", [](OJson& j) { j["derivation"]["parallelisme"] = 0; }, T::FichierIllisible, T::FichierIllisible},
  };
  for (const auto& c : cas) {
    const std::string fichier = avec(f, c.alterer);
    auto a = ouvrir(fichier, f.mot_de_passe);
    auto b = ouvrir_par_secours(fichier, f.code, "nouveau mot de passe", f.alea);
    // Success maps to nullopt, so one comparison covers both whether it opened and the exact error
    // type.
    EXPECT_EQ(a ? std::nullopt : std::optional<T>(a.erreur().type), c.par_mot_de_passe) << c.nom;
    EXPECT_EQ(b ? std::nullopt : std::optional<T>(b.erreur().type), c.par_code) << c.nom;
  }
}

TEST(Scellement, EtiquettesFixesEtDistinctes) {
  // Label lengths are fixed in bytes. The labels feed the sealing, so files sealed under one label
  // would not open under a changed one.
  EXPECT_EQ(etiquette_mot_de_passe.size(), 34u);
  EXPECT_EQ(etiquette_secours.size(), 29u);
  EXPECT_EQ(etiquette_contenu.size(), 23u);
  EXPECT_NE(etiquette_mot_de_passe, etiquette_secours);
  EXPECT_NE(etiquette_secours, etiquette_contenu);
  EXPECT_NE(etiquette_mot_de_passe, etiquette_contenu);
  // A sealed key opens only under its own label.
  AleatoireFixe alea;
  Cle cle;
  cle.data()[0] = 7;
  // sceller_cle takes a secret, a label and the costs; the same three must be given back to
  // desceller_cle.
  auto scellee = sceller_cle(cle, octets("secret secret"), etiquette_secours, couts_test, alea);
  ASSERT_TRUE(scellee);
  EXPECT_TRUE(desceller_cle(*scellee, octets("secret secret"), etiquette_secours, couts_test));
  // The same secret and costs with another label: the label alone makes the difference and gives
  // AccesRefuse.
  for (auto autre : {etiquette_mot_de_passe, etiquette_contenu})
    EXPECT_EQ(desceller_cle(*scellee, octets("secret secret"), autre, couts_test).erreur().type, TypeErreur::AccesRefuse);
}

TEST(Scellement, ContenuQuiNEstPasUnDictionnaireDeTextes) {
  Fabrique f;
  auto cree = creer(f.mot_de_passe, couts_test, f.alea);
  // Each plain text is encrypted under the real content key and label, so it authenticates. Only
  // the shape check can refuse it: an array, a non-string value, a nested object, a bare string,
  // truncated JSON or empty text.
  for (const char* clair : {"[]", "{\"a\":1}", "{\"a\":null}", "\"texte\"", "{", "", "{\"a\":{\"b\":\"c\"}}"}) {
    const std::string texte(clair);
    OctetsSecrets tampon(texte.begin(), texte.end());
    tampon.resize(texte.size() + taille_tag);
    // A fixed nonce is enough here, since the same one is handed back to desceller_contenu.
    unsigned char nonce[taille_nonce] = {1};
    ASSERT_TRUE(chiffrer_sur_place(tampon, texte.size(), nonce, etiquette_contenu, cree->coffre.cle()));
    std::string donnees;
    base64_rapide(tampon, donnees);
    auto r = desceller_contenu(cree->coffre.cle(), ContenuScelle{base64(nonce), donnees});
    ASSERT_FALSE(r) << clair;
    // Authentic but malformed content is FichierIllisible, not AccesRefuse, because the key was
    // right.
    EXPECT_EQ(r.erreur().type, TypeErreur::FichierIllisible) << clair;
  }
}

// --- Protected texts

TEST(TexteProtege, AllerRetourEtErreurs) {
  AleatoireFixe alea;
  const std::string texte = "{\"format\":\"zelmo-echange\",\"eleves\":[\"Élise\"]}";
  // The text ends up in a vault sealed with this password and these costs, under the single entry
  // "contenu", as the checks below show.
  auto fichier = proteger_texte(texte, "mot de passe partagé", couts_test, alea);
  ASSERT_TRUE(fichier);
  EXPECT_EQ(lire_texte_protege(*fichier, "mot de passe partagé")->texte(), texte);
  EXPECT_EQ(lire_texte_protege(*fichier, "autre mot de passe").erreur().type, TypeErreur::AccesRefuse);
  // The same 8-character minimum applies to protected texts; "court" has 5.
  EXPECT_EQ(proteger_texte(texte, "court", couts_test, alea).erreur().type, TypeErreur::MotDePasseTropCourt);
  // It is a vault: same format, one entry "contenu".
  auto ouvert = ouvrir(*fichier, "mot de passe partagé");
  ASSERT_TRUE(ouvert);
  EXPECT_EQ(ouvert->entrees, (Entrees{{"contenu", texte}}));
  // A vault without the entry "contenu" is not a protected text.
  auto cree = creer("mot de passe partagé", couts_test, alea);
  auto sans = cree->coffre.sceller(Entrees{{"autre", "x"}}, alea);
  // The right password opens this vault, so the refusal is FichierIllisible for the missing entry,
  // not AccesRefuse.
  EXPECT_EQ(lire_texte_protege(*sans, "mot de passe partagé").erreur().type, TypeErreur::FichierIllisible);
}

TEST(CoutsParDefaut, EcritsALaCreation) {
  // The one test that pays for two derivations at the real costs (64 MiB, 3 passes).
  AleatoireFixe alea;
  auto fichier = proteger_texte("t", "mot de passe", couts_par_defaut, alea);
  ASSERT_TRUE(fichier);
  // Memory is written in KiB, so 65536 is 64 MiB. The literal also pins member order and the
  // compact form.
  EXPECT_NE(fichier->find(R"("derivation":{"memoire_kio":65536,"iterations":3,"parallelisme":1})"), std::string::npos);
  EXPECT_EQ(couts_par_defaut, (ParametresDerivation{65536, 3, 1}));
}

}  // namespace
}  // namespace zelmo::tests
