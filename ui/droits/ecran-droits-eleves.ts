// The students' data rights on screen: the buttons of the pane "Données des élèves" of Paramètres,
// the dialog of one student's data (export, erasure) with its confirmation, the promotions'
// retention dialog and the reminder shown at start. The rules are in donnees-eleve.ts and
// conservation.ts.
import { html, nothing, render, type TemplateResult } from 'lit-html';
import '../assets/droits-eleves.css';
import type { Acces } from '../coffre/acces';
import { MESSAGES_ERREUR, messageErreur } from '../coffre/client-coffre';
import { annoncer } from '../socle/annonceur';
import { ouvrirDialogue, retirerNotice, type Dialogue } from '../socle/dialogue';
import {
  effacerEleve, estSaisie, extraireDonneesEleve, libelleEleve, lignesSaisiesDuNom, listerEleves, nomFichierDonnees,
  panneauDonneesVisible, texteFichierDonnees, type EntreeEleve, type LigneSaisie,
} from './donnees-eleve';
import {
  CONSERVATION_ANS, dateFrancaise, elevesOrphelins, promotionsARappeler, recenserPromotions, traiterPromotions,
  type RecensementPromotion, type Traitement,
} from './conservation';
import { enregistrerDocument, EnregistrementDecline } from '../coffre/enregistrer-document';
import { identifiant } from '../socle/formulaires';
import type { Entrees } from '../socle/magasin';
import type { ExtensionsEspace } from '../socle/pont-types';
import { CLES } from '../socle/cles';
import { isoToday } from '../socle/dates';

export const ID_BOUTON_ELEVE = 'bouton-donnees-eleve';
export const ID_BOUTON_PROMOTIONS = 'bouton-donnees-promotions';

export const TEXTE_SAUVEGARDES =
  'Cet effacement est définitif. Les sauvegardes automatiques de ZELMO, chiffrées, en gardent une trace jusqu\'à leur remplacement : il en reste une par jour d\'utilisation, pour les dix derniers.';

/** Saves a document through the bridge's command; true when saved, false when the dialog was dismissed. */
export type Enregistreur = (nomFichier: string, texte: string) => Promise<boolean>;

const enregistrerParLePont: Enregistreur = async (nomFichier, texte) => {
  try {
    await enregistrerDocument({ filename: nomFichier, data: texte }, () => {});
    return true;
  } catch (e) {
    if (e instanceof EnregistrementDecline) return false;
    throw e;
  }
};

function afficherErreur(p: HTMLElement, texte: string): void {
  p.textContent = texte;
  p.hidden = false;
}

/** Whether the panel shows, evaluated again only when one of the texts it reads changed. */
function lecteurVisibilite(acces: Pick<Acces, 'lireEntree'>): () => boolean {
  const cles = [CLES.modules, CLES.promos, CLES.fiches, CLES.draft];
  let vus: (string | null)[] = [];
  let visible = false;
  return () => {
    const textes = cles.map((k) => acces.lireEntree(k));
    if (textes.some((t, i) => t !== vus[i])) {
      vus = textes;
      const e: Entrees = {};
      textes.forEach((t, i) => {
        if (t !== null) e[cles[i]!] = t;
      });
      visible = panneauDonneesVisible(e);
    }
    return visible;
  };
}

/**
 * At boot, before the workspace's script runs: the buttons of the pane "Données des élèves" in
 * Paramètres (its slot), shown with the module Élèves on or students known; the workspace shows
 * the pane with them and asks again at every paint of the tab.
 */
export function brancherPanneauDonnees(acces: Acces, extensions: ExtensionsEspace, enregistrer: Enregistreur = enregistrerParLePont): void {
  const visible = lecteurVisibilite(acces);
  extensions.ajouterAction('volet-donnees-eleves', {
    id: ID_BOUTON_ELEVE,
    texte: "Données d'un élève…",
    visible,
    agir: () => ouvrirDonneesEleve(acces, enregistrer),
  });
  extensions.ajouterAction('volet-donnees-eleves', {
    id: ID_BOUTON_PROMOTIONS,
    texte: 'Anonymiser ou effacer des promotions…',
    visible,
    agir: () => ouvrirConservation(acces),
  });
}

function libelleLigne(l: LigneSaisie): string {
  return `« ${l.titre.trim() || 'Évaluation sans titre'} », ligne ${l.position + 1} : ${l.nom}`;
}

