// The framework editor panes: "Définir" (`paintDico`, `dicoTable`: the dictionary by kind) and
// "Constituer" (`paintConstituer`: the active mention's UEs, ECs, planning matrix and validation,
// with its versions). Each edit is an operation of modele/operations-referentiel, which stores it:
// text fields without repainting, the matrix toggles updating their own cell here, the rest repainting.
import { html, nothing, type TemplateResult } from 'lit-html';
import { repeat } from 'lit-html/directives/repeat.js';
import { dateLongue, isoToday, SEMS } from '../modele/calendrier';
import { ecNum, ecOrd, ANNEES } from '../modele/codes-ec';
import {
  bilanValidation, colonnesMatrice, comptesInstantane, ETAPES_CONSTITUER, ecsLieesVisibles, filtrerDico, groupesMatrice,
  resumesConstituer, semsHorsUe, type EtapeConstituer,
} from '../modele/edition-referentiel';
import { dipLabel } from '../modele/etablissement';
import { appliquerVersion, restaurerVersion, supprimerVersion, validerVersion } from '../modele/gestion-versions';
import { changerEtapeRef, changerSemMatrice, changerTypeDico } from '../modele/interface-referentiel';
import {
  ajouterAuReferentiel, ajouterBloc, ajouterCompetence, basculerLienMatrice, basculerSemestreDe, changerBlocDe, changerUeDeEc,
  creerElementDico, creerElementMention, ecrireChampDico, ecrireCodeCompetence, ecrireCodeEcMention, ecrireEcts, effacerElementDico,
  retirerDuReferentiel,
} from '../modele/operations-referentiel';
import type { Kind, Vue, VueComp, VueEc } from '../modele/types';
import { texte } from '../modele/valeurs';
import { badgeVersion, peutRetablir, promoVid, versionActive, versionsOf, versionUsage } from '../modele/versions';
import { COULEUR_EC, KIND_LBL, KINDS } from '../modele/vue';
import { promotionsMigrees } from '../modele/promotions';
import { promoLabel } from '../modele/etablissement';
import { ouvrirDialogue } from '../../socle/dialogue';
import { delBtn } from './armement';
import type { Contexte } from './contexte';
import { listeOnglets } from './onglets';
import { barreMention } from './barre-mention';
import { selecteurAction } from './selecteurs';

const valeur = (e: Event) => (e.target as HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement).value;
const vueDe = (c: Contexte) => c.E.DATA as unknown as Vue;

function pastille(couleur: string): TemplateResult {
  return html`<span class="pastille-couleur" style=${`background:${couleur || COULEUR_EC}`} aria-hidden="true"></span>`;
}

/** `edPanel`: a panel with its title, count, actions, column heads, rows and a help note. */
function edPanel(o: { titre: string; compte: string; actions?: unknown; tetes: readonly string[]; lignes: unknown; aide?: string; id?: string; refus?: string }): TemplateResult {
  return html`<section class="panel" aria-labelledby=${`${o.id ?? 'ed'}-titre`}>
    <div class="ligne-champs entete-panel">
      <h2 id=${`${o.id ?? 'ed'}-titre`}>${o.titre}</h2><span class="compte">${o.compte}</span>
      ${o.actions ?? nothing}
    </div>
    ${o.refus ? html`<p class="erreur-ref" role="alert" id="cons-refus">${o.refus}</p>` : nothing}
    <table class="table-org table-ref">
      <thead><tr>${o.tetes.map((t) => html`<th scope="col">${t}</th>`)}</tr></thead>
      <tbody>${o.lignes}</tbody>
    </table>
    ${o.aide ? html`<p class="aide">${o.aide}</p>` : nothing}
  </section>`;
}

// ——— "Définir" ———

const TETES_DICO: Readonly<Record<Kind, readonly string[]>> = {
  ues: ['Couleur', 'Code', 'Nom', ''],
  ecs: ['Couleur', 'Intitulé', ''],
  blocs: ['N°', 'Intitulé', ''],
  competences: ['Code', 'Intitulé', ''],
};

