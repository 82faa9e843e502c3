// Step 1 "L'évaluation": identification (title, instructions, deliverables with "Autre livrable…"
// and its dialog), context (promotions, planned dates, students, semester, teachers), and the
// attachment to UEs and ECs. Every rule is the model's; this paints and wires.
import { html, nothing, type TemplateResult } from 'lit-html';
import { live } from 'lit-html/directives/live.js';
import { styleMap } from 'lit-html/directives/style-map.js';
import { ouvrirDialogue } from '../../socle/dialogue';
import { AIDE_LIVRABLES } from '../modele/editeur';
import { aideEleves, promoElevesOf, promosDeFiche, toggleEleve, toutePromotion } from '../modele/eleves-fiche';
import { modifierBrouillon } from '../modele/espace';
import { promoShort } from '../modele/etablissement';
import {
  aideRattachement, aideSemestre, aucunePromoEnCours, ajouterAuxLivrablesEtab, ajusterEtapeEvaluation, boutonsSemestre,
  changerDatePrevue, livrablesOfferts, nomUeCourt, profsOfferts, promosOffertes, questionLivrable, rattachement, toggleClasse,
  toggleEc, toggleLivrable, toggleProf, toggleUe, validerLivrableSaisi,
} from '../modele/etape-evaluation';
import { anneeScolaireFiche, choisirSemestre, DATE_INVALIDE, suivreLaDate } from '../modele/semestre-fiche';
import { objets, texte, textes } from '../modele/valeurs';
import type { Contexte } from './contexte';
import { groupeEchelle } from './echelle-fiche';
import { piedEtape } from './etapes';

/** The "Autre livrable…" chip shows its field. */
const saisieOuverte = new WeakSet<Contexte>();

/** A sheet edit (stored at once by the model), then painted. */
function modifier(c: Contexte, action: () => void): void {
  modifierBrouillon(c.E, action);
  c.peindre();
}

function puce(o: { id: string; texte: unknown; actif: boolean; titre?: string | null; desactive?: boolean; style?: Record<string, string>; classe?: string }, agir: () => void): TemplateResult {
  return html`<button type="button" class=${`puce-choix${o.classe ? ` ${o.classe}` : ''}`} id=${o.id} aria-pressed=${o.actif ? 'true' : 'false'}
    title=${o.titre ?? nothing} ?disabled=${!!o.desactive} style=${o.style ? styleMap(o.style) : nothing} @click=${agir}>${o.texte}</button>`;
}

function groupe(id: string, titre: string, contenu: unknown, aide?: unknown): TemplateResult {
  return html`<div class="groupe-champ" role="group" aria-labelledby=${id}>
    <h4 id=${id}>${titre}</h4>
    ${contenu}
    ${aide ? html`<p class="aide-champ">${aide}</p>` : nothing}
  </div>`;
}

function livrables(c: Contexte): TemplateResult {
  const E = c.E;
  const f = E.F;
  const choisis = textes(f.livrables);
  const fermer = () => {
    saisieOuverte.delete(c);
    c.peindre();
    document.getElementById('ed-liv-autre')?.focus();
  };
  const valider = (champ: HTMLInputElement) => {
    if (!saisieOuverte.has(c)) return;
    const nom = champ.value.trim();
    saisieOuverte.delete(c);
    const r = validerLivrableSaisi(E, nom);
    fermer();
    if (r === 'hors-liste') demanderEtablissement(c, nom);
  };
  return html`<div class="choix-puces">
    ${livrablesOfferts(E, f).map((nom, i) =>
      puce({ id: `ed-liv-${i}`, texte: nom, actif: choisis.includes(nom) }, () => modifier(c, () => toggleLivrable(f, nom))))}
    ${saisieOuverte.has(c)
      ? html`<input type="text" class="saisie-livrable" id="ed-liv-saisie" aria-label="Nom du livrable" placeholder="Nom du livrable"
          @keydown=${(e: KeyboardEvent) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              valider(e.target as HTMLInputElement);
            } else if (e.key === 'Escape') {
              e.preventDefault();
              e.stopPropagation();
              fermer();
            }
          }}
          @blur=${(e: FocusEvent) => valider(e.target as HTMLInputElement)} />`
      : html`<button type="button" class="puce-choix puce-autre" id="ed-liv-autre" @click=${() => {
          saisieOuverte.add(c);
          c.peindre();
          document.getElementById('ed-liv-saisie')?.focus();
        }}>Autre livrable…</button>`}
  </div>`;
}

