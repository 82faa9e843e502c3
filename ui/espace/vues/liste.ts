// "Mes évaluations" (tab state "saved"): the saved sheets in the order of `fiches` with their
// follow-up frieze (each dot opens the step editor), the filter bar, and each row's menu "⋯"
// (evaluate, duplicate, finish, hand back per promotion, cancel, restore, delete results) beside
// "Supprimer" for a cancelled sheet. Deletions take two clicks within six seconds. One menu or
// pop-up is open at a time; a click elsewhere or Escape closes it.
import { html, nothing, render, type TemplateResult } from 'lit-html';
import { live } from 'lit-html/directives/live.js';
import { repeat } from 'lit-html/directives/repeat.js';
import { isoToday, trierSems } from '../modele/calendrier';
import { dupliquerFiche, etatBrouillon, nouvelleFiche, ouvrirFiche } from '../modele/editeur';
import { classesDisp } from '../modele/etablissement';
import { mesPromoIds } from '../modele/repartition';
import { nbIndiv } from '../modele/resultats';
import { ST_LBL, statutOf, type Statut } from '../modele/statuts';
import {
  actionTerminer, annulerFiche, armList, basculer, blocageTerminer, creerArmement, dateCourte, DATE_NON_RECONNUE, DELAI_ARMEMENT, estArme,
  etatPas, friseTexte, friseTitre, menuPromos, nettoyerFiltre, pointsFrise, promosARestituer, restituerPromo, resumePromos, resumeSems,
  resumeSuivis, retablirFiche, rouvrir, setChampSuivi, sfActive, sfDefaut, sfMatch, sfTout, ST_STEPS, stockerActionLigne, supprimerFiche, supprimerIndividuelles,
  terminer, TEXTES_ARMEMENT, valeurChampSuivi, type Armement, type ChampSuivi, type FiltreListe,
} from '../modele/suivi';
import { saisieZelmo } from '../modele/statuts';
import type { Fiche } from '../modele/types';
import { estObjet, texte, textes } from '../modele/valeurs';
import '../liste.css';
import { avantDeRemplacer, noticeBrouillon } from './brouillon';
import { emplacement } from './ajouts';
import type { Contexte } from './contexte';
import { chargerExemple } from './param-exemple';
import { menuExport } from './export';

interface EtatListe {
  sf: FiltreListe;
  /** The menu or pop-up open: "menu:" + id, "pas:" + id + ":" + step, "filtre:" + criterion. */
  ouvert: string | null;
  arme: Armement;
  lapse?: ReturnType<typeof setTimeout>;
}

const etats = new WeakMap<Contexte, EtatListe>();
const hotes = new WeakSet<HTMLElement>();

function etatDe(c: Contexte): EtatListe {
  let e = etats.get(c);
  if (!e) {
    e = { sf: sfDefaut(), ouvert: null, arme: creerArmement() };
    etats.set(c, e);
  }
  return e;
}

const s = (n: number) => (n > 1 ? 's' : '');
const titreDe = (f: Fiche) => texte(f.titre).trim() || 'Sans titre';
const STATUTS = Object.keys(ST_LBL) as Statut[];
const AIDE_SUIVI = html`Chaque évaluation avance sur 5 étapes : <b>Préparée → Distribuée → Rendue → Évaluée → Restituée</b>. Point plein = étape franchie, point à moitié plein = étape commencée. Distribuée et Rendue avancent seules avec les dates prévues ; les suivantes avec vos actions (saisie ou export de la grille, « Terminer », « Marquer restituée »). La ligne grise indique la prochaine chose à faire.`;

function nouvelle(c: Contexte): void {
  avantDeRemplacer(c, () => {
    nouvelleFiche(c.E, c.ui);
    c.afficher('new');
    document.getElementById('etape-titre')?.focus();
  });
}

/** Back to the draft as it was left, on the step given or the one last used. */
function reprendre(c: Contexte, etape?: number): void {
  if (etape) c.ui.step = etape;
  c.afficher('new');
  document.getElementById('etape-titre')?.focus();
}

