// The pane "Explorer" (`paintExplore`, `paintMap`): the mention bar, the four filter tiles, the view
// switch, and the five views: the radial map (`paintRadial`, `radialWire`), the mind-map
// (`paintChain`), the two tables and the search (`refSearch`). Every text, wording, code or query,
// goes into the page as text: lit-html's `html` and `svg` templates never parse it as markup.
import { html, nothing, svg, render, type SVGTemplateResult, type TemplateResult } from 'lit-html';
import { SEMS } from '../modele/calendrier';
import { dateLongue } from '../modele/calendrier';
import {
  chainModel, comptesTuiles, eclatement, flechesRotation, GROUPS, tourner, groupPairs, libelleEcTuile, lignesMoyeu, marquer, radInfo, RAD, rayons, rechercheVide,
  refFilter, refPairs, secteur, segmentsRadial, tableCompSemestres, tableEcSemestres, vueZoom, zoomMolette, zoomPermis,
  type RefFilter, type Regroupement, type Segment, type TypeFiltre,
} from '../modele/explorateur';
import { VUES_EXPLORATEUR, type VueExplorateur } from '../modele/interface-referentiel';
import type { Vue } from '../modele/types';
import { refAJour, versionActive } from '../modele/versions';
import { ecCodesList } from '../modele/codes-ec';
import type { Contexte } from './contexte';
import { barreMention } from './referentiel';

const vueDe = (c: Contexte) => c.E.DATA as unknown as Vue;

function badgeExplorer(c: Contexte): TemplateResult {
  const d = c.E.DATA;
  const v = versionActive(d, d.activeDiplome);
  const t = !v ? 'Référentiel non validé' : refAJour(d, d.activeDiplome) ? `Version du ${dateLongue(v.date)}` : `Modifié depuis la version du ${dateLongue(v.date)}`;
  return html`<span class="badge-ref" id="exp-badge">${t}</span>`;
}

/** Text with the first match of the query marked. */
function marque(t: string, q: string): TemplateResult | string {
  const m = marquer(t, q);
  return m ? html`${m[0]}<mark>${m[1]}</mark>${m[2]}` : t;
}

export function paintExplore(c: Contexte): TemplateResult {
  return paintMap(c);
}

/** `paintMap`: header, filter tiles, view switch and the chosen view. */
export function paintMap(c: Contexte): TemplateResult {
  const r = c.ui.ref;
  const vue = vueDe(c);
  r.filter = refFilter(vue, r.filter);
  const f = r.filter;
  const comptes = comptesTuiles(vue, f);
  const choisirFiltre = (kind: TypeFiltre, v: string) => {
    r.filter = v ? { kind, value: v } : { kind: '', value: '' };
    // In the mind-map, an element of the locked column's kind also becomes the pivot.
    if (v && r.view === 'chain' && (r.piv?.kind ?? 'comp') === kind) {
      const id = kind === 'comp' ? vue.competences.find((x) => x.code === v)?.id : kind === 'ue' ? vue.ues.find((u) => u.nom === v)?.id : v;
      if (id) r.piv = { kind, id };
    }
    c.peindre();
  };
  const tuile = (kind: TypeFiltre, label: string, placeholder: string, options: [string, string][]) => {
    const actif = f.kind === kind;
    return html`<select class="tuile" id=${`exp-filtre-${kind}`} aria-label=${`Filtrer : ${label}`} @change=${(e: Event) => choisirFiltre(kind, (e.target as HTMLSelectElement).value)}>
      <option value="" hidden .selected=${!actif}>${placeholder}</option>
      ${actif ? html`<option value="">Tout afficher</option>` : nothing}
      ${options.map(([v, t]) => html`<option value=${v} .selected=${actif && f.value === v}>${t}</option>`)}
    </select>`;
  };
  const niveaux = c.E.DATA.niveaux ?? [];
  const vues = html`<div class="vues-exp" role="group" aria-label="Vues">
    ${VUES_EXPLORATEUR.map((x) => html`<button type="button" class=${x.id === r.view ? 'btn actif' : 'btn'} id=${`exp-vue-${x.id}`}
      aria-pressed=${x.id === r.view ? 'true' : 'false'} title=${x.aide} @click=${() => {
        r.view = x.id;
        c.peindre();
      }}>${x.label}</button>`)}
  </div>`;
  return html`${barreMention(c, 'exp', badgeExplorer(c))}
    <div class="tuiles" role="group" aria-label="Filtres">
      ${tuile('ue', 'UE', comptes.ue, vue.ues.map((u) => [u.nom, u.nom]))}
      ${tuile('ec', 'EC', comptes.ec, vue.ecs.map((e) => [e.id, libelleEcTuile(e)]))}
      ${tuile('bloc', 'blocs', comptes.bloc, vue.blocs.map((b) => [b.num, `${b.num} - ${b.nom}`]))}
      ${tuile('comp', 'compétences', comptes.comp, vue.competences.map((x) => [x.code, `${x.libelle.slice(0, 64)} — ${x.code}`]))}
    </div>
    ${vues}
    ${c.E.MOD.dn && niveaux.length ? html`<p class="aide" id="exp-niveaux">${niveaux.map((n) => `${n.code} · ${n.label}`).join(' · ')}</p>` : nothing}
    <div id="refMeta" class="vue-exp">${vueChoisie(c, r.view)}</div>`;
}