/** The dialog "Données d'un élève". */
export function ouvrirDonneesEleve(acces: Acces, enregistrer: Enregistreur = enregistrerParLePont): Dialogue {
  const eleves = listerEleves(acces.lireEntrees());
  const intro = html`<p>Un élève ou sa famille peut demander à consulter ses données ou à les faire effacer. Choisissez l'élève, puis exportez ses données pour les lui remettre, ou effacez-le de ZELMO.</p>`;
  if (!eleves.length) {
    const d = ouvrirDialogue(
      "Données d'un élève",
      html`${intro}<p>Aucun élève n'est enregistré dans ZELMO.</p>
        <div class="echange-actions"><button type="button" class="btn primary" data-role="fermer">Fermer</button></div>`,
    );
    d.boite.querySelector('[data-role=fermer]')!.addEventListener('click', () => d.fermer());
    return d;
  }

  let choisi = 0;
  // Lines of hand-typed lists bearing the chosen name, and those ticked as this student's.
  let lignes: LigneSaisie[] = [];
  let cochees = new Set<number>();
  const choisir = (i: number) => {
    choisi = i;
    const e = eleves[i]!;
    lignes = lignesSaisiesDuNom(acces.lireEntrees(), e);
    cochees = new Set(estSaisie(e) ? lignes.map((_, k) => k) : []);
  };
  choisir(0);

  const d = ouvrirDialogue("Données d'un élève", html`${intro}<div class="donnees-eleve"></div>`);
  const idListe = identifiant('donnees-eleve-liste');
  const zone = d.boite.querySelector<HTMLElement>('.donnees-eleve')!;
  // The status line stays in the page, empty when there is nothing to say: a live region shown
  // only with its text would not be read out.
  let statut: { texte: string; erreur: boolean } | null = null;

  const homonymes = (e: EntreeEleve): TemplateResult | typeof nothing => {
    // A hand-typed student found on one line only has nothing to choose.
    if (!lignes.length || (estSaisie(e) && lignes.length < 2)) return nothing;
    return html`<fieldset class="donnees-homonymes">
      <legend>${estSaisie(e) ? 'Lignes saisies à la main à ce nom' : 'Listes saisies à la main portant le même nom'}</legend>
      <p class="discret">${estSaisie(e)
        ? "Décochez une ligne qui concerne un autre élève du même nom : elle ne sera pas exportée."
        : "Il peut s'agir d'un homonyme. Cochez une ligne seulement s'il s'agit bien de cet élève : ses résultats seront joints à l'export."}</p>
      ${lignes.map((l, k) => html`<label class="conservation-ligne"><input type="checkbox" .checked=${cochees.has(k)}
        @change=${(ev: Event) => {
          if ((ev.target as HTMLInputElement).checked) cochees.add(k);
          else cochees.delete(k);
        }} /> ${libelleLigne(l)}</label>`)}
    </fieldset>`;
  };

  const peindre = () => {
    const e = eleves[choisi]!;
    render(
      html`<div class="compte-champ"><label for=${idListe}>Élève</label>
          <select id=${idListe} @change=${(ev: Event) => {
            choisir(Number((ev.target as HTMLSelectElement).value));
            statut = null;
            peindre();
          }}>${eleves.map((x, i) => html`<option value=${i} ?selected=${i === choisi}>${libelleEleve(x)}</option>`)}</select></div>
        ${homonymes(e)}
        <div class="echange-actions donnees-actions">
          <button type="button" class="btn" data-role="exporter" @click=${exporter}>Exporter ses données…</button>
          <button type="button" class="btn danger" data-role="effacer" @click=${() => confirmerEffacement(acces, e)}>Effacer cet élève…</button>
        </div>
        <p class=${statut?.erreur ? 'compte-message echange-erreur' : 'compte-message'} role="status">${statut?.texte ?? ''}</p>
        <p class="discret">Pour corriger le nom d'un élève, utilisez l'écran Promotions : la correction s'applique à toutes ses évaluations.</p>
        <div class="echange-actions"><button type="button" class="btn ghost" data-role="fermer" @click=${() => d.fermer()}>Fermer</button></div>`,
      zone,
    );
  };

  let enCours = false;
  async function exporter(): Promise<void> {
    if (enCours) return;
    enCours = true;
    const e = eleves[choisi]!;
    const date = isoToday();
    const fichier = extraireDonneesEleve(acces.lireEntrees(), e, date, lignes.filter((_, k) => cochees.has(k)));
    try {
      if (await enregistrer(nomFichierDonnees(e, date), texteFichierDonnees(fichier))) {
        statut = {
          texte: `Données de ${e.nom} enregistrées (${fichier.evaluations.length} évaluation(s)). Ce fichier n'est pas protégé : remettez-le directement à l'élève ou à sa famille.`,
          erreur: false,
        };
      } else statut = null;
    } catch {
      statut = { texte: MESSAGES_ERREUR.interne, erreur: true };
    } finally {
      enCours = false;
    }
    if (!d.ferme) peindre();
  }

  peindre();
  zone.querySelector('select')!.focus(); // painted after the dialog opened
  return d;
}