/**
 * Opening a sheet (its row, "Évaluer les élèves"): the draft of that very sheet, when it holds
 * changes, is taken up again rather than replaced by the saved copy; any other draft with unsaved
 * work is asked about first.
 */
function ouvrir(c: Contexte, id: string, etape?: number): void {
  if (c.E.F.id === id && etatBrouillon(c.E) !== 'a-jour') {
    reprendre(c, etape);
    return;
  }
  avantDeRemplacer(c, () => {
    if (!ouvrirFiche(c.E, c.ui, id)) return;
    reprendre(c, etape);
  });
}

function livrables(f: Fiche): string {
  const l = textes(f.livrables);
  return l.length ? `${l[0]}${l.length > 1 ? ` +${l.length - 1}` : ''}` : '—';
}

/** After a row action: stored by the model (the draft following when it is the same sheet), then repainted. */
function apresAction(c: Contexte, f: Fiche, rapport?: string | null): void {
  stockerActionLigne(c.E, f);
  c.peindre();
  if (rapport) c.rapport(rapport);
}

function ouvrirOuFermer(c: Contexte, cle: string, focus?: string): void {
  const e = etatDe(c);
  e.ouvert = e.ouvert === cle ? null : cle;
  c.peindre();
  if (e.ouvert && focus) document.getElementById(focus)?.focus();
}

/** The entries of an open menu that take the focus, in order. */
function entreesMenu(menu: Element): HTMLElement[] {
  // One selector, not a list of them: some engines answer a list in the order of its selectors.
  return [...menu.querySelectorAll<HTMLButtonElement | HTMLInputElement>('button, input')].filter((x) => !x.disabled);
}

/** Opens a menu from its button and puts the focus on its first entry (or its last, for ArrowUp). */
function ouvrirMenu(c: Contexte, cle: string, bouton: string, dernier = false): void {
  const e = etatDe(c);
  e.ouvert = cle;
  c.peindre();
  const menu = document.getElementById(bouton)?.parentElement?.querySelector('.menu-liste');
  const l = menu ? entreesMenu(menu) : [];
  (dernier ? l.at(-1) : l[0])?.focus();
}

/** The menu button's keys: Down or Up open the menu on its first or last entry; Escape closes it. */
function toucheBoutonMenu(c: Contexte, cle: string, bouton: string) {
  return (ev: KeyboardEvent) => {
    if (ev.key === 'Escape') fermer(c, bouton);
    else if (ev.key === 'ArrowDown' || ev.key === 'ArrowUp') {
      ev.preventDefault();
      ouvrirMenu(c, cle, bouton, ev.key === 'ArrowUp');
    }
  };
}

/** Keys inside an open menu: Up and Down move between its entries (round the ends), Home and End go to the first and last, Escape closes it and gives the focus back to its button. */
function toucheMenu(c: Contexte, bouton: string) {
  return (ev: KeyboardEvent) => {
    if (ev.key === 'Escape') {
      ev.stopPropagation();
      fermer(c, bouton);
      return;
    }
    if (!['ArrowDown', 'ArrowUp', 'Home', 'End'].includes(ev.key)) return;
    const l = entreesMenu(ev.currentTarget as Element);
    if (!l.length) return;
    ev.preventDefault();
    const i = l.indexOf(document.activeElement as HTMLElement);
    const bas = ev.key === 'ArrowDown';
    const k = ev.key === 'Home' ? 0 : ev.key === 'End' ? l.length - 1 : i < 0 ? (bas ? 0 : l.length - 1) : (i + (bas ? 1 : -1) + l.length) % l.length;
    l[k]!.focus();
  };
}

/** Closes what is open and gives the focus back to what opened it. */
function fermer(c: Contexte, retour?: string): void {
  const e = etatDe(c);
  if (!e.ouvert) return;
  e.ouvert = null;
  c.peindre();
  if (retour) document.getElementById(retour)?.focus();
}