function vueChoisie(c: Contexte, v: VueExplorateur): TemplateResult {
  switch (v) {
    case 'radial': return radial(c);
    case 'chain': return paintChain(c);
    case 'ecsem': return tableEc(c);
    case 'compsem': return tableComp(c);
    default: return refSearch(c);
  }
}

// ——— The radial map ———

const cleSeg = (s: Segment, i: number) => `${s.ring}-${i}`;

/** A rotation arrow: an arc of ±0.24 radian on the circle of radius RARR, its head in its direction of rotation. */
function fleche(a: number, sens: 1 | -1): SVGTemplateResult {
  const r: number = RAD.RARR;
  const c = RAD.c;
  const p = (t: number, rr: number = r) => `${(c + rr * Math.cos(t)).toFixed(1)} ${(c + rr * Math.sin(t)).toFixed(1)}`;
  const fin = a + sens * 0.24;
  const titre = sens < 0 ? 'Tourner la roue dans le sens inverse (survoler)' : "Tourner la roue dans le sens des aiguilles d'une montre (survoler)";
  return svg`<g class="fleche" data-sens=${sens} data-angle=${a.toFixed(4)} role="img" aria-label=${titre}>
    <title>${titre}</title>
    <path d=${`M ${p(a - sens * 0.24)} A ${r} ${r} 0 0 ${sens > 0 ? 1 : 0} ${p(fin)}`} fill="none" stroke-width="14"></path>
    <path class="tete" d=${`M ${p(fin - sens * 0.05, r - 14)} L ${p(fin + sens * 0.01)} L ${p(fin - sens * 0.05, r + 14)} Z`}></path>
  </g>`;
}