/** Asks whether a deliverable typed outside the establishment's list joins it; Escape or a click outside mean no. */
function demanderEtablissement(c: Contexte, nom: string): void {
  const dialogue = ouvrirDialogue(
    questionLivrable(nom),
    html`<div class="echange-actions">
      <button type="button" class="btn" id="liv-etab-non" @click=${() => dialogue.fermer()}>Non, juste cette évaluation</button>
      <button type="button" class="btn primary" id="liv-etab-oui" @click=${() => {
        const rapport = ajouterAuxLivrablesEtab(c.E, nom);
        dialogue.fermer();
        c.peindre();
        c.rapport(rapport);
      }}>Oui, l'ajouter</button>
    </div>`,
  );
  const fond = dialogue.boite.parentElement!;
  fond.addEventListener('click', (e) => {
    if (e.target === fond) dialogue.fermer();
  });
}

function promotions(c: Contexte): TemplateResult {
  const E = c.E;
  const puces = promosOffertes(E);
  const enCours = puces.some((p) => p.annee > 0);
  return html`${puces.length
      ? html`<div class="choix-puces">
          ${puces.map((p, i) => puce({ id: `ed-promo-${i}`, texte: p.label, actif: p.choisie, titre: p.titre, desactive: p.desactivee }, () => {
            modifierBrouillon(E, () => toggleClasse(E, p.nom));
            c.peindre();
          }))}
        </div>`
      : nothing}
    ${enCours ? nothing : html`<p class="aide-champ">${aucunePromoEnCours(anneeScolaireFiche(E.F))}</p>`}`;
}

function dates(c: Contexte): TemplateResult {
  const E = c.E;
  const f = E.F;
  const changer = (champ: 'distribPrev' | 'renduPrev') => (e: Event) => {
    const champDate = e.target as HTMLInputElement;
    const erreur = champDate.validity?.badInput ? DATE_INVALIDE : changerDatePrevue(E, champ, champDate.value);
    if (erreur) {
      champDate.value = texte(f[champ]);
      c.rapport(erreur);
      return;
    }
    c.peindre();
  };
  return html`<div class="ligne-champs">
    <div class="champ">
      <label for="ed-distrib">Distribution aux élèves</label>
      <input type="date" id="ed-distrib" .value=${live(texte(f.distribPrev))} @change=${changer('distribPrev')} />
    </div>
    <div class="champ">
      <label for="ed-rendu">Date butoir de rendu</label>
      <input type="date" id="ed-rendu" min=${f.distribPrev || nothing} .value=${live(texte(f.renduPrev))} @change=${changer('renduPrev')} />
    </div>
  </div>`;
}

function eleves(c: Contexte): TemplateResult {
  const E = c.E;
  const f = E.F;
  const plusieurs = promosDeFiche(E, f).length > 1;
  const as = anneeScolaireFiche(f);
  const liste = promoElevesOf(E, f);
  const ids = textes(f.eleveIds);
  return html`${liste.length
      ? html`<div class="choix-puces">
          ${puce({ id: 'ed-eleves-tous', texte: 'Toute la promotion', actif: !ids.length }, () => modifier(c, () => toutePromotion(f)))}
          ${liste.map(({ eleve, promo }) => {
            const court = plusieurs ? promoShort(E.DATA, promo, as) || promo.nom : '';
            return puce({ id: `ed-eleve-${eleve.id}`, texte: court ? `${texte(eleve.nom)} · ${court}` : texte(eleve.nom), actif: ids.includes(eleve.id) },
              () => modifier(c, () => toggleEleve(f, eleve.id)));
          })}
        </div>`
      : nothing}`;
}

function semestre(c: Contexte): TemplateResult {
  const E = c.E;
  const f = E.F;
  return html`<div class="choix-puces semestres">
      ${boutonsSemestre(E, f).map((b) => puce({ id: `ed-sem-${b.sem}`, texte: b.sem, actif: f.semestre === b.sem, titre: b.titre, desactive: b.desactive },
        () => modifier(c, () => choisirSemestre(f, b.sem, E.REF))))}
    </div>
    <p class="aide-champ">${aideSemestre(E, f, E.REF)}${f.semManuel
      ? html` · <button type="button" class="lnk" id="ed-suivre-date" @click=${() => modifier(c, () => suivreLaDate(E, f, E.REF))}>suivre la date</button>`
      : nothing}</p>`;
}

