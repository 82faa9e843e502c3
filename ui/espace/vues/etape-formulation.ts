// Step 3 "Formulation": the palette of deliverables, the lines with their codes, formulation and
// deliverables, "Lier les lignes cochées" and "Délier". Codes and deliverables move with the
// magnetic drag, or with the keyboard: Enter (or Space) takes a chip, the arrows choose the line,
// Enter drops it there (with no line chosen, away from every line), Escape gives up. Every move is
// announced. An edit that would hide results already entered waits for a second confirmation.
import { html, nothing, type TemplateResult } from 'lit-html';
import { live } from 'lit-html/directives/live.js';
import { repeat } from 'lit-html/directives/repeat.js';
import { aideEnregistrement } from '../modele/editeur';
import { modifierBrouillon, modifierBrouillonSi } from '../modele/espace';
import {
  addLivrTo, attachTo, cleDeCode, critLabel, delier, detachCode, ligneDe, lignesOf, linkSelection, removeLivrFrom,
  resultatsMasques, setLibelle, type Ligne,
} from '../modele/formulation';
import type { Fiche } from '../modele/types';
import { texte, textes } from '../modele/valeurs';
import { CLASSE_CIBLE, indiceFantome, magnetDrag, type Charge, type Zone } from './aimant';
import { delBtn } from './armement';
import type { Contexte } from './contexte';
import { piedEtape } from './etapes';
import { idCode } from './etape-competences';

/** A chip taken with the keyboard, and the line chosen for it (-1: none yet). */
interface Prise { charge: Charge; idChip: string; cible: number }
/** An edit waiting for its second confirmation, because it would hide results. */
interface Attente { texte: string; agir: () => void }

const prises = new WeakMap<Contexte, Prise>();
const attentes = new WeakMap<Contexte, Attente>();

const s = (n: number) => (n > 1 ? 's' : '');

/** "OP 2" or the code of a single line. */
function nomLigne(l: Ligne | undefined): string {
  if (!l) return 'la ligne';
  return l.kind === 'op' ? `OP ${l.rang} (${l.items.map((i) => i.code).join(' + ')})` : l.item.code;
}

function idLigne(cle: string): string {
  return `ligne-${idCode(cle)}`;
}

/** The drop zones of a chip: every line, but its own for a competency. */
function clesZones(f: Fiche, charge: Charge): string[] {
  return lignesOf(f).map((l) => l.cle).filter((k) => charge.kind !== 'comp' || k !== charge.origine);
}

/**
 * Applies an edit of the lines: at once when it hides no result, else after a second
 * confirmation naming how many students' results it concerns (they stay stored).
 */
function editer(c: Contexte, quoi: string, edition: (f: Fiche) => unknown, apres: () => void): void {
  const f = c.E.F;
  const m = resultatsMasques(f, edition);
  const faire = () => {
    attentes.delete(c);
    modifierBrouillon(c.E, () => edition(f));
    c.ui.sel.clear();
    apres();
  };
  if (!m.eleves) {
    faire();
    return;
  }
  const lignes = m.cles.map((k) => nomLigne(ligneDe(f, k))).join(', ');
  attentes.set(c, {
    texte: `${quoi} : ${m.eleves} élève${s(m.eleves)} ${m.eleves > 1 ? 'ont' : 'a'} des résultats saisis sur ${lignes}. Ils restent enregistrés, mais ne seront plus affichés sur la nouvelle ligne.`,
    agir: faire,
  });
  c.peindre();
  c.rapport(`Résultats saisis sur ${lignes} : confirme pour ${quoi.toLowerCase()}.`);
  document.getElementById('form-confirmer')?.focus();
}

/** Whether an edit would change anything (tried on a copy). */
function essayer(f: Fiche, edition: (x: Fiche) => boolean): boolean {
  return edition({ ...f, items: structuredClone(f.items), ops: structuredClone(f.ops) });
}