/** A button that acts on the second click within six seconds. */
function boutonArme(c: Contexte, cle: string, texteAvant: string, nom: string, agir: () => void, classe = 'btn ghost'): TemplateResult {
  const e = etatDe(c);
  const type = cle[0] as 'r' | 'f';
  const arme = estArme(e.arme, cle);
  return html`<button type="button" class=${arme ? 'btn danger arme' : classe} id=${`arme-${cle.replace(':', '-')}`}
    aria-label=${arme ? TEXTES_ARMEMENT[type].confirmer : nom}
    @click=${() => {
      if (armList(e.arme, cle)) {
        clearTimeout(e.lapse);
        agir();
        return;
      }
      clearTimeout(e.lapse);
      e.lapse = setTimeout(() => c.peindre(), DELAI_ARMEMENT);
      c.peindre();
      c.rapport(TEXTES_ARMEMENT[type].rapport);
    }}>${arme ? TEXTES_ARMEMENT[type].confirmer : texteAvant}</button>`;
}

// ——— The frieze and its step editor ———

const CHAMPS_PAS: Readonly<Record<number, { champ: ChampSuivi; label: string }[]>> = {
  1: [{ champ: 'distribPrev', label: 'Prévue le' }, { champ: 'distrib', label: 'Faite le' }],
  2: [{ champ: 'renduPrev', label: 'Prévu le' }, { champ: 'rendu', label: 'Rendu le' }],
  3: [{ champ: 'evalDebut', label: 'Commencée le' }, { champ: 'evalue', label: 'Terminée le' }],
  4: [{ champ: 'restitue', label: 'Restituée le' }],
};
const BOUTONS_PAS: Readonly<Record<number, { champ: ChampSuivi; texte: string }>> = {
  1: { champ: 'distrib', texte: 'Distribuée aujourd\'hui' },
  2: { champ: 'rendu', texte: 'Rendue aujourd\'hui' },
  3: { champ: 'evalue', texte: 'Terminée aujourd\'hui' },
  4: { champ: 'restitue', texte: 'Restituée aujourd\'hui' },
};

function editeurPas(c: Contexte, f: Fiche, pas: number, st: Statut): TemplateResult {
  const E = c.E;
  const id = `pas-${f.id}-${pas}`;
  const changer = (champ: ChampSuivi, v: string, champDate?: HTMLInputElement) => {
    // A refused date (unreadable, or a deadline before the hand-out) leaves the sheet as it was.
    const erreur = champDate?.validity?.badInput ? DATE_NON_RECONNUE : setChampSuivi(E, f, champ, v);
    if (erreur) {
      if (champDate) champDate.value = valeurChampSuivi(f, champ);
      c.rapport(erreur);
      return;
    }
    apresAction(c, f);
  };
  const sv = estObjet(f.suivi) ? f.suivi : {};
  const bloque = pas === 3 ? blocageTerminer(E, f) : null;
  const z = saisieZelmo(E, f);
  const bouton = BOUTONS_PAS[pas];
  return html`<div class="editeur-pas" role="dialog" aria-labelledby=${`${id}-titre`} data-menu
    @keydown=${(e: KeyboardEvent) => {
      if (e.key === 'Escape') fermer(c, `point-${f.id}-${pas}`);
    }}>
    <p class="editeur-pas-tete" id=${`${id}-titre`}><b>${ST_STEPS[pas]}</b> · ${etatPas(st, pas)}</p>
    ${pas === 0
      ? html`<p>Saisie le ${dateCourte(sv.saisie || f.date)}</p><p class="discret">Date enregistrée automatiquement à la création.</p>`
      : html`${CHAMPS_PAS[pas]!.map(({ champ, label }) => {
          const desactive = champ === 'evalue' && !!bloque;
          return html`<label class="champ-date">${label}
            <input type="date" id=${`${id}-${champ}`} .value=${live(valeurChampSuivi(f, champ))} ?disabled=${desactive}
              min=${(champ === 'renduPrev' && valeurChampSuivi(f, 'distribPrev')) || nothing}
              @change=${(e: Event) => changer(champ, (e.target as HTMLInputElement).value, e.target as HTMLInputElement)} /></label>`;
        })}
        ${bloque ? html`<p class="signal">${bloque}</p>` : nothing}
        ${bouton && !bloque && !valeurChampSuivi(f, bouton.champ)
          ? html`<button type="button" class="btn" id=${`${id}-auj`} @click=${() => changer(bouton.champ, isoToday())}>${bouton.texte}</button>`
          : nothing}
        ${pas === 3 && E.MOD.eleves && z.any > 0 ? html`<p class="discret">Saisie dans ZELMO : ${z.full}/${z.tot} élèves</p>` : nothing}
        ${pas === 3 && !E.MOD.eleves && texte(sv.exporte) ? html`<p class="discret">Grille exportée le ${dateCourte(sv.exporte)}</p>` : nothing}`}
  </div>`;
}

