#include "coffre/format.hpp"

#include <limits>
#include <optional>
#include <memory>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "coffre/canonique.hpp"
#include "coffre/crypto.hpp"

namespace zelmo::coffre {

namespace {

using Json = nlohmann::json;

// The objects whose members this reader knows; everything else is skipped (but still checked for
// duplicated members).
enum class Objet { Inconnu, Racine, Derivation, Acces, CleMotDePasse, CleSecours, Contenu };

// A vault file needs three levels; deeper unknown members are allowed up to this bound, which keeps
// the reader's memory proportional to the file even for hostile nesting.
constexpr std::size_t profondeur_max = 256;

class LecteurStrict final : public nlohmann::json_sax<Json> {
 public:
  Fichier fichier;
  bool entete_fautive = false;    // `format` or `version` of the wrong type, or duplicated
  bool structure_fautive = false;  // any other fault of members, types or duplicates
  bool racine_objet = false;
  bool a_format = false, a_version = false;
  // Members seen per known object, in the order of Objet.
  std::set<std::string> vus[7];

  bool null() override { return valeur_autre(); }
  bool boolean(bool) override { return valeur_autre(); }
  bool number_integer(number_integer_t) override { return valeur_autre(); }
  bool number_float(number_float_t, const string_t&) override { return valeur_autre(); }
  bool binary(binary_t&) override { return valeur_autre(); }

  bool number_unsigned(number_unsigned_t n) override {
    std::uint32_t* cible = cible_entier();
    if (!cible) return valeur_autre();
    if (n > std::numeric_limits<std::uint32_t>::max()) {
      faute();
    } else {
      *cible = static_cast<std::uint32_t>(n);
    }
    return true;
  }

  bool string(string_t& texte) override {
    std::string* cible = cible_texte();
    if (!cible) return valeur_autre();
    *cible = std::move(texte);
    return true;
  }

  bool start_object(std::size_t) override {
    if (pile_.size() >= profondeur_max) return false;
    Objet objet = Objet::Inconnu;
    if (pile_.empty()) {
      racine_objet = true;
      objet = Objet::Racine;
    } else if (pile_.back().tableau) {
      objet = Objet::Inconnu;
    } else {
      const Objet parent = pile_.back().objet;
      const std::string& k = cle_;
      if (parent == Objet::Racine && k == "derivation") objet = Objet::Derivation;
      else if (parent == Objet::Racine && k == "acces") objet = Objet::Acces;
      else if (parent == Objet::Racine && k == "contenu") objet = Objet::Contenu;
      else if (parent == Objet::Acces && k == "mot_de_passe") objet = Objet::CleMotDePasse;
      else if (parent == Objet::Acces && k == "secours") objet = Objet::CleSecours;
      else if (membre_connu()) faute();  // a known scalar member holding an object
    }
    pile_.push_back({objet, false, {}});
    return true;
  }

  bool key(string_t& cle) override {
    auto& cadre = pile_.back();
    if (!cadre.noms.insert(cle).second) {
      // A duplicated `format` or `version` spoils the header itself.
      if (cadre.objet == Objet::Racine && (cle == "format" || cle == "version")) entete_fautive = true;
      structure_fautive = true;
    }
    cle_ = std::move(cle);
    return true;
  }

  bool end_object() override {
    const Objet objet = pile_.back().objet;
    if (objet != Objet::Inconnu) vus[static_cast<int>(objet)] = std::move(pile_.back().noms);
    pile_.pop_back();
    return true;
  }

  bool start_array(std::size_t) override {
    if (pile_.size() >= profondeur_max) return false;
    // At the top, not an object: refused after parsing, and nothing inside counts as the root.
    if (!pile_.empty() && !pile_.back().tableau && membre_connu()) faute();
    pile_.push_back({Objet::Inconnu, true, {}});
    return true;
  }