export function paintDico(c: Contexte): TemplateResult {
  const E = c.E;
  const r = c.ui.ref;
  return html`${listeOnglets({
      label: 'Types d’éléments',
      classe: 'sous-nav sous-nav-types',
      onglets: KINDS.map((k) => ({ cle: k, id: `dico-t-${k}`, texte: `${KIND_LBL[k]} (${E.DATA.dico[k].length})`, panneau: 'dico-table' })),
      actif: r.dk,
      choisir: (k) => {
        if (changerTypeDico(c.ui, k)) c.peindre();
      },
    })}
    <div role="tabpanel" id="dico-table" aria-labelledby=${`dico-t-${r.dk}`}>${dicoTable(c, r.dk)}</div>`;
}

export function dicoTable(c: Contexte, kind: Kind): TemplateResult {
  const E = c.E;
  const r = c.ui.ref;
  const tous = E.DATA.dico[kind] as unknown as Record<string, unknown>[];
  const montres = filtrerDico(tous, r.dq);
  // A UE's or an EC's name cannot be emptied: the refused value stays in the field, the stored name is kept.
  const champ = (e: Record<string, unknown>, f: string, label: string, o: { classe?: string; placeholder?: string } = {}) => {
    const idChamp = `dico-${f}-${e.id}`;
    const refuse = !!r.refus && r.refusId === idChamp;
    return html`<input type="text" id=${idChamp} class=${o.classe ?? ''} aria-label=${label} placeholder=${o.placeholder ?? ''}
      aria-invalid=${refuse ? 'true' : 'false'} aria-describedby=${refuse ? 'dico-refus' : nothing}
      .value=${texte(e[f])} @input=${(ev: Event) => {
        const refus = ecrireChampDico(E, kind, e, f, valeur(ev));
        const avant = r.refus;
        if (refus || r.refusId === idChamp) {
          r.refus = refus;
          r.refusId = refus ? idChamp : null;
        }
        if (r.refus !== avant) c.peindre();
      }} />`;
  };
  const couleur = (e: Record<string, unknown>, quoi: string) =>
    html`<input type="color" id=${`dico-couleur-${e.id}`} aria-label=${`Couleur de ${quoi}`} .value=${texte(e.couleur) || COULEUR_EC}
      @input=${(ev: Event) => ecrireChampDico(E, kind, e, 'couleur', valeur(ev))} />`;
  const effacer = (e: Record<string, unknown>, quoi: string) =>
    delBtn(c, {
      cle: `dico-${e.id}`, texte: 'Effacer', quoi,
      agir: () => {
        const refus = effacerElementDico(E, kind, texte(e.id));
        if (refus) {
          r.refus = refus;
          c.peindre();
          c.rapport(refus);
          return;
        }
        r.refus = null;
        c.rapport('Élément effacé du dictionnaire et de tous les référentiels.');
      },
    });
  const ligne = (e: Record<string, unknown>) => {
    const nom = texte(e.nom || e.libelle || e.code || e.num).trim() || 'sans nom';
    if (kind === 'ues') {
      return html`<tr><td>${couleur(e, `l'UE « ${nom} »`)}</td><td>${champ(e, 'code', `Code de l'UE « ${nom} »`, { classe: 'code', placeholder: 'UE 1' })}</td>
        <td>${champ(e, 'nom', `Nom de l'UE « ${nom} »`)}</td><td>${effacer(e, `l'UE « ${nom} »`)}</td></tr>`;
    }
    if (kind === 'ecs') {
      return html`<tr><td>${couleur(e, `l'EC « ${nom} »`)}</td><td>${champ(e, 'nom', `Intitulé de l'EC « ${nom} »`)}</td><td>${effacer(e, `l'EC « ${nom} »`)}</td></tr>`;
    }
    if (kind === 'blocs') {
      return html`<tr><td>${champ(e, 'num', `Numéro du bloc « ${nom} »`, { classe: 'code' })}</td><td>${champ(e, 'nom', `Intitulé du bloc ${texte(e.num)}`)}</td>
        <td>${effacer(e, `le bloc ${texte(e.num)}`)}</td></tr>`;
    }
    const id = texte(e.id);
    const idCode = `dico-code-${id}`;
    const refuse = !!r.refus && r.refusId === idCode;
    return html`<tr><td>
        <input type="text" class="code" id=${idCode} aria-label=${`Code de la compétence ${texte(e.code)}`} .value=${texte(e.code)}
          aria-invalid=${refuse ? 'true' : 'false'} aria-describedby=${refuse ? 'dico-refus' : nothing}
          @input=${(ev: Event) => {
            const refus = ecrireCodeCompetence(E, id, valeur(ev));
            const avant = r.refus;
            r.refus = refus;
            r.refusId = refus ? idCode : null;
            if (refus !== avant) c.peindre();
          }} />
      </td><td><textarea rows="2" id=${`dico-libelle-${id}`} aria-label=${`Intitulé de la compétence ${texte(e.code)}`} .value=${texte(e.libelle)}
        @input=${(ev: Event) => ecrireChampDico(E, kind, e, 'libelle', valeur(ev))}></textarea></td><td>${effacer(e, `la compétence ${texte(e.code)}`)}</td></tr>`;
  };
  return html`<section class="panel" aria-labelledby="dico-titre">
    <div class="ligne-champs entete-panel">
      <h2 id="dico-titre">${KIND_LBL[kind]}</h2>
      <span class="compte">${r.dq.trim() ? `${montres.length} / ${tous.length}` : `${tous.length}`}</span>
      <input type="search" id="dico-filtre" aria-label="Filtrer" placeholder="Filtrer…" .value=${r.dq}
        @input=${(e: Event) => {
          r.dq = valeur(e);
          c.peindre();
        }} />
      <button type="button" class="btn" id="dico-nouveau" @click=${() => {
        const e = creerElementDico(E, kind);
        r.dq = '';
        c.peindre();
        const champ = document.getElementById(kind === 'competences' ? `dico-code-${e.id}` : `dico-nom-${e.id}`) as HTMLInputElement | null;
        champ?.focus();
        // A new UE's or EC's name is a placeholder to type over.
        if (kind === 'ues' || kind === 'ecs') champ?.select();
      }}>+ Nouveau</button>
    </div>
    ${r.refus ? html`<p class="erreur-ref" role="alert" id="dico-refus">${r.refus}</p>` : nothing}
    <table class="table-org table-ref">
      <thead><tr>${TETES_DICO[kind].map((t) => html`<th scope="col">${t}</th>`)}</tr></thead>
      <tbody>${repeat(montres, (e) => texte(e.id), ligne)}</tbody>
    </table>
    <p class="aide">Un élément défini ici sert à toutes les mentions ; chacune choisit ceux qu'elle retient dans « Constituer ».</p>
  </section>`;
}