/** `paintRadial`: the map's SVG, built once per repaint. */
export function paintRadial(vue: Vue, ref: Parameters<typeof lignesMoyeu>[0], f: RefFilter, zoom: number, angle = 0): TemplateResult {
  const segs = segmentsRadial(vue, f);
  const vb = vueZoom(zoom);
  const [x, y, w, h] = vb;
  const fleches = flechesRotation(vb, (26 * w) / 900);
  const c = RAD.c;
  const texteSeg = (s: Segment, taille: number, hauteur: number) => {
    const [r0, r1] = rayons(s.ring);
    const rm = (r0 + r1) / 2;
    const ax = c + rm * Math.cos(s.am);
    const ay = c + rm * Math.sin(s.am);
    const y0 = ay - ((s.lignes.length - 1) * hauteur) / 2;
    // Labels turn back by the wheel's angle about their anchor, so that they always read upright.
    return svg`<text class="lbl" x=${ax.toFixed(1)} y=${y0.toFixed(1)} data-ax=${ax.toFixed(1)} data-ay=${ay.toFixed(1)}
      transform=${`rotate(${-angle} ${ax.toFixed(1)} ${ay.toFixed(1)})`} font-size=${taille} text-anchor="middle" dominant-baseline="middle" aria-hidden="true">
      ${s.lignes.map((l, i) => svg`<tspan x=${ax.toFixed(1)} y=${(y0 + i * hauteur).toFixed(1)}>${l}</tspan>`)}</text>`;
  };
  const nom = (s: Segment) =>
    s.ring === 0 ? `UE ${s.nom}` : s.ring === 1 ? `EC ${s.nom}${s.ec ? ` (${ecCodesList(s.ec).join(', ') || 'sans code'})` : ''}`
    : s.ring === 2 ? `${s.nom} de ${s.ec?.nom ?? ''}` : `Compétence ${s.nom}`;
  const moyeu = lignesMoyeu(ref);
  // The <svg> element itself belongs to an HTML template; its pieces are SVG fragments.
  return html`<svg class="radial" viewBox=${`${x} ${y} ${w} ${h}`} role="group" aria-label="Carte radiale du référentiel">
    <g class="roue" transform=${`rotate(${angle} ${c} ${c})`}>
      ${segs.map((s, i) => {
        const dx = Math.cos(s.am) * RAD.DIST[s.ring]!;
        const dy = Math.sin(s.am) * RAD.DIST[s.ring]!;
        const style = `--dx:${dx.toFixed(1)}px;--dy:${dy.toFixed(1)}px`;
        if (s.ring === 3) {
          return svg`<circle class="seg point" data-seg=${cleSeg(s, i)} tabindex="0" role="img" aria-label=${nom(s)} style=${style}
            cx=${(c + s.r! * Math.cos(s.am)).toFixed(1)} cy=${(c + s.r! * Math.sin(s.am)).toFixed(1)} r="5.2" fill=${s.couleur}><title>${s.nom}</title></circle>`;
        }
        const [r0, r1] = rayons(s.ring);
        const op = s.ring === 0 ? 0.8 : s.ring === 1 ? 0.45 : 0.26;
        return svg`<g class=${`seg ring${s.ring}`} data-seg=${cleSeg(s, i)} tabindex="0" role="img" aria-label=${nom(s)} style=${style}>
          <path d=${secteur(r0, r1, s.a0, s.a1)} fill=${s.couleur} fill-opacity=${op}></path>
          ${texteSeg(s, s.ring === 0 ? 10 : 9, s.ring === 0 ? 11 : 9.5)}
        </g>`;
      })}
    </g>
    ${fleche(fleches.haut, -1)}${fleche(fleches.bas, 1)}
    <g class="moyeu" aria-hidden="true">
      <circle cx=${c} cy=${c} r=${RAD.HUB} fill="#ffffff"></circle>
      ${moyeu.map((l, i) => svg`<text x=${c} y=${(c + (i - (moyeu.length - 1) / 2) * 16).toFixed(1)} text-anchor="middle" dominant-baseline="middle" fill="#15181e" font-size="13">${l}</text>`)}
    </g>
  </svg>`;
}