/** Drops a chip on a line (or away from every line, `cle` null). */
function deposer(c: Contexte, charge: Charge, cle: string | null, clavier: boolean, idChip: string): void {
  const f = c.E.F;
  const fini = (rapport: string) => {
    c.peindre();
    document.getElementById(idChip)?.focus();
    c.rapport(rapport);
  };
  const rien = () => {
    if (clavier) c.rapport('Aucun changement.');
  };
  if (charge.kind === 'comp') {
    const code = charge.valeur;
    if (cle) {
      if (!essayer(f, (x) => attachTo(x, cle, code))) return rien();
      editer(c, `Réunir ${code}`, (x) => attachTo(x, cle, code), () => fini(`${code} réunie : ${nomLigne(ligneDe(f, cleDeCode(f, code)!))}.`));
    } else if (charge.detache) {
      editer(c, `Détacher ${code}`, (x) => detachCode(x, code), () => fini(`${code} détachée du groupe.`));
    } else rien();
  } else {
    const livrable = charge.valeur;
    if (cle) {
      if (!modifierBrouillonSi(c.E, (x) => addLivrTo(x, cle, livrable))) return rien();
      fini(`« ${livrable} » associé à ${nomLigne(ligneDe(f, cle))}.`);
    } else if (charge.detache && charge.origine && modifierBrouillonSi(c.E, (x) => removeLivrFrom(x, charge.origine!, livrable))) {
      fini(`« ${livrable} » retiré de ${nomLigne(ligneDe(f, charge.origine))}.`);
    } else rien();
  }
}

/** What the keyboard says when a chip is taken, or when the chosen line changes. */
function annoncePrise(c: Contexte, p: Prise): void {
  const f = c.E.F;
  const zones = clesZones(f, p.charge);
  if (p.cible < 0) {
    const sans = indiceFantome(p.charge, false);
    c.rapport(`${p.charge.label} pris. Flèches haut et bas : choisir la ligne ; Entrée : ${sans || 'poser sans rien changer'} ; Échap : annuler.`);
  } else {
    c.rapport(`Vers ${nomLigne(ligneDe(f, zones[p.cible]!))} : Entrée pour ${indiceFantome(p.charge, true)}.`);
  }
}

/** The keys of a chip: take it, choose the line, drop it, give up. */
function toucheChip(c: Contexte, charge: Charge, idChip: string): (e: KeyboardEvent) => void {
  return (e) => {
    const p = prises.get(c);
    const enCours = p?.idChip === idChip ? p : undefined;
    const zones = clesZones(c.E.F, charge);
    if (!enCours) {
      // A line's deliverable keeps its click (Enter removes it from the line); the others are taken.
      if ((e.key === 'Enter' || e.key === ' ') && !(charge.kind === 'livr' && charge.origine)) {
        e.preventDefault();
        const prise = { charge, idChip, cible: -1 };
        prises.set(c, prise);
        c.peindre();
        annoncePrise(c, prise);
      }
      return;
    }
    if (e.key === 'ArrowDown' || e.key === 'ArrowRight' || e.key === 'ArrowUp' || e.key === 'ArrowLeft') {
      e.preventDefault();
      if (!zones.length) return;
      const pas = e.key === 'ArrowDown' || e.key === 'ArrowRight' ? 1 : -1;
      enCours.cible = enCours.cible < 0 ? (pas > 0 ? 0 : zones.length - 1) : (enCours.cible + pas + zones.length) % zones.length;
      c.peindre();
      document.getElementById(idLigne(zones[enCours.cible]!))?.scrollIntoView?.({ block: 'nearest' });
      annoncePrise(c, enCours);
    } else if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      prises.delete(c);
      deposer(c, charge, enCours.cible < 0 ? null : zones[enCours.cible] ?? null, true, idChip);
      if (!attentes.has(c)) c.peindre();
    } else if (e.key === 'Escape' || e.key === 'Tab') {
      if (e.key === 'Escape') e.preventDefault();
      prises.delete(c);
      c.peindre();
      c.rapport('Déplacement annulé.');
    }
  };
}

/** A draggable chip (competency or deliverable). */
function chip(c: Contexte, o: { id: string; charge: Charge; classe: string; titre: string; contenu: TemplateResult | string; nom?: string; clic?: () => void }): TemplateResult {
  const prise = prises.get(c);
  const pris = prise?.idChip === o.id;
  const f = c.E.F;
  const zones = (): Zone[] =>
    clesZones(f, o.charge).flatMap((cle) => {
      const el = document.getElementById(idLigne(cle));
      return el ? [{ cle, el }] : [];
    });
  return html`<button type="button" class=${`${o.classe}${pris ? ' prise' : ''}`} id=${o.id} title=${o.titre} aria-label=${o.nom ?? nothing}
    aria-describedby="aide-aimant" aria-pressed=${o.charge.origine === null || o.charge.kind === 'comp' ? (pris ? 'true' : 'false') : nothing}
    @pointerdown=${(e: PointerEvent) => {
      if (prises.has(c)) return;
      magnetDrag(e, e.currentTarget as HTMLElement, o.charge, zones, (cle) => deposer(c, o.charge, cle, false, o.id));
    }}
    @keydown=${toucheChip(c, o.charge, o.id)}
    @blur=${() => {
      if (prises.get(c)?.idChip !== o.id) return;
      prises.delete(c);
      c.peindre();
    }}
    @click=${() => o.clic?.()}>${o.contenu}</button>`;
}

