// The vault file format: a compact JSON document (header, derivation costs, the content key sealed
// twice, the sealed entries), and its strict reading. The same format serves the transfer file and
// the protected exchange file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "socle/resultat.hpp"

namespace zelmo::coffre {

inline constexpr std::string_view format_coffre = "zelmo-coffre";
inline constexpr std::uint32_t version_coffre = 1;

// Argon2id costs.
struct ParametresDerivation {
  std::uint32_t memoire_kio = 65536;  // KiB
  std::uint32_t iterations = 3;
  std::uint32_t parallelisme = 1;
  bool operator==(const ParametresDerivation&) const = default;
};
inline constexpr ParametresDerivation couts_par_defaut{65536, 3, 1};

// The largest vault-format file the readers of this program accept (a transfer file being
// installed, the reading tool): what a save may write is bounded by it, so that every vault this
// program writes can be read back and moved.
inline constexpr std::size_t taille_max_fichier = 200u * 1024 * 1024;  // 209 715 200 bytes
// The largest exchange file the exchange screen opens; a protected one is written within it.
inline constexpr std::size_t taille_max_fichier_echange = 20u * 1024 * 1024;  // 20 971 520 bytes

// Upper bounds refused on reading, before anything is derived.
inline constexpr std::uint32_t memoire_kio_max = 1048576;  // 1 GiB
inline constexpr std::uint32_t iterations_max = 20;
inline constexpr std::uint32_t parallelisme_max = 8;

// One sealed copy of the content key; members as Base64 text, decoded only when used.
struct CleScellee {
  std::string sel;
  std::string nonce;
  std::string cle;
  bool operator==(const CleScellee&) const = default;
};

struct Acces {
  CleScellee mot_de_passe;
  CleScellee secours;
  bool operator==(const Acces&) const = default;
};

struct ContenuScelle {
  std::string nonce;
  std::string donnees;
};

struct Entete {
  std::string format;
  std::uint32_t version = 0;
};

struct Fichier {
  Entete entete;
  ParametresDerivation derivation;
  Acces acces;
  ContenuScelle contenu;
};

// The kinds of vault failure: the five of reading and opening, and a file that would be larger
// than its readers accept (refused before it is written).
enum class TypeErreur { MotDePasseTropCourt, AccesRefuse, FichierIllisible, VersionInconnue, Interne, TropVolumineux };

struct ErreurCoffre {
  TypeErreur type;
  std::uint32_t version = 0;  // the version found, for VersionInconnue
  bool operator==(const ErreurCoffre&) const = default;
};

template <class T>
using ResultatCoffre = Resultat<T, ErreurCoffre>;

inline Echec<ErreurCoffre> echec(TypeErreur type) { return Echec{ErreurCoffre{type}}; }

// Strict reading, in this order: the header alone (a file of another kind or version is told apart
// from a damaged one), then the whole file (missing members, exact types, unsigned 32-bit range,
// duplicated members anywhere, anything but blanks after the value, a NUL byte anywhere), then the
// upper bounds of the costs.
// Nothing is decoded or decrypted here.
ResultatCoffre<Fichier> analyser(std::span<const unsigned char> octets);
ResultatCoffre<Fichier> analyser(std::string_view texte);
// The same, leaving `contenu.donnees` in the text when the file has the form this program writes
// (then it stands for itself there, unescaped): no copy of the largest member.
struct FichierLu {
  Fichier fichier;
  bool donnees_dans_texte = false;  // then fichier.contenu.donnees is empty
  std::size_t debut_donnees = 0;
  std::size_t longueur_donnees = 0;
  // `donnees` as read, from the text given to analyser_sans_copie or from the result.
  std::string_view donnees(std::string_view texte) const {
    return donnees_dans_texte ? texte.substr(debut_donnees, longueur_donnees)
                              : std::string_view(fichier.contenu.donnees);
  }
};
ResultatCoffre<FichierLu> analyser_sans_copie(std::string_view texte);
// The same checks, without keeping the result (before a transfer file is installed).
ResultatCoffre<Rien> verifier_forme(std::string_view texte);

// Writes the file compactly, members in their fixed order. Every value is Base64 or a number, so
// no escaping is ever needed; `donnees` is appended without an intermediate copy.
std::string ecrire_fichier(const ParametresDerivation& derivation, const Acces& acces, std::string_view nonce,
                           std::span<const unsigned char> donnees_chiffrees);
// The same in pieces, for a writer that lays the file out itself: the text before the Base64 of
// `donnees`, and the text after it.
std::string debut_fichier(const ParametresDerivation& derivation, const Acces& acces, std::string_view nonce);
inline constexpr std::string_view fin_fichier = "\"}}";

}  // namespace zelmo::coffre