function radial(c: Contexte): TemplateResult {
  const r = c.ui.ref;
  const vue = vueDe(c);
  const segs = segmentsRadial(vue, r.filter);
  const largeur = document.getElementById('ref-volet')?.clientWidth ?? 1000;
  const zoomOk = zoomPermis(c.DEVICE.phone, largeur);
  const zoom = zoomOk ? c.ui.radZoom : 1;
  const info = (s: Segment | null, fige = false) => {
    const l = radInfo(vue, r.filter, s, c.E.DATA.niveaux ?? []);
    const boite = document.getElementById('radInfo');
    if (boite) render(html`${l.filter(Boolean).map((x, i) => (i === 0 ? html`<strong>${x}</strong>` : html`<span>${x}</span>`))}${fige ? html`<em>Figé · survole la roue pour relâcher</em>` : nothing}`, boite);
  };
  let fige = false;
  const trouver = (e: Event): Segment | null => {
    const el = (e.target as Element).closest?.('[data-seg]');
    if (!el) return null;
    const i = Number(el.getAttribute('data-seg')!.split('-')[1]);
    return segs[i] ?? null;
  };
  // Hover effects only change classes; the style sheet animates the moves.
  const eclater = (svgEl: Element, cible: Element | null) => {
    const i = cible ? Number(cible.getAttribute('data-seg')!.split('-')[1]) : -1;
    const { sortis, eclaires } = eclatement(segs, i);
    for (const el of svgEl.querySelectorAll('[data-seg]')) {
      const j = Number(el.getAttribute('data-seg')!.split('-')[1]);
      el.classList.toggle('eclate', sortis.has(j));
      el.classList.toggle('eclaire', eclaires.has(j));
      el.classList.toggle('estompe', i >= 0 && !sortis.has(j) && !eclaires.has(j));
    }
  };
  // The wheel turns while the pointer rests on an arrow; only its transform and the labels' change.
  let rotation = 0;
  const arreter = () => {
    cancelAnimationFrame(rotation);
    rotation = 0;
  };
  const lancer = (svgEl: SVGSVGElement, sens: 1 | -1) => {
    arreter();
    if (matchMedia('(prefers-reduced-motion: reduce)').matches) return;
    let avant = performance.now();
    const roue = svgEl.querySelector('.roue')!;
    const labels = [...svgEl.querySelectorAll<SVGTextElement>('.roue .lbl')];
    const image = (t: number) => {
      if (!svgEl.isConnected) return;
      r.angle = tourner(r.angle, sens, (t - avant) / 1000);
      avant = t;
      roue.setAttribute('transform', `rotate(${r.angle} ${RAD.c} ${RAD.c})`);
      for (const l of labels) l.setAttribute('transform', `rotate(${-r.angle} ${l.dataset.ax} ${l.dataset.ay})`);
      rotation = requestAnimationFrame(image);
    };
    rotation = requestAnimationFrame(image);
  };
  const survol = (e: Event) => {
    const f = (e.target as Element).closest?.('.fleche');
    const svgEl = (e.currentTarget as Element).querySelector<SVGSVGElement>('svg')!;
    if (f) {
      // Hovering an arrow releases a frozen map and turns the wheel.
      fige = false;
      eclater(svgEl, null);
      info(null);
      if (!rotation) lancer(svgEl, Number(f.getAttribute('data-sens')) as 1 | -1);
      return;
    }
    arreter();
    if (fige) return;
    const s = trouver(e);
    eclater(svgEl, s ? (e.target as Element).closest('[data-seg]') : null);
    info(s);
  };
  const clic = (e: Event) => {
    const s = trouver(e);
    fige = !!s && !fige;
    if (s) {
      eclater((e.currentTarget as Element).querySelector('svg')!, (e.target as Element).closest('[data-seg]'));
      info(s, fige);
    }
  };
  const touche = (e: KeyboardEvent) => {
    if (e.key === 'Escape') {
      fige = false;
      eclater((e.currentTarget as Element).querySelector('svg')!, null);
      info(null);
    } else if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      clic(e);
    }
  };
  const molette = (e: WheelEvent) => {
    if (!zoomOk) return;
    e.preventDefault();
    c.ui.radZoom = zoomMolette(c.ui.radZoom, e.deltaY, e.deltaMode);
    c.peindre();
  };
  // The info box is filled by its own rendering (hover and focus update it without a repaint).
  queueMicrotask(() => info(null));
  return html`<div class="radial-cadre">
    <div class="radial-carte" @mouseover=${survol} @focusin=${survol} @click=${clic} @keydown=${touche} @wheel=${molette}
      @mouseleave=${(e: Event) => {
        arreter();
        if (!fige) {
          eclater((e.currentTarget as Element).querySelector('svg')!, null);
          info(null);
        }
      }}>
      ${paintRadial(vue, c.E.REF, r.filter, zoom, r.angle)}
    </div>
    <aside class="rad-info" id="radInfo" aria-live="polite"></aside>
    ${zoomOk ? html`<div class="champ zoom-rad"><label for="rad-zoom">Zoom</label>
      <input type="range" id="rad-zoom" min="1" max=${RAD.ZMAX} step="0.05" .value=${String(zoom)} @input=${(e: Event) => {
        c.ui.radZoom = Number((e.target as HTMLInputElement).value);
        c.peindre();
      }} /></div>` : nothing}
  </div>`;
}

// ——— The mind-map ———