  bool end_array() override {
    pile_.pop_back();
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  struct Cadre {
    Objet objet;
    bool tableau;
    std::set<std::string> noms;
  };
  std::vector<Cadre> pile_;
  std::string cle_;

  // The member the next value belongs to, when it is one this reader keeps.
  bool dans_objet_connu() const { return !pile_.empty() && !pile_.back().tableau && pile_.back().objet != Objet::Inconnu; }

  bool membre_connu() const { return cible_texte_pour() != nullptr || cible_entier_pour() != nullptr || objet_attendu(); }

  bool objet_attendu() const {
    if (!dans_objet_connu()) return false;
    const Objet o = pile_.back().objet;
    return (o == Objet::Racine && (cle_ == "derivation" || cle_ == "acces" || cle_ == "contenu")) ||
           (o == Objet::Acces && (cle_ == "mot_de_passe" || cle_ == "secours"));
  }

  std::string* cible_texte_pour() const {
    if (!dans_objet_connu()) return nullptr;
    auto& f = const_cast<Fichier&>(fichier);
    switch (pile_.back().objet) {
      case Objet::Racine:
        return cle_ == "format" ? &f.entete.format : nullptr;
      case Objet::CleMotDePasse:
      case Objet::CleSecours: {
        CleScellee& c = pile_.back().objet == Objet::CleMotDePasse ? f.acces.mot_de_passe : f.acces.secours;
        if (cle_ == "sel") return &c.sel;
        if (cle_ == "nonce") return &c.nonce;
        if (cle_ == "cle") return &c.cle;
        return nullptr;
      }
      case Objet::Contenu:
        if (cle_ == "nonce") return &f.contenu.nonce;
        if (cle_ == "donnees") return &f.contenu.donnees;
        return nullptr;
      default:
        return nullptr;
    }
  }

  std::uint32_t* cible_entier_pour() const {
    if (!dans_objet_connu()) return nullptr;
    auto& f = const_cast<Fichier&>(fichier);
    switch (pile_.back().objet) {
      case Objet::Racine:
        return cle_ == "version" ? &f.entete.version : nullptr;
      case Objet::Derivation:
        if (cle_ == "memoire_kio") return &f.derivation.memoire_kio;
        if (cle_ == "iterations") return &f.derivation.iterations;
        if (cle_ == "parallelisme") return &f.derivation.parallelisme;
        return nullptr;
      default:
        return nullptr;
    }
  }

  std::string* cible_texte() {
    std::string* c = cible_texte_pour();
    if (c && pile_.back().objet == Objet::Racine) a_format = true;
    if (cible_entier_pour() || objet_attendu()) faute();
    return c;
  }

  std::uint32_t* cible_entier() {
    std::uint32_t* c = cible_entier_pour();
    if (c && pile_.back().objet == Objet::Racine) a_version = true;
    if (cible_texte_pour() || objet_attendu()) faute();
    return c;
  }

  // Any value a known member does not take.
  bool valeur_autre() {
    if (pile_.empty()) return true;  // a scalar document: refused after parsing
    if (!pile_.back().tableau && membre_connu()) faute();
    return true;
  }

  void faute() {
    if (!pile_.empty() && pile_.back().objet == Objet::Racine && (cle_ == "format" || cle_ == "version"))
      entete_fautive = true;
    structure_fautive = true;
  }
};

// The file exactly as ecrire_fichier writes it: members in their fixed order, no blank inside,
// every text of Base64 characters, every number plain decimal digits within 32 bits. Such a text
// is valid JSON whose values the strict reader below would read identically; for it, reading is a
// walk over the bytes instead of a JSON parse that copies `donnees` character by character.
// Anything else, valid or not, is left to the strict reader.
class FormeEcrite {
 public:
  explicit FormeEcrite(std::string_view texte) : t_(texte) {}