function ligneVue(c: Contexte, l: Ligne, cible: string | null): TemplateResult {
  const E = c.E;
  const f = E.F;
  const cle = l.cle;
  const ui = c.ui;
  const items = l.kind === 'op' ? l.items : [l.item];
  const porteur = l.kind === 'op' ? l.op : l.item;
  const livrables = textes(porteur.livrables);
  const idTitre = `${idLigne(cle)}-titre`;
  const nom = nomLigne(l);
  return html`<li class=${`ligne ${l.kind}${cible === cle ? ` ${CLASSE_CIBLE}` : ''}`} id=${idLigne(cle)} data-ligne=${cle}>
    <div class="ligne-tete">
      <input type="checkbox" id=${`coche-${idCode(cle)}`} aria-label=${`Cocher la ligne ${nom}`} .checked=${live(ui.sel.has(cle))}
        @change=${(e: Event) => {
          if ((e.target as HTMLInputElement).checked) ui.sel.add(cle);
          else ui.sel.delete(cle);
          c.peindre();
        }} />
      ${l.kind === 'op' ? html`<span class="op-rang" id=${idTitre}>OP ${l.rang}</span>` : html`<span class="invisible" id=${idTitre}>${l.item.code}</span>`}
      <span class="chips-comp">
        ${items.map((it) => {
          const comp = E.REF.competences.find((x) => x.code === it.code);
          const libelle = texte(comp?.libelle);
          return chip(c, {
            id: `chip-${idCode(it.code)}`,
            classe: 'chip-comp',
            charge: { kind: 'comp', valeur: it.code, label: it.code, origine: cle, detache: l.kind === 'op' },
            titre: `${it.code} ${libelle} — glisser vers une autre ligne pour réunir, ou à l'écart pour détacher`,
            contenu: html`<span class="grip" aria-hidden="true">⋮⋮</span><span class="code">${it.code}</span> <span class="libelle">${libelle}</span>`,
          });
        })}
      </span>
      ${l.kind === 'op' ? delierBouton(c, l) : nothing}
    </div>
    <div class="champ formulation">
      <label for=${`formu-${idCode(cle)}`}>${critLabel(E.PREFS)}</label>
      <textarea id=${`formu-${idCode(cle)}`} rows="2" aria-describedby=${idTitre}
        placeholder=${l.kind === 'op' ? 'Formuler ce qui est attendu pour ce regroupement…' : 'Formuler ce qui est attendu (sinon l\'intitulé du référentiel)…'}
        .value=${live(texte(porteur.libelle))}
        @input=${(e: Event) => {
          modifierBrouillon(E, (x) => setLibelle(x, cle, (e.target as HTMLTextAreaElement).value));
        }}
        @change=${() => c.peindre()}></textarea>
    </div>
    <div class="livrables-ligne">
      ${livrables.length
        ? livrables.map((liv) => chip(c, {
            id: `liv-${idCode(cle)}-${idCode(liv)}`,
            classe: 'chip-livrable',
            charge: { kind: 'livr', valeur: liv, label: liv, origine: cle, detache: true },
            titre: 'Cliquer pour retirer de la ligne, ou glisser vers une autre ligne',
            nom: `${liv} — retirer de la ligne`,
            contenu: liv,
            clic: () => deposer(c, { kind: 'livr', valeur: liv, label: liv, origine: cle, detache: true }, null, false, `formu-${idCode(cle)}`),
          }))
        : html`<span class="discret">aucun livrable — glisse-en un ici</span>`}
    </div>
  </li>`;
}

function delierBouton(c: Contexte, l: Extract<Ligne, { kind: 'op' }>): TemplateResult {
  const f = c.E.F;
  const m = resultatsMasques(f, (x) => delier(x, l.op.id));
  const agir = () => {
    modifierBrouillon(c.E, (x) => delier(x, l.op.id));
    c.ui.sel.clear();
    c.peindre();
    document.getElementById(`chip-${idCode(l.items[0]!.code)}`)?.focus();
    c.rapport('Compétences déliées.');
  };
  if (!m.eleves) {
    return html`<button type="button" class="btn ghost" id=${`delier-${l.op.id}`} aria-label=${`Délier OP ${l.rang}`} @click=${agir}>Délier</button>`;
  }
  return delBtn(c, {
    cle: `delier-${l.op.id}`,
    texte: 'Délier',
    quoi: `OP ${l.rang}`,
    confirmation: `Confirmer : délier OP ${l.rang} — les résultats de ${m.eleves} élève${s(m.eleves)} restent enregistrés mais ne seront plus affichés`,
    delai: true,
    agir,
  });
}

function boutonLier(c: Contexte): TemplateResult {
  const f = c.E.F;
  const ui = c.ui;
  const n = lignesOf(f).filter((l) => ui.sel.has(l.cle)).length;
  const agir = () => {
    const id = modifierBrouillon(c.E, (x) => linkSelection(x, [...ui.sel]));
    ui.sel.clear();
    c.peindre();
    if (!id) return;
    document.getElementById(`formu-${idCode(`op:${id}`)}`)?.focus();
    const l = ligneDe(f, `op:${id}`);
    c.rapport(`Lignes liées : ${nomLigne(l)}.`);
  };
  const m = n >= 2 ? resultatsMasques(f, (x) => linkSelection(x, [...ui.sel])) : { eleves: 0 };
  if (n < 2 || !m.eleves) {
    return html`<button type="button" class="btn" id="form-lier" ?disabled=${n < 2} @click=${agir}>Lier les lignes cochées</button>`;
  }
  return delBtn(c, {
    cle: 'form-lier',
    texte: 'Lier les lignes cochées',
    quoi: '',
    nom: 'Lier les lignes cochées',
    confirmation: `Confirmer : lier les lignes cochées — les résultats de ${m.eleves} élève${s(m.eleves)} restent enregistrés mais ne seront plus affichés`,
    classe: 'btn',
    delai: true,
    agir,
  });
}

export function etapeFormulation(c: Contexte): TemplateResult {
  const E = c.E;
  const f = E.F;
  const ui = c.ui;
  const lignes = lignesOf(f);
  // Ticked lines that no longer exist are forgotten.
  for (const k of [...ui.sel]) if (!lignes.some((l) => l.cle === k)) ui.sel.delete(k);
  const prise = prises.get(c);
  const cible = prise && prise.cible >= 0 ? clesZones(f, prise.charge)[prise.cible] ?? null : null;
  const attente = attentes.get(c);
  const nCochees = ui.sel.size;
  return html`<section class="panel etape etape-formulation">
    <h2 id="etape-titre" tabindex="-1" data-repli-focus>Formulation</h2>
    <p class="invisible" id="aide-aimant">Entrée : prendre ; flèches haut et bas : choisir la ligne ; Entrée : déposer ; Échap : annuler.</p>
    <div class="palette" role="group" aria-labelledby="palette-titre">
      <h3 id="palette-titre" tabindex="-1">À glisser</h3>
      ${textes(f.livrables).length
        ? html`<div class="puces">${textes(f.livrables).map((liv, i) => chip(c, {
            id: `palette-${i}`,
            classe: 'chip-livrable',
            charge: { kind: 'livr', valeur: liv, label: liv, origine: null, detache: false },
            titre: 'Glisser sur une ligne pour l\'y associer',
            contenu: liv,
          }))}</div>`
        : html`<p class="discret">Aucun livrable — reviens à l'étape 1.</p>`}
    </div>
    <div class="lignes-tete">
      <h3>Lignes de l'évaluation <span class="compte">${lignes.length} ligne${s(lignes.length)}</span></h3>
      <p class="aide-champ" id="form-aide">${nCochees ? `${nCochees} ligne(s) cochée(s)` : 'Glisse-dépose, ou coche deux lignes et clique « Lier ».'}</p>
      <div class="actions">
        ${boutonLier(c)}
        <button type="button" class="btn ghost" id="form-decocher" ?disabled=${!nCochees} @click=${() => {
          ui.sel.clear();
          c.peindre();
        }}>Tout décocher</button>
      </div>
    </div>
    ${attente
      ? html`<div class="attente signal" role="group" aria-labelledby="attente-texte">
          <p id="attente-texte">${attente.texte}</p>
          <div class="actions">
            <button type="button" class="btn danger" id="form-confirmer" @click=${() => attente.agir()}>Confirmer</button>
            <button type="button" class="btn ghost" id="form-annuler" @click=${() => {
              attentes.delete(c);
              c.peindre();
              c.rapport('Rien n\'a changé.');
            }}>Annuler</button>
          </div>
        </div>`
      : nothing}
    ${lignes.length
      ? html`<ol class="lignes">${repeat(lignes, (l) => l.cle, (l) => ligneVue(c, l, cible))}</ol>`
      : html`<p class="discret">Aucune compétence retenue. Reviens à l'étape 2.</p>`}
    <p class="aide">${aideEnregistrement(E)}</p>
    ${piedEtape(c, "Enregistrer l'évaluation")}
  </section>`;
}