export function paintChain(c: Contexte): TemplateResult {
  const r = c.ui.ref;
  const m = chainModel(vueDe(c), c.E.REF, r.filter, r.piv, c.E.DATA.niveaux ?? []);
  if (!m) return html`<p>Aucune compétence ne correspond au filtre.</p>`;
  return html`<div class="chaine">
    ${m.colonnes.map((col) => {
      const verrou = col.kind === m.pivot.kind;
      return html`<section class=${verrou ? 'colonne verrouillee' : 'colonne'} aria-labelledby=${`chaine-${col.kind}`}>
        <h3><button type="button" id=${`chaine-${col.kind}`} title=${verrou ? 'Colonne verrouillée' : 'Verrouiller cette colonne'}
          aria-pressed=${verrou ? 'true' : 'false'} @click=${() => {
            const premier = col.noeuds[0];
            if (premier) {
              r.piv = { kind: premier.kind, id: premier.id };
              c.peindre();
            }
          }}>${verrou ? '🔒' : '🔓'} ${col.titre} <span class="compte">${col.noeuds.length}</span></button></h3>
        <ul>${col.noeuds.map((n) => html`<li><button type="button" class=${n === m.pivot ? 'noeud pivot' : 'noeud'} style=${`--c:${n.couleur}`}
          aria-current=${n === m.pivot ? 'true' : 'false'} @click=${() => {
            r.piv = { kind: n.kind, id: n.id };
            c.peindre();
          }}><span>${n.titre}</span>${n.sous ? html`<small>${n.sous}</small>` : nothing}</button></li>`)}</ul>
      </section>`;
    })}
  </div>`;
}

// ——— The tables ———

function tableEc(c: Contexte): TemplateResult {
  const r = c.ui.ref;
  const bandes = tableEcSemestres(vueDe(c), r.filter);
  const niveaux = c.E.DATA.niveaux ?? [];
  const codeAnnee = (n: number) => niveaux.find((x) => x.annee === n)?.code ?? `DN${n}`;
  return html`<table class="table-exp" id="table-ec-sem">
    <caption>Tableau EC × semestres</caption>
    <thead>
      <tr><th scope="col" rowspan="2">Enseignement constitutif</th>
        ${[1, 2, 3].map((n) => html`<th scope="colgroup" colspan="2">Année ${n} · ${codeAnnee(n)}</th>`)}
        <th scope="col" rowspan="2">Compétences</th></tr>
      <tr>${SEMS.map((s) => html`<th scope="col">${s}</th>`)}</tr>
    </thead>
    ${bandes.map((b) => html`<tbody>
      <tr class="bande-ue" style=${`--ue:${b.couleur}`}><th scope="rowgroup" colspan="8">
        <button type="button" class="lien-code" @click=${() => {
          r.view = 'search';
          r.group = 'ue';
          r.q = b.nom;
          c.peindre();
        }}>${b.nom}</button> <span class="discret">${b.sous}</span></th></tr>
      ${b.lignes.map((l) => html`<tr>
        <th scope="row"><button type="button" class="lien-code" @click=${() => {
          c.ui.ref.dk = 'ecs';
          c.ui.ref.dq = l.ec.nom;
          c.ui.ref.pane = 'definir';
          c.ui.arme = null;
          c.peindre();
        }}>${l.ec.nom}</button></th>
        ${l.cellules.map((x) => html`<td colspan=${x.span} class=${x.texte === '·' ? 'absent' : 'code'}>${x.texte}</td>`)}
        <td class="nombre">${l.competences}</td>
      </tr>`)}
    </tbody>`)}
  </table>`;
}

export function tableComp(c: Contexte): TemplateResult {
  const r = c.ui.ref;
  const bandes = tableCompSemestres(vueDe(c), c.E.REF, r.filter);
  if (!bandes.length) return html`<p>Aucune compétence ne correspond au filtre.</p>`;
  // Each EC code's colour and name, looked up once per paint.
  const parCode = new Map<string, { couleur: string; nom: string }>();
  for (const e of c.E.REF.ecs) for (const code of Object.values(e.codes)) if (!parCode.has(code)) parCode.set(code, e);
  // One listener for the table: a competency opens the search, an EC pill the dictionary.
  const clic = (e: Event) => {
    const b = (e.target as Element).closest<HTMLElement>('button[data-comp], button[data-ec]');
    if (!b) return;
    if (b.dataset.comp !== undefined) {
      r.view = 'search';
      r.q = b.dataset.comp;
    } else {
      r.dk = 'ecs';
      r.dq = parCode.get(b.dataset.ec!)?.nom ?? '';
      r.pane = 'definir';
      c.ui.arme = null;
    }
    c.peindre();
  };
  return html`<table class="table-exp" id="table-comp-sem" @click=${clic}>
    <caption>Tableau compétences × semestres</caption>
    <thead><tr><th scope="col">Compétence</th>${SEMS.map((s) => html`<th scope="col">${s}</th>`)}<th scope="col">EC</th></tr></thead>
    ${bandes.map((b) => html`<tbody>
      <tr class="bande-bloc"><th scope="rowgroup" colspan="8">${b.titre} <span class="discret">${b.sous}</span></th></tr>
      ${b.lignes.map((l) => html`<tr>
        <th scope="row"><button type="button" class="lien-code" data-comp=${l.comp.code}><span class="code">${l.comp.code}</span> ${l.comp.libelle}</button></th>
        ${l.sems.map((s) => html`<td>${s.codes.length
          ? s.codes.map((x) => html`<button type="button" class="puce-ec" data-ec=${x} style=${`--c:${parCode.get(x)?.couleur ?? '#9aa2ae'}`}>${x.replace(/^EC\s*/, '')}</button>`)
          : html`<span class="absent">·</span>`}</td>`)}
        <td class="nombre">${l.total}</td>
      </tr>`)}
    </tbody>`)}
  </table>`;
}