// ——— "Constituer" ———

function etatBadge(c: Contexte): TemplateResult {
  const t = badgeVersion(c.E.DATA, c.E.DATA.activeDiplome);
  const classe = t.startsWith('À jour') ? 'badge-ref a-jour' : t.startsWith('Modifié') ? 'badge-ref modifie' : 'badge-ref brouillon';
  return html`<span class=${classe} id="ref-badge">${t}</span>`;
}

export function paintConstituer(c: Contexte): TemplateResult {
  const r = c.ui.ref;
  const vue = vueDe(c);
  const resumes = resumesConstituer(vue, badgeVersion(c.E.DATA, c.E.DATA.activeDiplome));
  const i = ETAPES_CONSTITUER.findIndex((x) => x.id === r.cp);
  const aller = (id: EtapeConstituer) => {
    if (changerEtapeRef(c.ui, id)) c.peindre();
  };
  const etape = r.cp === 'ues' ? etapeUes(c) : r.cp === 'ecs' ? etapeEcs(c) : r.cp === 'tableau' ? paintMatrice(c) : etapeValidation(c);
  return html`${barreMention(c, 'cons', etatBadge(c))}
    <ol class="etapes-ref" aria-label="Étapes">
      ${ETAPES_CONSTITUER.map((x, n) => html`<li><button type="button" class=${x.id === r.cp ? 'etape actif' : 'etape'} id=${`cons-etape-${x.id}`}
        aria-current=${x.id === r.cp ? 'step' : 'false'} @click=${() => aller(x.id)}>
        <span class="num">${n + 1}</span> ${x.label}<span class="resume">${resumes[x.id]}</span></button></li>`)}
    </ol>
    ${etape}
    <div class="actions">
      ${i > 0 ? html`<button type="button" class="btn" id="cons-prec" @click=${() => aller(ETAPES_CONSTITUER[i - 1]!.id)}>← Précédent</button>` : nothing}
      ${i < ETAPES_CONSTITUER.length - 1 ? html`<button type="button" class="btn primary" id="cons-suiv" @click=${() => aller(ETAPES_CONSTITUER[i + 1]!.id)}>Suivant →</button>` : nothing}
    </div>`;
}