/** A cancelled sheet's frieze: five inert dots. */
const FRISE_INERTE = html`<span class="point inerte"></span><span class="trait"></span><span class="point inerte"></span><span class="trait"></span><span class="point inerte"></span><span class="trait"></span><span class="point inerte"></span><span class="trait"></span><span class="point inerte"></span>`;

function frise(c: Contexte, f: Fiche, st: Statut): TemplateResult {
  const e = etatDe(c);
  const points = pointsFrise(st);
  // One template for the five dots (written out rather than repeated: a long list paints every row's frieze).
  const cl = (i: number) => `point ${points[i]!.etat}${points[i]!.actuel ? ' actuel' : ''}`;
  const tr = (i: number) => (points[i]!.relie ? 'trait relie' : 'trait');
  const nom = (i: number) => `${ST_STEPS[i]} : ${etatPas(st, i)}`;
  const ouvert = (i: number) => e.ouvert === `pas:${f.id}:${i}`;
  const clic = (i: number) => () => ouvrirOuFermer(c, `pas:${f.id}:${i}`, `pas-${f.id}-${i}-${CHAMPS_PAS[i]?.[0]?.champ ?? ''}`);
  const ed = (i: number) => (ouvert(i) ? editeurPas(c, f, i, st) : nothing);
  const p = (i: number) => `point-${f.id}-${i}`;
  return html`<div class="frise" title=${friseTitre(f)}>
    ${st === 'annulee'
      ? html`<div class="points" aria-hidden="true">${FRISE_INERTE}</div>`
      : html`<div class="points">
          <span class="pas" data-menu><button type="button" class=${cl(0)} id=${p(0)} aria-label=${nom(0)} aria-expanded=${ouvert(0)} @click=${clic(0)}></button>${ed(0)}</span>
          <span class=${tr(1)} aria-hidden="true"></span>
          <span class="pas" data-menu><button type="button" class=${cl(1)} id=${p(1)} aria-label=${nom(1)} aria-expanded=${ouvert(1)} @click=${clic(1)}></button>${ed(1)}</span>
          <span class=${tr(2)} aria-hidden="true"></span>
          <span class="pas" data-menu><button type="button" class=${cl(2)} id=${p(2)} aria-label=${nom(2)} aria-expanded=${ouvert(2)} @click=${clic(2)}></button>${ed(2)}</span>
          <span class=${tr(3)} aria-hidden="true"></span>
          <span class="pas" data-menu><button type="button" class=${cl(3)} id=${p(3)} aria-label=${nom(3)} aria-expanded=${ouvert(3)} @click=${clic(3)}></button>${ed(3)}</span>
          <span class=${tr(4)} aria-hidden="true"></span>
          <span class="pas" data-menu><button type="button" class=${cl(4)} id=${p(4)} aria-label=${nom(4)} aria-expanded=${ouvert(4)} @click=${clic(4)}></button>${ed(4)}</span>
        </div>`}
    <p class="frise-statut"><b>${ST_LBL[st]}</b> <span class="discret">${friseTexte(c.E, f, undefined, st)}</span></p>
  </div>`;
}