// ——— The search ———

export function refSearch(c: Contexte): TemplateResult {
  const r = c.ui.ref;
  const vue = vueDe(c);
  const paires = refPairs(c.E.REF, vue, { q: r.q, filtre: r.filter, sems: r.sems, annee: r.annee });
  const groupes = groupPairs(c.E.REF, paires, r.group);
  const montrees = new Set(paires.map((p) => p.comp.code)).size;
  const total = c.E.REF.competences.length;
  return html`<div class="panel" id="refSearch">
    <div class="ligne-champs">
      <div class="champ champ-large"><label for="exp-q">Rechercher</label>
        <input type="search" id="exp-q" .value=${r.q} placeholder="code, mot, EC, UE…" @input=${(e: Event) => {
          r.q = (e.target as HTMLInputElement).value;
          c.peindre();
        }} /></div>
      <div class="champ"><label for="exp-groupe">Regrouper</label>
        <select id="exp-groupe" @change=${(e: Event) => {
          r.group = (e.target as HTMLSelectElement).value as Regroupement;
          c.peindre();
        }}>${GROUPS.map((g) => html`<option value=${g.id} .selected=${g.id === r.group}>${g.label}</option>`)}</select></div>
      <div class="champ"><label for="exp-annee">Année</label>
        <select id="exp-annee" @change=${(e: Event) => {
          r.annee = Number((e.target as HTMLSelectElement).value);
          c.peindre();
        }}>${[0, 1, 2, 3].map((n) => html`<option value=${n} .selected=${n === r.annee}>${n ? `Année ${n}` : 'Toutes'}</option>`)}</select></div>
      <fieldset class="sems-exp"><legend>Semestres</legend>
        ${SEMS.map((s) => html`<label><input type="checkbox" .checked=${r.sems.includes(s)} @change=${(e: Event) => {
          r.sems = (e.target as HTMLInputElement).checked ? SEMS.filter((x) => x === s || r.sems.includes(x)) : r.sems.filter((x) => x !== s);
          c.peindre();
        }} />${s}</label>`)}
      </fieldset>
      <span class="compte" id="rCount">${montrees} / ${total}</span>
    </div>
    <div id="refList">
      ${groupes.length ? groupes.map((g) => html`<section class="groupe-rech" aria-label=${g.label}>
        <h3>${g.label} ${g.sous ? html`<span class="discret">${g.sous}</span>` : nothing} <span class="compte">${g.compte}</span></h3>
        <table class="table-exp">
          <thead><tr>${r.group !== 'bloc' ? html`<th scope="col">Bloc</th>` : nothing}<th scope="col">Code</th><th scope="col">Compétence</th><th scope="col">Semestres</th><th scope="col">EC</th></tr></thead>
          <tbody>${g.lignes.map((l) => html`<tr>
            ${r.group !== 'bloc' ? html`<td>${l.comp.bloc}</td>` : nothing}
            <td class="code">${marque(l.comp.code, r.q)}</td>
            <td>${marque(l.comp.libelle, r.q)}</td>
            <td>${l.sems.join(' ')}</td>
            <td>${l.ecs.map((x, i) => html`${i ? ', ' : ''}${marque(x, r.q)}`)}</td>
          </tr>`)}</tbody>
        </table>
      </section>`) : html`<p class="vide-rech">${rechercheVide(r.q)}</p>`}
    </div>
  </div>`;
}