/** The confirmation of an erasure, computed at once from the current entries. */
export function confirmerEffacement(acces: Acces, e: EntreeEleve): Dialogue {
  const { entrees, bilan } = effacerEleve(acces.lireEntrees(), e, { parNom: true });
  const d = ouvrirDialogue(
    `Effacer ${e.nom}`,
    html`<p>${e.nom} sera retiré(e) de ${bilan.promotions} promotion(s) et de ${bilan.evaluations} évaluation(s), brouillon en cours compris.</p>
      ${bilan.listesSaisies
        ? html`<p>Son nom sera aussi retiré de ${bilan.listesSaisies} liste(s) saisie(s) à la main : vérifiez qu'il ne s'agit pas d'un homonyme.</p>`
        : nothing}
      <p>${TEXTE_SAUVEGARDES}</p>
      <p>Un nom cité dans un texte libre (appréciation, consignes) n'est pas recherché : relisez-les si besoin.</p>
      <p class="echange-erreur" role="alert" hidden></p>
      <div class="echange-actions">
        <button type="button" class="btn ghost" data-role="annuler">Annuler</button>
        <button type="button" class="btn danger" data-role="effacer">Effacer définitivement</button>
      </div>`,
  );
  d.boite.querySelector('[data-role=annuler]')!.addEventListener('click', () => d.fermer());
  brancherRemplacement(acces, d, d.boite.querySelector<HTMLButtonElement>('[data-role=effacer]')!, () => entrees);
  return d;
}

/** A button that hands new entries to the replacement; a failure is shown and the button comes back. */
export function brancherRemplacement(acces: Acces, d: Dialogue, bouton: HTMLButtonElement, calculer: () => Entrees | null): void {
  const erreur = d.boite.querySelector<HTMLElement>('.echange-erreur')!;
  bouton.addEventListener('click', async () => {
    if (bouton.disabled) return;
    const entrees = calculer();
    if (!entrees) return;
    bouton.disabled = true;
    erreur.hidden = true;
    try {
      await acces.remplacerEntrees(entrees); // reloads the interface on success
    } catch (err) {
      afficherErreur(erreur, messageErreur(err));
      bouton.disabled = false;
    }
  });
}

function texteRecensement(r: RecensementPromotion): string {
  const debut = `${r.nom} : ${r.eleves} élève(s)`;
  if (!r.sortie) return `${debut}, année d'entrée inconnue`;
  if (r.echue) return `${debut}, sortie le ${dateFrancaise(r.sortie)}, durée de conservation dépassée depuis le ${dateFrancaise(r.echeance)}`;
  return `${debut}, sortie le ${dateFrancaise(r.sortie)}, à conserver jusqu'au ${dateFrancaise(r.echeance)}`;
}