// ——— The row menu ———

function menuLigne(c: Contexte, f: Fiche): TemplateResult {
  const E = c.E;
  const retour = `menu-${f.id}`;
  const agir = (faire: () => string | null | void) => () => {
    const rapport = faire();
    etatDe(c).ouvert = null;
    apresAction(c, f, rapport || null);
    document.getElementById(retour)?.focus();
  };
  if (f.annulee) {
    const n = nbIndiv(f);
    return html`<div class="menu-liste" role="group" aria-label=${`Actions sur « ${titreDe(f)} »`} data-menu @keydown=${toucheMenu(c, retour)}>
      <button type="button" class="btn ghost" id=${`retablir-${f.id}`} @click=${agir(() => {
        retablirFiche(f);
        return 'Évaluation rétablie.';
      })}>Rétablir l'évaluation</button>
      ${n
        ? boutonArme(c, `r:${f.id}`, `Supprimer les évaluations individuelles (${n})`, `Supprimer les ${n} évaluation${s(n)} individuelle${s(n)} de « ${titreDe(f)} »`,
          agir(() => supprimerIndividuelles(f)))
        : html`<p class="discret">Aucune évaluation individuelle : l'évaluation peut être supprimée.</p>`}
    </div>`;
  }
  const fin = actionTerminer(E, f);
  const promos = promosARestituer(E, f);
  return html`<div class="menu-liste" role="group" aria-label=${`Actions sur « ${titreDe(f)} »`} data-menu @keydown=${toucheMenu(c, retour)}>
    ${E.MOD.eleves ? html`<button type="button" class="btn ghost" id=${`evaluer-${f.id}`} @click=${() => {
      fermer(c, retour);
      ouvrir(c, f.id, 4);
    }}>Évaluer les élèves</button>` : nothing}
    ${menuExport(c, f, () => {
      etatDe(c).ouvert = null;
      c.peindre();
      document.getElementById(retour)?.focus();
    })}
    <button type="button" class="btn ghost" id=${`dupliquer-${f.id}`} @click=${() => {
      // The menu closes first: "Rester" gives the focus back to its button.
      fermer(c, retour);
      avantDeRemplacer(c, () => {
        if (!dupliquerFiche(E, c.ui, f.id)) return;
        c.afficher('new');
        document.getElementById('etape-titre')?.focus();
        c.rapport('Copie prête : enregistre-la pour la garder.');
      });
    }}>Dupliquer</button>
    ${fin
      ? html`<button type="button" class="btn ghost" id=${`terminer-${f.id}`} ?disabled=${!!fin.bloque} title=${fin.titre ?? nothing}
          @click=${agir(() => (fin.action === 'rouvrir' ? (rouvrir(f), 'Évaluation rouverte.') : terminer(E, f) ?? 'Évaluation terminée.'))}>${fin.libelle}${fin.bloque ? html` <span class="discret">· ${fin.bloque}</span>` : nothing}</button>`
      : nothing}
    ${promos.map((p) => html`<button type="button" class="btn ghost" id=${`restit-${f.id}-${promos.indexOf(p)}`} @click=${agir(() => {
      restituerPromo(f, p.nom, !p.fait);
      return p.fait ? 'Restitution annulée.' : 'Restitution enregistrée.';
    })}>${p.fait ? 'Annuler la restitution' : 'Marquer restituée'}${promos.length > 1 ? ` ${p.affiche}` : ''}</button>`)}
    <button type="button" class="btn ghost danger-texte" id=${`annuler-${f.id}`} @click=${agir(() => annulerFiche(f))}>Annuler l'évaluation</button>
  </div>`;
}

function ligne(c: Contexte, f: Fiche, t: string, modifiee: boolean): TemplateResult {
  const E = c.E;
  const e = etatDe(c);
  const st = statutOf(E, f, t);
  const promos = classesDisp(E.DATA, E.promos, f) || texte(f.classe).trim() || '—';
  const touche = (ev: KeyboardEvent) => {
    if (ev.target !== ev.currentTarget || (ev.key !== 'Enter' && ev.key !== ' ')) return;
    ev.preventDefault();
    ouvrir(c, f.id);
  };
  const menu = `menu:${f.id}`;
  // The row holding the open menu or step editor is always laid out (the others only in view).
  const ouverte = !!e.ouvert && (e.ouvert === menu || e.ouvert.startsWith(`pas:${f.id}:`));
  return html`<tr class=${`ligne-fiche${f.annulee ? ' annulee' : ''}${ouverte ? ' ouverte' : ''}`} id=${`fiche-${f.id}`} tabindex="0"
    aria-label=${`Ouvrir « ${titreDe(f)} »`} @keydown=${touche}
    @click=${(ev: MouseEvent) => {
      // The path of the click as dispatched: a menu entry may be gone from the row by now.
      const dansActions = ev.composedPath().some((n) => n instanceof Element && n.matches('.actions-fiche, .cellule-suivi'));
      if (!dansActions) ouvrir(c, f.id);
    }}>
    <td>${promos}</td>
    <td>${f.semestre}</td>
    <td class="titre-fiche">${titreDe(f)}${modifiee
      ? html` <span class="marque-modifiee">Modifications non enregistrées</span>`
      : nothing}</td>
    <td>${livrables(f)}</td>
    <td>${Array.isArray(f.items) ? f.items.length : 0}</td>
    <td class="cellule-suivi">${frise(c, f, st)}</td>
    <td class="actions-fiche">
      <span class="menu-ancre" data-menu>
        <button type="button" class="btn ghost" id=${`menu-${f.id}`} title="Évaluer, exporter, dupliquer…" aria-label=${`Actions sur « ${titreDe(f)} »`}
          aria-haspopup="true" aria-expanded=${e.ouvert === menu}
          @click=${() => (e.ouvert === menu ? fermer(c) : ouvrirMenu(c, menu, `menu-${f.id}`))}
          @keydown=${toucheBoutonMenu(c, menu, `menu-${f.id}`)}>⋯</button>
        ${e.ouvert === menu ? menuLigne(c, f) : nothing}
      </span>
      ${f.annulee
        ? boutonArme(c, `f:${f.id}`, 'Supprimer', `Supprimer « ${titreDe(f)} »`, () => {
            const r = supprimerFiche(E, f.id);
            // The draft of a sheet deleted on purpose is no work to keep: a blank sheet takes its place.
            if (r.ok && E.F.id === f.id) nouvelleFiche(E, c.ui);
            c.peindre();
            c.rapport(r.rapport);
            if (r.ok) document.getElementById('liste-titre')?.focus();
          })
        : nothing}
    </td>
  </tr>`;
}

// ——— Filters ———

function menuFiltre(c: Contexte, cle: 'per' | 'sem' | 'st', nom: string, resume: string, contenu: () => TemplateResult): TemplateResult {
  const e = etatDe(c);
  const ouvert = e.ouvert === `filtre:${cle}`;
  return html`<span class="menu-ancre" data-menu>
    <button type="button" class="btn ghost filtre" id=${`filtre-${cle}`} aria-expanded=${ouvert} aria-haspopup="true"
      aria-label=${`${nom} : ${resume}`} @click=${() => (ouvert ? fermer(c) : ouvrirMenu(c, `filtre:${cle}`, `filtre-${cle}`))}
      @keydown=${toucheBoutonMenu(c, `filtre:${cle}`, `filtre-${cle}`)}><span class="discret">${nom}</span> ${resume}</button>
    ${ouvert
      ? html`<div class="menu-liste" role="group" aria-label=${nom} data-menu @keydown=${toucheMenu(c, `filtre-${cle}`)}>
          ${contenu()}
          <button type="button" class="btn ghost" id=${`filtre-${cle}-tout`} @click=${() => {
            e.sf[cle] = [];
            c.peindre();
          }}>Tout afficher</button>
        </div>`
      : nothing}
  </span>`;
}

function caseFiltre<T extends string>(c: Contexte, id: string, liste: () => T[], poser: (l: T[]) => void, v: T, libelle: string): TemplateResult {
  return html`<label class="case-filtre"><input type="checkbox" id=${id} .checked=${live(liste().includes(v))}
    @change=${() => {
      poser(basculer(liste(), v));
      c.peindre();
    }} /> ${libelle}</label>`;
}

function barreFiltres(c: Contexte, fiches: Fiche[]): TemplateResult {
  const E = c.E;
  const e = etatDe(c);
  const sf = e.sf;
  const mp = menuPromos(E);
  const sems = trierSems(fiches.map((f) => f.semestre));
  const poserPer = (l: string[]) => (sf.per = l);
  return html`<div class="barre-filtre" role="search" aria-label="Filtrer">
    <span class="discret">Filtrer</span>
    ${menuFiltre(c, 'per', 'Promotions', resumePromos(E, sf), () => html`
      ${caseFiltre(c, 'filtre-per-cur', () => sf.per, poserPer, 'cur', `Promotions en cours (${mp.enCours.length})`)}
      ${mp.enCours.length ? html`<p class="sous-titre">En cours</p>${mp.enCours.map((p) => caseFiltre(c, `filtre-per-${p.id}`, () => sf.per, poserPer, p.id, p.libelle))}` : nothing}
      ${mp.autres.length ? html`<p class="sous-titre">Terminées ou à venir</p>${mp.autres.map((p) => caseFiltre(c, `filtre-per-${p.id}`, () => sf.per, poserPer, p.id, p.libelle))}` : nothing}`)}
    ${menuFiltre(c, 'sem', 'Semestres', resumeSems(sf), () => html`${sems.map((x) => caseFiltre(c, `filtre-sem-${x}`, () => sf.sem, (l) => (sf.sem = l), x, x))}`)}
    ${menuFiltre(c, 'st', 'Suivi', resumeSuivis(sf), () => html`${STATUTS.map((x) => caseFiltre(c, `filtre-st-${x}`, () => sf.st, (l) => (sf.st = l), x, ST_LBL[x]))}`)}
    <input type="search" id="filtre-q" aria-label="Rechercher un intitulé" placeholder="Rechercher un intitulé" .value=${live(sf.q)}
      @input=${(ev: Event) => {
        sf.q = (ev.target as HTMLInputElement).value;
        c.peindre();
      }} />
    ${sfActive(sf)
      ? html`<button type="button" class="btn ghost" id="filtres-defaut" @click=${() => {
          e.sf = sfDefaut();
          c.peindre();
        }}>Filtres par défaut</button>`
      : nothing}
  </div>`;
}

/** A click outside any menu or pop-up closes it. */
function installerFermeture(c: Contexte, hote: HTMLElement): void {
  if (hotes.has(hote)) return;
  hotes.add(hote);
  hote.ownerDocument.addEventListener('click', (ev) => {
    const e = etats.get(c);
    if (!e?.ouvert || c.ui.tab !== 'saved') return;
    const cible = ev.target as Element | null;
    if (cible?.closest?.('[data-menu]') && hote.contains(cible)) return;
    e.ouvert = null;
    c.peindre();
  });
}

/**
 * At start-up a long list is painted in steps: its first rows at once, then four times as many at
 * each step, one step after each frame, so that the workspace shows without waiting for thousands
 * of rows. Every later paint shows the whole list.
 */
const PREMIERES_LIGNES = 100;
const limites = new WeakMap<Contexte, number>();
const etapesPrevues = new WeakSet<Contexte>();

export function peindreListeParEtapes(c: Contexte): void {
  limites.set(c, PREMIERES_LIGNES);
}

function etapeSuivante(c: Contexte): void {
  if (etapesPrevues.has(c)) return;
  etapesPrevues.add(c);
  // After the frame that shows the rows painted so far.
  requestAnimationFrame(() =>
    setTimeout(() => {
      etapesPrevues.delete(c);
      const limite = limites.get(c);
      if (limite === undefined) return;
      limites.set(c, limite * 4);
      if (c.ui.tab === 'saved') c.peindre();
      else limites.delete(c);
    }),
  );
}

/** The rows this paint shows: all of them, or the first ones while the start-up steps run. */
function lignesPeintes<T>(c: Contexte, montrees: T[]): T[] {
  const limite = limites.get(c);
  if (limite === undefined) return montrees;
  if (limite >= montrees.length) {
    limites.delete(c);
    return montrees;
  }
  etapeSuivante(c);
  return montrees.slice(0, limite);
}

export function paintList(c: Contexte, hote: HTMLElement = document.getElementById('v-saved')!): void {
  const E = c.E;
  const e = etatDe(c);
  installerFermeture(c, hote);
  nettoyerFiltre(E, e.sf);
  const fiches = E.fiches;
  const t = isoToday();
  const mes = mesPromoIds(E.DATA, E.promos);
  const montrees = fiches.filter((f) => sfMatch(E, f, e.sf, t, mes));
  const peintes = lignesPeintes(c, montrees);
  const filtre = montrees.length !== fiches.length;
  const modifiee = etatBrouillon(E) === 'modifie' ? E.F.id : null;
  render(
    html`<h1 class="titre-vue">Mes évaluations</h1>
      <section class="panel">
        <div class="entete-liste">
          <h2 id="liste-titre" tabindex="-1" data-repli-focus>Évaluations enregistrées <span class="compte">${filtre ? `${montrees.length} / ${fiches.length}` : fiches.length}</span></h2>
          <button type="button" class="btn primary" id="liste-nouvelle" @click=${() => nouvelle(c)}>+ Nouvelle évaluation</button>${emplacement(c, 'entete-liste')}
        </div>
        ${noticeBrouillon(c, () => reprendre(c))}
        ${fiches.length ? barreFiltres(c, fiches) : nothing}
        ${!fiches.length
          ? html`<div class="liste-vide"><p class="discret">Aucune évaluation enregistrée.</p>
              <button type="button" class="btn" id="liste-vide-nouvelle" @click=${() => nouvelle(c)}>+ Nouvelle évaluation</button>
              <button type="button" class="btn ghost" id="bDemo2" @click=${() => chargerExemple(c)}>charge un exemple</button></div>`
          : !montrees.length
            ? html`<div class="liste-vide"><p class="discret">Aucune évaluation ne correspond aux filtres.</p>
                <button type="button" class="btn" id="liste-defaut" @click=${() => {
                  e.sf = sfDefaut();
                  c.peindre();
                }}>Revenir aux filtres par défaut</button>
                <button type="button" class="btn ghost" id="liste-tout" @click=${() => {
                  e.sf = sfTout();
                  c.peindre();
                }}>Tout afficher</button></div>`
            : html`<table class="table-org table-fiches">
                <thead><tr>
                  <th scope="col">Promotion</th><th scope="col">Sem.</th><th scope="col">Intitulé</th><th scope="col">Livrables</th>
                  <th scope="col">Comp.</th>
                  <th scope="col">Suivi <details class="aide-suivi"><summary aria-label="Aide sur le suivi">?</summary><p>${AIDE_SUIVI}</p></details></th>
                  <th scope="col"><span class="invisible">Actions</span></th>
                </tr></thead>
                <tbody>${repeat(peintes, (f) => f.id, (f) => ligne(c, f, t, f.id === modifiee))}</tbody>
              </table>`}
      </section>`,
    hote,
  );
}