  // `donnees` is not copied: its place in the text is kept in `donnees`.
  std::optional<Fichier> lire(std::string_view& donnees) {
    Fichier f;
    f.entete.format = std::string(format_coffre);
    if (!mot("{\"format\":\"zelmo-coffre\",\"version\":") || !entier(f.entete.version) ||
        !mot(",\"derivation\":{\"memoire_kio\":") || !entier(f.derivation.memoire_kio) || !mot(",\"iterations\":") ||
        !entier(f.derivation.iterations) || !mot(",\"parallelisme\":") || !entier(f.derivation.parallelisme) ||
        !mot("},\"acces\":{\"mot_de_passe\":") || !cle(f.acces.mot_de_passe) || !mot(",\"secours\":") ||
        !cle(f.acces.secours) || !mot("},\"contenu\":{\"nonce\":") || !texte(f.contenu.nonce) ||
        !mot(",\"donnees\":") || !vue(donnees) || !mot("}}"))
      return std::nullopt;
    // JSON blanks may follow the value, nothing else.
    for (; i_ < t_.size(); ++i_)
      if (t_[i_] != ' ' && t_[i_] != '\t' && t_[i_] != '\n' && t_[i_] != '\r') return std::nullopt;
    return f;
  }

 private:
  bool mot(std::string_view m) {
    if (t_.substr(i_, m.size()) != m) return false;
    i_ += m.size();
    return true;
  }

  bool entier(std::uint32_t& n) {
    std::uint64_t v = 0;
    std::size_t chiffres = 0;
    while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9' && chiffres <= 10) {
      v = v * 10 + static_cast<unsigned>(t_[i_] - '0');
      ++i_;
      ++chiffres;
    }
    // JSON has no leading zero; out of range is the strict reader's to refuse.
    if (chiffres == 0 || chiffres > 10 || (chiffres > 1 && t_[i_ - chiffres] == '0') ||
        v > std::numeric_limits<std::uint32_t>::max())
      return false;
    n = static_cast<std::uint32_t>(v);
    return true;
  }

  bool vue(std::string_view& cible) {
    if (!mot("\"")) return false;
    const std::size_t debut = i_;
    const std::size_t fin = t_.find('"', debut);
    if (fin == std::string_view::npos) return false;
    const std::string_view contenu = t_.substr(debut, fin - debut);
    // Characters that stand for themselves: the text read is these very bytes.
    if (!sans_echappement(contenu)) return false;
    cible = contenu;
    i_ = fin + 1;
    return true;
  }

  bool texte(std::string& cible) {
    std::string_view contenu;
    if (!vue(contenu)) return false;
    cible.assign(contenu);
    return true;
  }

  bool cle(CleScellee& c) {
    return mot("{\"sel\":") && texte(c.sel) && mot(",\"nonce\":") && texte(c.nonce) && mot(",\"cle\":") &&
           texte(c.cle) && mot("}");
  }