/** "+ Ajouter au référentiel…": the dictionary elements of the kind not yet retained, and a new element. */
function ajout(c: Contexte, kind: 'ues' | 'ecs'): TemplateResult {
  const E = c.E;
  const d = E.DATA;
  const retenus = new Set((d[kind] ?? []).map((x) => x.id));
  const libres = d.dico[kind].filter((x) => !retenus.has(x.id));
  return selecteurAction({ id: `cons-ajout-${kind}`, label: '+ Ajouter au référentiel…' }, (v) => {
    if (v === '__nouveau') {
      creerElementMention(E, kind);
      changerTypeDico(c.ui, kind);
      c.ui.ref.pane = 'definir';
      c.peindre();
      c.rapport('Élément créé : donne-lui son nom dans « Définir ».');
      return;
    }
    ajouterAuReferentiel(E, kind, v);
    c.rapport(`Ajouté au référentiel ${dipLabel(d.diplomes.find((x) => x.id === d.activeDiplome))}.`);
  }, html`<option value="" selected>+ Ajouter au référentiel…</option>
    ${libres.length ? html`<optgroup label=${`Depuis le dictionnaire (${libres.length})`}>
      ${libres.map((x) => html`<option value=${x.id}>${texte(x.nom) || 'sans nom'}</option>`)}</optgroup>` : nothing}
    <option value="__nouveau">Nouvel élément (créé dans le dictionnaire)</option>`);
}

function modifierIntitules(c: Contexte, kind: Kind): TemplateResult {
  return html`<button type="button" class="btn ghost" id=${`cons-intitules-${kind}`} @click=${() => {
    changerTypeDico(c.ui, kind);
    c.ui.ref.pane = 'definir';
    c.ui.arme = null;
    c.peindre();
  }}>Modifier les intitulés</button>`;
}

function bascules(o: { id: string; quoi: string; sems: readonly string[]; horsUe?: readonly string[]; changer: (sem: string) => void }): TemplateResult {
  return html`<div class="bascules" role="group" aria-label=${`Semestres de ${o.quoi}`}>
    ${SEMS.map((s) => {
      const hors = o.horsUe?.includes(s) ?? false;
      return html`<button type="button" class="bascule" id=${`${o.id}-${s}`} aria-pressed=${o.sems.includes(s) ? 'true' : 'false'} ?disabled=${hors}
        title=${hors ? "Hors des semestres de l'UE" : `${s} · ${o.quoi}`} aria-label=${`${s} · ${o.quoi}`} @click=${() => o.changer(s)}>${s}</button>`;
    })}
  </div>`;
}