/** The dialog "Anonymiser ou effacer des promotions". */
export function ouvrirConservation(acces: Acces, aujourdhui: string = isoToday()): Dialogue {
  const entrees = acces.lireEntrees();
  const records = recenserPromotions(entrees, aujourdhui, CONSERVATION_ANS);
  const orphelins = elevesOrphelins(entrees);
  const intro = html`<p>Les données d'élèves sont gardées ${CONSERVATION_ANS} an(s) après la sortie de leur promotion ; ZELMO le rappelle ensuite. Vous pouvez aussi anonymiser ou effacer une promotion plus tôt. Les évaluations elles-mêmes (grilles, consignes) sont conservées.</p>`;
  if (!records.length && !orphelins.length) {
    const d = ouvrirDialogue(
      'Anonymiser ou effacer des promotions',
      html`${intro}<p>Aucune promotion ne compte d'élève identifiable.</p>
        <div class="echange-actions"><button type="button" class="btn primary" data-role="fermer">Fermer</button></div>`,
    );
    d.boite.querySelector('[data-role=fermer]')!.addEventListener('click', () => d.fermer());
    return d;
  }
  const d = ouvrirDialogue(
    'Anonymiser ou effacer des promotions',
    html`${intro}
      <div class="conservation-liste">
        ${records.map((r) => html`<label class="conservation-ligne"><input type="checkbox" data-promotion=${r.id} ?checked=${r.echue} /> ${texteRecensement(r)}</label>
          ${r.redoublants.map((x) => html`<label class="conservation-ligne conservation-garde"><input type="checkbox" data-garde=${x.id} checked /> Garder ${x.nom} : redoublement probable, son nom figure aussi en ${x.autrePromotion}</label>`)}`)}
        ${orphelins.length
          ? html`<label class="conservation-ligne"><input type="checkbox" data-orphelins checked /> Résultats de ${orphelins.length} élève(s) retiré(s) de toute promotion, restés dans des évaluations</label>`
          : nothing}
      </div>
      <p class="echange-erreur" role="alert" hidden></p>
      <p>Anonymiser : chaque élève devient « Élève anonyme 1, 2… » ; ses niveaux et ses dates restent, ses observations et son appréciation sont retirées. Effacer : tout disparaît. Dans les deux cas c'est définitif : exportez auparavant ce que vous devez remettre. Les sauvegardes automatiques en gardent une trace jusqu'à leur remplacement.</p>
      <div class="echange-actions">
        <button type="button" class="btn ghost" data-role="fermer">Fermer</button>
        <button type="button" class="btn" data-traitement="anonymiser">Anonymiser</button>
        <button type="button" class="btn danger" data-traitement="effacer">Effacer définitivement</button>
      </div>`,
  );
  const boite = d.boite;
  boite.querySelector('[data-role=fermer]')!.addEventListener('click', () => d.fermer());
  const erreur = boite.querySelector<HTMLElement>('.echange-erreur')!;
  const coches = (attribut: string) =>
    [...boite.querySelectorAll<HTMLInputElement>(`input[${attribut}]`)].filter((c) => c.checked).map((c) => c.getAttribute(attribut)!);
  // The treatment whose press last showed the retention warning; any change of the ticks asks again.
  let averti: Traitement | null = null;
  boite.querySelector('.conservation-liste')!.addEventListener('change', () => {
    averti = null;
    erreur.hidden = true;
  });
  for (const bouton of boite.querySelectorAll<HTMLButtonElement>('[data-traitement]')) {
    const traitement = bouton.dataset.traitement as Traitement;
    brancherRemplacement(acces, d, bouton, () => {
      const promotions = coches('data-promotion');
      const orphelinsCoches = boite.querySelector<HTMLInputElement>('input[data-orphelins]')?.checked === true;
      if (!promotions.length && !orphelinsCoches) {
        afficherErreur(erreur, 'Cochez au moins une promotion ou les résultats sans élève.');
        return null;
      }
      const enCours = records.filter((r) => promotions.includes(r.id) && !r.echue).length;
      if (enCours && averti !== traitement) {
        averti = traitement;
        afficherErreur(
          erreur,
          `${enCours} promotion(s) cochée(s) sont encore dans leur durée de conservation. Cliquez de nouveau sur « ${bouton.textContent!.trim()} » pour confirmer.`,
        );
        return null;
      }
      return traiterPromotions(acces.lireEntrees(), { promotions, gardes: coches('data-garde'), orphelins: orphelinsCoches, traitement }).entrees;
    });
  }
  return d;
}

/** At start: a reminder when promotions have outlived their retention. */
export function rappelerConservation(acces: Acces, aujourdhui: string = isoToday()): HTMLElement | null {
  const k = promotionsARappeler(acces.lireEntrees(), aujourdhui, CONSERVATION_ANS).length;
  if (!k) return null;
  document.querySelector('.annonce-conservation')?.remove();
  const boite = document.createElement('div');
  boite.className = 'annonce-conservation';
  // Read through the page's lasting live region: a region added with its text is not announced.
  const message = `${k} promotion(s) sont sorties depuis plus de ${CONSERVATION_ANS} an(s) : leurs données d'élèves sont à effacer ou à anonymiser.`;
  render(
    html`<p>${message}</p>
      <div class="annonce-actions">
        <button type="button" class="btn ghost" data-role="plus-tard">Plus tard</button>
        <button type="button" class="btn primary" data-role="voir">Voir</button>
      </div>`,
    boite,
  );
  boite.querySelector('[data-role=plus-tard]')!.addEventListener('click', () => retirerNotice(boite));
  boite.querySelector('[data-role=voir]')!.addEventListener('click', () => {
    boite.remove();
    ouvrirConservation(acces);
  });
  document.body.append(boite);
  annoncer(message);
  return boite;
}