function enseignants(c: Contexte): TemplateResult {
  const E = c.E;
  const f = E.F;
  const noms = profsOfferts(E, f);
  const sansEnseignant = !objets(E.DATA.enseignants).some((t) => texte(t.nom).trim());
  return html`${noms.length
      ? html`<div class="choix-puces">
          ${noms.map((nom, i) => puce({ id: `ed-prof-${i}`, texte: nom, actif: textes(f.profs).includes(nom) }, () => modifier(c, () => toggleProf(f, nom))))}
        </div>`
      : nothing}
    ${sansEnseignant ? html`<p class="aide-champ">Ajoute les enseignants dans Mon établissement › Enseignants.</p>` : nothing}`;
}

function referentiel(c: Contexte): TemplateResult {
  const E = c.E;
  const f = E.F;
  const r = rattachement(E, f, E.REF);
  return html`<h4 class="sous-titre" id="ed-ues-titre">Unité d'enseignement</h4>
    <div class="choix-puces" role="group" aria-labelledby="ed-ues-titre">
      ${r.ues.map((u, i) => puce({
        id: `ed-ue-${i}`, texte: u.choisie ? `${nomUeCourt(u.ue)} ${u.choisis}/${u.total}` : nomUeCourt(u.ue), actif: u.choisie,
        classe: u.partielle ? 'puce-couleur partielle' : 'puce-couleur', style: { '--couleur-puce': u.couleur },
      }, () => modifier(c, () => toggleUe(f, u.ue, r, E.REF))))}
    </div>
    <h4 class="sous-titre" id="ed-ecs-titre">Enseignements constitutifs</h4>
    <div class="choix-puces" role="group" aria-labelledby="ed-ecs-titre">
      ${r.ecs.map((e) => puce({
        id: `ed-ec-${e.ec.replace(/\W+/g, '-')}`, texte: `${e.ec} ${e.nom}`, actif: e.choisi, titre: e.ue, classe: 'puce-couleur',
        style: { '--couleur-puce': e.couleur },
      }, () => modifier(c, () => toggleEc(f, e.ec, E.REF))))}
    </div>
    <p class="aide-champ">${aideRattachement(f, r)}</p>`;
}

export function etapeEvaluation(c: Contexte): TemplateResult {
  const E = c.E;
  const f = E.F;
  // What step 1 shows is what the sheet holds: UEs and ECs of its semester, students still there.
  ajusterEtapeEvaluation(E);
  const champ = (cle: 'titre' | 'consignes') => (e: Event) => {
    modifierBrouillon(E, (x) => {
      x[cle] = (e.target as HTMLInputElement).value;
    });
  };
  return html`<section class="panel etape">
    <h2 id="etape-titre" tabindex="-1" data-repli-focus>L'évaluation</h2>
    <h3>Identification</h3>
    <div class="champ">
      <label for="ed-titre">Intitulé de l'évaluation</label>
      <input type="text" id="ed-titre" placeholder="Évaluation intermédiaire — …" .value=${live(texte(f.titre))}
        @input=${champ('titre')} @change=${() => c.peindre()} />
    </div>
    <div class="champ">
      <label for="ed-consignes">Consignes données aux élèves</label>
      <textarea id="ed-consignes" rows="3" .value=${live(texte(f.consignes))} @input=${champ('consignes')}></textarea>
    </div>
    ${groupe('ed-livrables-titre', 'Livrables attendus', livrables(c))}
    ${groupeEchelle(c)}
    <h3>Contexte</h3>
    ${groupe('ed-promos-titre', 'Promotions', promotions(c))}
    ${groupe('ed-dates-titre', 'Dates prévues', dates(c))}
    ${E.MOD.eleves ? groupe('ed-eleves-titre', 'Élèves', eleves(c), aideEleves(E, f)) : nothing}
    ${groupe('ed-sem-titre', 'Semestre', semestre(c))}
    ${groupe('ed-profs-titre', 'Enseignant·es', enseignants(c))}
    <h3>Rattachement au référentiel</h3>
    ${referentiel(c)}
    ${textes(f.livrables).length ? nothing : html`<p class="aide signal">${AIDE_LIVRABLES}</p>`}
    ${piedEtape(c, 'Enregistrer')}
  </section>`;
}