function etapeUes(c: Contexte): TemplateResult {
  const E = c.E;
  const vue = vueDe(c);
  return edPanel({
    id: 'cons-ues', titre: "Unités d'enseignement", compte: `${vue.ues.length} UE`,
    actions: html`${ajout(c, 'ues')} ${modifierIntitules(c, 'ues')}`,
    tetes: ['Couleur', 'Code', 'Nom', 'Semestres', ''],
    lignes: repeat(vue.ues, (u) => u.id, (u) => html`<tr>
      <td>${pastille(u.couleur)}</td><td class="code">${u.code}</td><td>${u.nom}</td>
      <td>${bascules({ id: `ue-${u.id}`, quoi: u.nom, sems: u.sems, changer: (s) => basculerSemestreDe(E, u, s) })}</td>
      <td>${delBtn(c, { cle: `ue-${u.id}`, texte: 'Retirer', quoi: `l'UE « ${u.nom} »`, agir: () => {
        retirerDuReferentiel(E, 'ues', u.id);
        c.rapport('UE retirée du référentiel.');
      } })}</td></tr>`),
    aide: "Un EC n'apparaît dans une évaluation que sur les semestres communs à son UE et à lui-même.",
  });
}

function etapeEcs(c: Contexte): TemplateResult {
  const E = c.E;
  const vue = vueDe(c);
  const r = c.ui.ref;
  const ecs = [...vue.ecs].sort((a, b) => ecOrd(a) - ecOrd(b));
  const sansUe = vue.ecs.filter((e) => !vue.ues.some((u) => u.id === e.ueId)).length;
  const ligne = (e: VueEc) => html`<tr>
    <td>${pastille(e.couleur)}</td>
    <td class="codes-ec">${ANNEES.map((a) => {
      // A code another EC of the mention has is refused: it stays in the field, the stored code is kept.
      const idChamp = `ec-code-${e.id}-${a}`;
      const refuse = !!r.refus && r.refusId === idChamp;
      return html`<label class="code-annee">DN${a}
      <input type="text" class="code" id=${idChamp} placeholder=${`EC ${a}.1`} .value=${texte(e.codes[a])}
        aria-invalid=${refuse ? 'true' : 'false'} aria-describedby=${refuse ? 'cons-refus' : nothing}
        @input=${(ev: Event) => {
          const refus = ecrireCodeEcMention(E, e, a, valeur(ev));
          const avant = r.refus;
          if (refus || r.refusId === idChamp) {
            r.refus = refus;
            r.refusId = refus ? idChamp : null;
          }
          if (r.refus !== avant) c.peindre();
        }} /></label>`;
    })}</td>
    <td>${e.nom}</td>
    <td><select id=${`ec-ue-${e.id}`} aria-label=${`UE de l'EC « ${e.nom} »`} @change=${(ev: Event) => changerUeDeEc(E, e, valeur(ev))}>
      <option value="" .selected=${!vue.ues.some((u) => u.id === e.ueId)}>— sans UE —</option>
      ${vue.ues.map((u) => html`<option value=${u.id} .selected=${u.id === e.ueId}>${u.nom}</option>`)}
    </select></td>
    <td>${bascules({ id: `ec-${e.id}`, quoi: e.nom, sems: e.sems, horsUe: semsHorsUe(vue, e), changer: (s) => basculerSemestreDe(E, e, s) })}</td>
    <td><input type="text" class="ects" id=${`ec-ects-${e.id}`} aria-label=${`ECTS de l'EC « ${e.nom} »`} .value=${texte(e.ects)}
      @input=${(ev: Event) => ecrireEcts(E, e, valeur(ev))} /></td>
    <td>${delBtn(c, { cle: `ec-${e.id}`, texte: 'Retirer', quoi: `l'EC « ${e.nom} »`, agir: () => {
      retirerDuReferentiel(E, 'ecs', e.id);
      c.rapport('EC retiré du référentiel.');
    } })}</td></tr>`;
  return edPanel({
    id: 'cons-ecs', titre: 'Enseignements constitutifs', compte: `${vue.ecs.length} EC${sansUe ? ` · ${sansUe} sans UE` : ''}`,
    actions: html`${ajout(c, 'ecs')} ${modifierIntitules(c, 'ecs')}`,
    tetes: ['Couleur', 'Codes', 'Nom', 'UE', 'Semestres', 'ECTS', ''],
    refus: r.refus && r.refusId?.startsWith('ec-code-') ? r.refus : undefined,
    lignes: repeat(ecs, (e) => e.id, ligne),
    aide: "Un EC n'apparaît dans une évaluation que sur les semestres communs à son UE et à lui-même.",
  });
}

/** `paintMatrice`: competencies in rows, (EC, semester) pairs in columns. */
export function paintMatrice(c: Contexte): TemplateResult {
  const E = c.E;
  const d = E.DATA;
  const vue = vueDe(c);
  const r = c.ui.ref;
  const filtre = html`<div class="champ"><label for="mat-sem">Semestre</label>
    <select id="mat-sem" @change=${(e: Event) => {
      if (changerSemMatrice(c.ui, valeur(e))) c.peindre();
    }}>
      <option value="" .selected=${!r.msem}>Tous</option>
      ${SEMS.map((s) => html`<option value=${s} .selected=${r.msem === s}>${s}</option>`)}
    </select></div>`;
  if (!vue.ecs.length) {
    return html`<section class="panel"><h2>Planification par semestre</h2>
      <p>Aucun enseignement dans ce référentiel : ajoute-en un avec « + Enseignement ».</p></section>`;
  }
  const groupes = colonnesMatrice(vue, r.msem);
  const colonnes = groupes.flatMap((g) => g.colonnes);
  const blocs = groupesMatrice(vue);
  const retenues = new Set(vue.competences.map((x) => x.id));
  const libres = d.dico.competences.filter((x) => !retenues.has(x.id)).sort((a, b) => ecNum(a.code) - ecNum(b.code));
  const blocsLibres = d.dico.blocs.filter((b) => !vue.blocs.some((x) => x.id === b.id));
  const ncol = colonnes.length + 4;

  const bascule = (comp: VueComp, col: (typeof colonnes)[number]) => {
    if (!col.sem) return html`<td class="vide-col"></td>`;
    const sem = col.sem;
    const on = comp.ecs.some((l) => l.id === col.ec.id && l.sems.includes(sem));
    const id = `mat-${comp.id}-${col.ec.id}-${sem}`;
    return html`<td><button type="button" class="bascule-mat" id=${id} aria-pressed=${on ? 'true' : 'false'}
      aria-label=${`${comp.code} · ${col.ec.nom} · ${sem}`} @click=${(e: Event) => {
        const b = e.currentTarget as HTMLButtonElement;
        const maintenant = basculerLienMatrice(E, comp, col.ec.id, sem);
        // The row is updated in place: the cell and the row's count.
        b.setAttribute('aria-pressed', maintenant ? 'true' : 'false');
        b.textContent = maintenant ? '✓' : '';
        const n = b.closest('tr')?.querySelector('.nb-ec');
        if (n) n.textContent = String(ecsLieesVisibles(comp, groupes));
      }}>${on ? '✓' : ''}</button></td>`;
  };
  const ligneComp = (comp: VueComp) => html`<tr>
    <th scope="row" class="comp-mat"><button type="button" class="lien-code" @click=${() => {
      changerTypeDico(c.ui, 'competences');
      r.dq = comp.code;
      r.pane = 'definir';
      c.peindre();
    }}><span class="code">${comp.code}</span> ${comp.libelle}</button></th>
    <td>${delBtn(c, { cle: `mat-c-${comp.id}`, texte: '×', quoi: `la compétence ${comp.code}`, nom: `Retirer la compétence ${comp.code}`,
      confirmation: `Confirmer : retirer la compétence ${comp.code}`, agir: () => {
        retirerDuReferentiel(E, 'competences', comp.id);
        c.rapport('Compétence retirée du référentiel.');
      } })}</td>
    <td><select id=${`mat-bloc-${comp.id}`} aria-label=${`Bloc de la compétence ${comp.code}`} @change=${(e: Event) => changerBlocDe(E, comp, valeur(e))}>
      <option value="" .selected=${!vue.blocs.some((b) => b.num === comp.bloc)}>sans bloc</option>
      ${vue.blocs.map((b) => html`<option value=${b.num} .selected=${b.num === comp.bloc}>Bloc ${b.num}</option>`)}
    </select></td>
    ${colonnes.map((col) => bascule(comp, col))}
    <td class="nb-ec">${ecsLieesVisibles(comp, groupes)}</td>
  </tr>`;
  const ajoutComp = (num: string) =>
    libres.length
      ? html`<tr><td colspan=${ncol}>${selecteurAction({ id: `mat-ajout-${num || 'sans'}`, label: `+ Compétence au bloc ${num || '—'}…` }, (v) => {
          const refus = ajouterCompetence(E, v, num);
          if (refus) {
            c.rapport(refus);
            return;
          }
          c.rapport('Compétence ajoutée au référentiel.');
        }, html`<option value="" selected>+ Compétence au bloc ${num || '—'}…</option>
          ${libres.map((x) => html`<option value=${x.id}>${x.code} · ${texte(x.libelle).slice(0, 70)}</option>`)}`)}</td></tr>`
      : nothing;
  return html`<section class="panel" aria-labelledby="mat-titre">
    <div class="ligne-champs entete-panel"><h2 id="mat-titre">Planification par semestre</h2>${filtre}</div>
    <div class="defile-matrice">
    <table class="matrice">
      <thead>
        <tr><th scope="col" rowspan="3">Compétence</th><td rowspan="3"></td><th scope="col" rowspan="3">Bloc</th>
          ${groupes.map((g) => html`<th scope="colgroup" colspan=${g.colonnes.length} class="ue-mat" style=${`--ue:${g.couleur}`}>${g.nom}</th>`)}
          <th scope="col" rowspan="3">EC</th></tr>
        <tr>${groupes.flatMap((g) => {
          const parEc: { ec: VueEc; n: number }[] = [];
          for (const col of g.colonnes) {
            const der = parEc[parEc.length - 1];
            if (der && der.ec === col.ec) der.n++;
            else parEc.push({ ec: col.ec, n: 1 });
          }
          return parEc.map((x) => html`<th scope="colgroup" colspan=${x.n} class="ec-mat">${x.ec.nom}</th>`);
        })}</tr>
        <tr>${colonnes.map((col) => html`<th scope="col" class="sem-mat">${col.sem ? html`${col.sem}<br /><span class="code">${col.code}</span>` : '—'}</th>`)}</tr>
      </thead>
      ${blocs.map((g) => html`<tbody>
        <tr class="bande-bloc"><th scope="rowgroup" colspan=${ncol - 1}>${g.bande}</th>
          <td>${g.blocId ? delBtn(c, { cle: `mat-b-${g.blocId}`, texte: '×', quoi: `le bloc ${g.num}`, nom: `Retirer le bloc ${g.num}`,
            confirmation: `Confirmer : retirer le bloc ${g.num}`, agir: () => {
              retirerDuReferentiel(E, 'blocs', g.blocId!);
              c.rapport('Bloc retiré du référentiel (ses compétences restent, sans bloc).');
            } }) : nothing}</td></tr>
        ${repeat(g.competences, (x) => x.id, ligneComp)}
        ${ajoutComp(g.num)}
      </tbody>`)}
      ${blocsLibres.length ? html`<tbody><tr><td colspan=${ncol}>${selecteurAction({ id: 'mat-ajout-bloc', label: '+ Bloc…' }, (v) => {
        ajouterBloc(E, v);
        c.rapport('Bloc ajouté au référentiel.');
      }, html`<option value="" selected>+ Bloc…</option>${blocsLibres.map((b) => html`<option value=${b.id}>Bloc ${b.num} · ${b.nom}</option>`)}`)}</td></tr></tbody>` : nothing}
    </table></div>
  </section>`;
}

function etapeValidation(c: Contexte): TemplateResult {
  const E = c.E;
  const d = E.DATA;
  const A = d.activeDiplome;
  const label = dipLabel(d.diplomes.find((x) => x.id === A));
  const bilan = bilanValidation(vueDe(c));
  const versions = versionsOf(d, A);
  const active = versionActive(d, A);
  const valider = () => {
    const date = (document.getElementById('val-date') as HTMLInputElement | null)?.value ?? '';
    const note = (document.getElementById('val-note') as HTMLInputElement | null)?.value ?? '';
    const v = validerVersion(E, date, note);
    c.peindre();
    if (v.dialogue) dialogueApplication(c, v.version.id, v.titre, v.enCours.map((p) => p.id));
    else c.rapport(v.message);
  };
  const usage = (vid: string) => {
    const u = versionUsage(E, A, vid);
    return u.promos.length || u.fiches.length
      ? `Utilisée par ${u.promos.map((p) => promoLabel(d, p)).join(', ') || 'aucune promotion'} · ${u.fiches.length} évaluation(s)`
      : '';
  };
  return html`<section class="panel" aria-labelledby="val-titre">
      <div class="ligne-champs entete-panel"><h2 id="val-titre">Valider le référentiel · ${label}</h2>${etatBadge(c)}</div>
      <p>Valider fige l'état du référentiel de cette mention à une date. À la validation, tu choisis les promotions en cours qui passent à cette version ; les autres gardent la leur, et les évaluations déjà enregistrées restent sur le référentiel sur lequel elles ont été faites.</p>
      <p class="comptes-val">${bilan.comptes}</p>
      ${bilan.alerte ? html`<p class="signal">${bilan.alerte}</p>` : nothing}
      <div class="ligne-champs">
        <div class="champ"><label for="val-date">Date</label><input type="date" id="val-date" .value=${isoToday()} /></div>
        <div class="champ champ-large"><label for="val-note">Note (facultatif)</label><input type="text" id="val-note" /></div>
        <button type="button" class="btn primary" id="val-valider" @click=${valider}>Valider cette version</button>
      </div>
    </section>
    ${versions.length ? html`<section class="panel" aria-labelledby="versions-titre">
      <div class="ligne-champs entete-panel"><h2 id="versions-titre">Versions du référentiel</h2><span class="compte">${versions.length}</span></div>
      <ul class="versions">${repeat(versions, (v) => v.id, (v) => {
        const u = usage(v.id);
        return html`<li class="version">
          <strong>${dateLongue(v.date)}</strong> <span class="discret">${comptesInstantane(v.snap)}</span>
          ${v.id === active?.id ? html`<span class="pastille">en vigueur</span>` : nothing}
          ${v.note ? html`<span class="note-version">${v.note}</span>` : nothing}
          ${u ? html`<span class="discret">${u}</span>` : nothing}
          ${peutRetablir(d, A, v.id) ? html`<button type="button" class="btn" id=${`version-retablir-${v.id}`} aria-label=${`Rétablir la version du ${dateLongue(v.date)}`}
            @click=${() => {
              const m = restaurerVersion(E, v.id);
              c.peindre();
              if (m) c.rapport(m);
            }}>Rétablir</button>` : nothing}
          ${u ? nothing : delBtn(c, { cle: `version-${v.id}`, texte: 'Supprimer', quoi: `la version du ${dateLongue(v.date)}`, agir: () => {
            if (supprimerVersion(E, A, v.id)) {
              c.peindre();
              c.rapport(`Version du ${dateLongue(v.date)} supprimée.`);
            }
          } })}
        </li>`;
      })}</ul></section>` : nothing}`;
}

/** After validating a later version: which current promotions take it. */
function dialogueApplication(c: Contexte, versionId: string, titre: string, promoIds: string[]): void {
  const E = c.E;
  const d = E.DATA;
  const promos = promotionsMigrees(E.promos, d).filter((p) => promoIds.includes(p.id));
  let repondu = false;
  const repondre = (ids: string[]) => {
    if (repondu) return;
    repondu = true;
    const m = appliquerVersion(E, versionId, ids);
    dialogue.fermer();
    c.peindre();
    c.rapport(m);
  };
  const actuelle = (pid: string) => {
    const p = promos.find((x) => x.id === pid)!;
    const autre = versionsOf(d, d.activeDiplome).find((v) => v.id === promoVid(d, { ...p, refV: p.refV }) && v.id !== versionId);
    return autre ? `actuellement : version du ${dateLongue(autre.date)}` : 'référentiel non validé';
  };
  const dialogue = ouvrirDialogue(titre, html`<p>à quelles promotions en cours l'appliquer ?</p>
    <ul class="choix-promos">${promos.map((p) => html`<li><label><input type="checkbox" name="promo-version" value=${p.id} checked />
      ${promoLabel(d, p)} <span class="discret">${actuelle(p.id)}</span></label></li>`)}</ul>
    <p class="aide">Les évaluations déjà enregistrées gardent le référentiel sur lequel elles ont été faites. Les nouvelles promotions utiliseront cette version.</p>
    <div class="echange-actions">
      <button type="button" class="btn" id="version-aucune" @click=${() => repondre([])}>N'appliquer à aucune</button>
      <button type="button" class="btn primary" id="version-appliquer" @click=${() => repondre(
        [...dialogue.boite.querySelectorAll<HTMLInputElement>('input[name=promo-version]:checked')].map((x) => x.value),
      )}>Appliquer</button>
    </div>`, () => repondre([]));
  dialogue.boite.querySelector<HTMLElement>('#version-appliquer')?.focus();
}