  std::string_view t_;
  std::size_t i_ = 0;
};

bool membres_presents(const std::set<std::string>& vus, std::initializer_list<const char*> noms) {
  for (const char* n : noms)
    if (!vus.contains(n)) return false;
  return true;
}

}  // namespace

ResultatCoffre<Fichier> analyser(std::string_view texte) {
  auto lu = analyser_sans_copie(texte);
  if (!lu) return Echec{lu.erreur()};
  if (lu->donnees_dans_texte) lu->fichier.contenu.donnees.assign(lu->donnees(texte));
  return std::move(lu->fichier);
}

ResultatCoffre<FichierLu> analyser_sans_copie(std::string_view texte) {
  // No byte-order mark: the reader of JSON would skip one silently.
  if (texte.size() >= 3 && static_cast<unsigned char>(texte[0]) == 0xEF &&
      static_cast<unsigned char>(texte[1]) == 0xBB && static_cast<unsigned char>(texte[2]) == 0xBF)
    return echec(TypeErreur::FichierIllisible);

  // The form this program writes: every member present once with its exact type, so only the
  // checks of values remain.
  std::string_view donnees;
  if (auto ecrit = FormeEcrite(texte).lire(donnees)) {
    Fichier& f = *ecrit;
    if (f.entete.version != version_coffre) return Echec{ErreurCoffre{TypeErreur::VersionInconnue, f.entete.version}};
    if (f.derivation.memoire_kio > memoire_kio_max || f.derivation.iterations > iterations_max ||
        f.derivation.parallelisme > parallelisme_max)
      return echec(TypeErreur::FichierIllisible);
    return FichierLu{std::move(f), true, static_cast<std::size_t>(donnees.data() - texte.data()), donnees.size()};
  }

  // JSON text never holds a NUL byte (inside a text it must be escaped), but the general reader
  // takes one for the end of its input: a valid file followed by a NUL and anything would pass.
  if (texte.find('\0') != std::string_view::npos) return echec(TypeErreur::FichierIllisible);

  LecteurStrict lecteur;
  bool lu = false;
  try {
    lu = Json::sax_parse(texte.begin(), texte.end(), &lecteur, nlohmann::detail::input_format_t::json, true, false);
  } catch (...) {
    lu = false;
  }
  if (!lu || !lecteur.racine_objet) return echec(TypeErreur::FichierIllisible);

  // 1–3: the header on its own.
  if (lecteur.entete_fautive || !lecteur.a_format || !lecteur.a_version) return echec(TypeErreur::FichierIllisible);
  Fichier& f = lecteur.fichier;
  if (f.entete.format != format_coffre) return echec(TypeErreur::FichierIllisible);
  if (f.entete.version != version_coffre) return Echec{ErreurCoffre{TypeErreur::VersionInconnue, f.entete.version}};

  // 4: the whole file.
  const auto& vus = lecteur.vus;
  auto vu = [&](Objet o) -> const std::set<std::string>& { return vus[static_cast<int>(o)]; };
  if (lecteur.structure_fautive || !membres_presents(vu(Objet::Racine), {"derivation", "acces", "contenu"}) ||
      !membres_presents(vu(Objet::Derivation), {"memoire_kio", "iterations", "parallelisme"}) ||
      !membres_presents(vu(Objet::Acces), {"mot_de_passe", "secours"}) ||
      !membres_presents(vu(Objet::CleMotDePasse), {"sel", "nonce", "cle"}) ||
      !membres_presents(vu(Objet::CleSecours), {"sel", "nonce", "cle"}) ||
      !membres_presents(vu(Objet::Contenu), {"nonce", "donnees"}))
    return echec(TypeErreur::FichierIllisible);

  // 5: upper bounds of the costs; the lower bounds are tested when a key is derived.
  if (f.derivation.memoire_kio > memoire_kio_max || f.derivation.iterations > iterations_max ||
      f.derivation.parallelisme > parallelisme_max)
    return echec(TypeErreur::FichierIllisible);
  return FichierLu{std::move(f)};
}

ResultatCoffre<Fichier> analyser(std::span<const unsigned char> octets) {
  return analyser(std::string_view(reinterpret_cast<const char*>(octets.data()), octets.size()));
}

ResultatCoffre<Rien> verifier_forme(std::string_view texte) {
  auto r = analyser_sans_copie(texte);
  if (!r) return Echec{r.erreur()};
  return Rien{};
}

std::string debut_fichier(const ParametresDerivation& d, const Acces& acces, std::string_view nonce) {
  auto cle = [](const CleScellee& c) {
    return "{\"sel\":\"" + c.sel + "\",\"nonce\":\"" + c.nonce + "\",\"cle\":\"" + c.cle + "\"}";
  };
  return "{\"format\":\"" + std::string(format_coffre) + "\",\"version\":" + std::to_string(version_coffre) +
         ",\"derivation\":{\"memoire_kio\":" + std::to_string(d.memoire_kio) +
         ",\"iterations\":" + std::to_string(d.iterations) + ",\"parallelisme\":" + std::to_string(d.parallelisme) +
         "},\"acces\":{\"mot_de_passe\":" + cle(acces.mot_de_passe) + ",\"secours\":" + cle(acces.secours) +
         "},\"contenu\":{\"nonce\":\"" + std::string(nonce) + "\",\"donnees\":\"";
}

std::string ecrire_fichier(const ParametresDerivation& d, const Acces& acces, std::string_view nonce,
                           std::span<const unsigned char> donnees) {
  const std::string debut = debut_fichier(d, acces, nonce);
  std::string texte;
  texte.reserve(debut.size() + taille_base64(donnees.size()) + fin_fichier.size());
  texte += debut;
  base64_rapide(donnees, texte);
  texte += fin_fichier;
  return texte;
}

}  // namespace zelmo::coffre
