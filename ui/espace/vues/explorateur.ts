// The pane "Explorer" (`paintExplore`, `paintMap`): the mention bar, the four filter tiles, the view
// switch, and the five views: the radial map (`paintRadial`, `radialWire`), the mind-map
// (`paintChain`), the two tables and the search (`refSearch`). Every text, wording, code or query,
// goes into the page as text: lit-html's `html` and `svg` templates never parse it as markup.
import { html, nothing, svg, render, type SVGTemplateResult, type TemplateResult } from 'lit-html';
import { SEMS } from '../modele/calendrier';
import { dateLongue } from '../modele/calendrier';
import {
  comptesTuiles, indiceNiveaux, libelleEcTuile, refFilter, tableCompSemestres, tableEcSemestres, type RefFilter, type TypeFiltre,
} from '../modele/explorateur';
import { GROUPS, groupPairs, marquer, rechercheVide, refPairs, type Regroupement } from '../modele/recherche-referentiel';
import {
  avancerTete, badgesPortion, eclatement, flechesRotation, lignesMoyeu, radInfo, RAD, rayons, rayonSortie, secteur, segmentsRadial, segmentVoisin, teteFleche,
  tourner, TOUCHES_CARTE, vueZoom, zoomMolette, zoomPermis, type Badge, type Segment, type ToucheCarte,
} from '../modele/carte-radiale';
import {
  chainBind, chaineAllumee, chainModel, cleNoeud, COLONNES_CHAINE, itemsFiltres, lignesPivot, roueAide, roueAuRepos, roueMolette, roueTouche, roueVisibles,
  type EtatRoue, type ModeleChaine, type NoeudChaine,
} from '../modele/carte-heuristique';
import { VUES_EXPLORATEUR, type VueExplorateur } from '../modele/interface-referentiel';
import type { Vue } from '../modele/types';
import { texte } from '../modele/valeurs';
import { refAJour, versionActive } from '../modele/versions';
import { ecCodesList } from '../modele/codes-ec';
import { anneeCode } from '../modele/etablissement';
import type { Contexte } from './contexte';
import { activerDiplome, barreMention } from './barre-mention';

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
    ${c.E.MOD.dn && niveaux.length ? html`<p class="aide" id="exp-niveaux">${indiceNiveaux(c.E.DATA)}</p>` : nothing}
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
const indiceSeg = (el: Element | null | undefined) => (el ? Number(el.getAttribute('data-seg')!.split('-')[1]) : -1);
/** Where each arrow's head stands along its arc (0 to 1), kept across frames and repaints. */
const progresTetes = new WeakMap<Element, number>();
/** Heads stand still here under reduced motion: near the arc's end, fully drawn. */
const TETE_FIXE = 0.8;
const mouvementReduit = () => typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;

/** A rotation arrow: an arc of ±0.24 radian on the circle of radius RARR, its head running in its direction of rotation. */
function fleche(a: number, sens: 1 | -1): SVGTemplateResult {
  const r: number = RAD.RARR;
  const c = RAD.c;
  const p = (t: number, rr: number = r) => `${(c + rr * Math.cos(t)).toFixed(1)} ${(c + rr * Math.sin(t)).toFixed(1)}`;
  const titre = sens < 0 ? 'Tourner la roue dans le sens inverse (survoler)' : "Tourner la roue dans le sens des aiguilles d'une montre (survoler)";
  const t = teteFleche(a, sens, TETE_FIXE);
  return svg`<g class="fleche" data-sens=${sens} data-angle=${a.toFixed(4)} role="img" aria-label=${titre}>
    <title>${titre}</title>
    <path d=${`M ${p(a - sens * 0.24)} A ${r} ${r} 0 0 ${sens > 0 ? 1 : 0} ${p(a + sens * 0.24)}`} fill="none" stroke-width="14"></path>
    <path class="tete" d="M -9 -14 L 7 0 L -9 14 Z" transform=${`translate(${t.x.toFixed(1)} ${t.y.toFixed(1)}) rotate(${t.cap.toFixed(1)})`}></path>
  </g>`;
}

/** Runs the arrows' heads along their arcs, one step per frame, as long as the map is on the page (never with reduced motion). */
function animerTetes(svgEl: SVGSVGElement): void {
  if (svgEl.dataset.tetes || mouvementReduit()) return;
  svgEl.dataset.tetes = '1';
  const image = () => {
    if (!svgEl.isConnected || mouvementReduit()) {
      delete svgEl.dataset.tetes;
      return;
    }
    for (const g of svgEl.querySelectorAll<SVGGElement>('.fleche')) {
      const t = avancerTete(progresTetes.get(g) ?? TETE_FIXE, g.classList.contains('survolee'));
      progresTetes.set(g, t);
      const p = teteFleche(Number(g.dataset.angle), Number(g.dataset.sens) as 1 | -1, t);
      const tete = g.querySelector('.tete')!;
      tete.setAttribute('transform', `translate(${p.x.toFixed(1)} ${p.y.toFixed(1)}) rotate(${p.cap.toFixed(1)})`);
      tete.setAttribute('opacity', p.opacite.toFixed(2));
    }
    requestAnimationFrame(image);
  };
  requestAnimationFrame(image);
}

/** The accessible name of a segment. */
function nomSegment(s: Segment): string {
  return s.ring === 0 ? `UE ${s.nom}` : s.ring === 1 ? `EC ${s.nom}${s.ec ? ` (${ecCodesList(s.ec).join(', ') || 'sans code'})` : ''}`
    : s.ring === 2 ? `${s.nom} de ${s.ec?.nom ?? ''}` : `Compétence ${s.nom}`;
}

/**
 * `paintRadial`: the map's SVG, built once per repaint. The map is one tab stop: only the segment
 * `focus` is in the tab order, the arrow keys move within the map (roving tabindex).
 */
export function paintRadial(vue: Vue, ref: Parameters<typeof lignesMoyeu>[0], f: RefFilter, zoom: number, angle = 0, focus = 0): TemplateResult {
  const segs = segmentsRadial(vue, f);
  const vb = vueZoom(zoom);
  const [x, y, w, h] = vb;
  const fleches = flechesRotation(vb, (26 * w) / 900);
  const c = RAD.c;
  const actif = focus >= 0 && focus < segs.length ? focus : 0;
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
  const moyeu = lignesMoyeu(ref);
  // The <svg> element itself belongs to an HTML template; its pieces are SVG fragments.
  return html`<svg class="radial" viewBox=${`${x} ${y} ${w} ${h}`} role="group" aria-label="Carte radiale du référentiel" aria-describedby="rad-aide">
    <g class="roue" transform=${`rotate(${angle} ${c} ${c})`}>
      ${segs.map((s, i) => {
        const dx = Math.cos(s.am) * RAD.DIST[s.ring]!;
        const dy = Math.sin(s.am) * RAD.DIST[s.ring]!;
        const style = `--dx:${dx.toFixed(1)}px;--dy:${dy.toFixed(1)}px`;
        const tab = i === actif ? '0' : '-1';
        if (s.ring === 3) {
          return svg`<circle class="seg point" data-seg=${cleSeg(s, i)} tabindex=${tab} role="img" aria-label=${nomSegment(s)} style=${style}
            cx=${(c + s.r! * Math.cos(s.am)).toFixed(1)} cy=${(c + s.r! * Math.sin(s.am)).toFixed(1)} r="5.2" fill=${s.couleur}><title>${s.nom}</title></circle>`;
        }
        const [r0, r1] = rayons(s.ring);
        const op = s.ring === 0 ? 0.8 : s.ring === 1 ? 0.45 : 0.26;
        return svg`<g class=${`seg ring${s.ring}`} data-seg=${cleSeg(s, i)} tabindex=${tab} role="img" aria-label=${nomSegment(s)} style=${style}>
          <path d=${secteur(r0, r1, s.a0, s.a1)} fill=${s.couleur} fill-opacity=${op}></path>
          ${texteSeg(s, s.ring === 0 ? 10 : 9, s.ring === 0 ? 11 : 9.5)}
        </g>`;
      })}
      <g class="badges" aria-hidden="true"></g>
    </g>
    ${fleche(fleches.haut, -1)}${fleche(fleches.bas, 1)}
    <g class="moyeu" aria-hidden="true">
      <circle cx=${c} cy=${c} r=${RAD.HUB} fill="#ffffff"></circle>
      ${moyeu.map((l, i) => svg`<text x=${c} y=${(c + (i - (moyeu.length - 1) / 2) * 16).toFixed(1)} text-anchor="middle" dominant-baseline="middle" fill="#15181e" font-size="13">${l}</text>`)}
    </g>
  </svg>`;
}

/** The badges of an exploded portion, upright whatever the wheel's angle; the pinned one marked. */
function peindreBadges(badges: readonly Badge[], angle: number, epingle: string | null): SVGTemplateResult {
  return svg`${badges.map((b, k) => svg`<g class=${b.comp.id === epingle ? 'badge epingle' : 'badge'} data-badge=${k}
    transform=${`translate(${b.x.toFixed(1)} ${b.y.toFixed(1)}) rotate(${-angle})`}>
    <title>${b.comp.code} · ${b.comp.libelle}</title>
    <rect x=${(-b.w / 2).toFixed(1)} y=${(-b.h / 2).toFixed(1)} width=${b.w.toFixed(1)} height=${b.h.toFixed(1)} rx=${(b.h / 2).toFixed(1)} fill="#ffffff" stroke=${b.couleur} stroke-width="1.5"></rect>
    <rect x=${(-b.w / 2).toFixed(1)} y=${(-b.h / 2).toFixed(1)} width=${b.w.toFixed(1)} height=${b.h.toFixed(1)} rx=${(b.h / 2).toFixed(1)} fill=${b.couleur} fill-opacity="0.35"></rect>
    <text font-size=${(10.5 * b.s).toFixed(2)} text-anchor="middle" dominant-baseline="central" fill="#15181e">${b.comp.code}</text>
  </g>`)}`;
}

function radial(c: Contexte): TemplateResult {
  const r = c.ui.ref;
  const vue = vueDe(c);
  const segs = segmentsRadial(vue, r.filter);
  const largeur = document.getElementById('ref-volet')?.clientWidth ?? 1000;
  const zoomOk = zoomPermis(c.DEVICE.phone, largeur);
  const zoom = zoomOk ? c.ui.radZoom : 1;
  if (r.radFocus >= segs.length) r.radFocus = 0;
  const info = (s: Segment | null, fige = false) => {
    const l = radInfo(vue, r.filter, s, c.E.DATA);
    const boite = document.getElementById('radInfo');
    // A competency's ECs as coloured pills.
    const ecs = s?.ring === 3 && s.comp ? s.comp.ecs.flatMap((x) => vue.ecs.filter((e) => e.id === x.id)) : [];
    if (boite) render(html`${l.filter(Boolean).map((x, i) => (i === 0 ? html`<strong>${x}</strong>` : html`<span>${x}</span>`))}
      ${ecs.length ? html`<p class="puces-info">${ecs.map((e) => html`<span class="puce-info" style=${`--c:${e.couleur || '#9aa2ae'}`}>${e.nom}</span>`)}</p>` : nothing}
      ${fige ? html`<em>Figé · survole la roue pour relâcher</em>` : nothing}`, boite);
  };
  let fige = false;
  /** The exploded (or lit) segment, its badges, and the pinned badge's competency. */
  let actif = -1;
  let badges: Badge[] = [];
  let epingle: string | null = null;
  const carteDe = (e: Event) => (e.currentTarget as Element).querySelector<SVGSVGElement>('svg.radial')!;
  const peindreEpingle = (svgEl: SVGSVGElement) => {
    const b = badges.find((x) => x.comp.id === epingle);
    const lies = new Set(b?.segments ?? []);
    for (const el of svgEl.querySelectorAll('[data-seg]')) el.classList.toggle('epingle', lies.has(indiceSeg(el)));
    render(peindreBadges(badges, r.angle, epingle), svgEl.querySelector<SVGGElement>('.badges')!);
  };
  // Hover effects only change classes; the style sheet animates the moves.
  const eclater = (svgEl: SVGSVGElement, i: number) => {
    actif = i;
    const { sortis, eclaires } = eclatement(segs, i);
    for (const el of svgEl.querySelectorAll('[data-seg]')) {
      const j = indiceSeg(el);
      el.classList.toggle('eclate', sortis.has(j));
      el.classList.toggle('eclaire', eclaires.has(j));
      el.classList.toggle('estompe', i >= 0 && !sortis.has(j) && !eclaires.has(j));
    }
    badges = badgesPortion(segs, i, r.angle, zoom);
    // The badges stand for the portion's dots, which step aside under them.
    for (const el of svgEl.querySelectorAll('.point')) el.classList.toggle('sous-badges', badges.length > 0 && sortis.has(indiceSeg(el)));
    epingle = null;
    peindreEpingle(svgEl);
  };
  // The wheel turns while the pointer rests on an arrow; only its transform and the labels' change.
  let rotation = 0;
  const arreter = (svgEl?: SVGSVGElement) => {
    cancelAnimationFrame(rotation);
    rotation = 0;
    for (const g of svgEl?.querySelectorAll('.fleche.survolee') ?? []) g.classList.remove('survolee');
  };
  const lancer = (svgEl: SVGSVGElement, sens: 1 | -1) => {
    arreter(svgEl);
    svgEl.querySelector(`.fleche[data-sens="${sens}"]`)?.classList.add('survolee');
    if (mouvementReduit()) return;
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
  const relacher = (svgEl: SVGSVGElement) => {
    fige = false;
    eclater(svgEl, -1);
    info(null);
  };
  const survol = (e: Event) => {
    const cible = e.target as Element;
    const svgEl = carteDe(e);
    const f = cible.closest?.('.fleche');
    if (f) {
      // Hovering an arrow releases a frozen map and turns the wheel.
      if (fige || actif >= 0) relacher(svgEl);
      if (!rotation) lancer(svgEl, Number(f.getAttribute('data-sens')) as 1 | -1);
      return;
    }
    arreter(svgEl);
    // Badges and the gaps between segments keep the portion exploded; moving away ends it (see `deplacer`).
    const seg = cible.closest?.('[data-seg]');
    if (fige || !seg) return;
    const i = indiceSeg(seg);
    if (i !== actif) {
      eclater(svgEl, i);
      info(segs[i] ?? null);
    }
  };
  const deplacer = (e: MouseEvent) => {
    if (fige || actif < 0) return;
    const svgEl = carteDe(e);
    const m = svgEl.getScreenCTM();
    if (!m) return;
    const p = new DOMPoint(e.clientX, e.clientY).matrixTransform(m.inverse());
    const d = Math.hypot(p.x - RAD.c, p.y - RAD.c);
    if (d > rayonSortie(badges) || d < RAD.HUB + 4) relacher(svgEl);
  };
  const focus = (e: FocusEvent) => {
    const seg = (e.target as Element).closest?.('[data-seg]');
    if (!seg) return;
    r.radFocus = indiceSeg(seg);
    if (fige) return;
    eclater(carteDe(e), r.radFocus);
    info(segs[r.radFocus] ?? null);
  };
  const clic = (e: Event) => {
    const svgEl = carteDe(e);
    const badge = (e.target as Element).closest?.('[data-badge]');
    if (badge) {
      // A badge pins its competency: its ECs and year parts light up; the pinned badge unpins.
      const b = badges[Number(badge.getAttribute('data-badge'))];
      epingle = b && b.comp.id !== epingle ? b.comp.id : null;
      peindreEpingle(svgEl);
      return;
    }
    const seg = (e.target as Element).closest?.('[data-seg]');
    fige = !!seg && !fige;
    if (seg) {
      const i = indiceSeg(seg);
      if (i !== actif) eclater(svgEl, i);
      info(segs[i] ?? null, fige);
    }
  };
  const touche = (e: KeyboardEvent) => {
    const svgEl = carteDe(e);
    if (TOUCHES_CARTE.includes(e.key)) {
      // The arrow keys move within the map: the segment reached takes the map's one tab stop.
      e.preventDefault();
      const j = segmentVoisin(segs, r.radFocus, e.key as ToucheCarte);
      const el = svgEl.querySelector<SVGElement>(`[data-seg$="-${j}"]`);
      if (!el) return;
      svgEl.querySelector('[data-seg][tabindex="0"]')?.setAttribute('tabindex', '-1');
      el.setAttribute('tabindex', '0');
      el.focus();
    } else if (e.key === 'Escape') {
      if (fige || actif >= 0) e.stopPropagation();
      relacher(svgEl);
    } else if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      clic(e);
    }
  };
  // A touch pressing an arrow turns the wheel until it lifts.
  const toucher = (e: PointerEvent) => {
    const f = (e.target as Element).closest?.('.fleche');
    if (e.pointerType !== 'touch' || !f) return;
    e.preventDefault();
    const svgEl = carteDe(e);
    relacher(svgEl);
    lancer(svgEl, Number(f.getAttribute('data-sens')) as 1 | -1);
  };
  const lever = (e: PointerEvent) => {
    if (e.pointerType === 'touch') arreter(carteDe(e));
  };
  const molette = (e: WheelEvent) => {
    if (!zoomOk) return;
    e.preventDefault();
    c.ui.radZoom = zoomMolette(c.ui.radZoom, e.deltaY, e.deltaMode);
    c.peindre();
  };
  // The info box is filled by its own rendering (hover and focus update it without a repaint); the
  // arrows' heads run once the map is on the page.
  queueMicrotask(() => {
    info(null);
    const svgEl = document.querySelector<SVGSVGElement>('#refMeta svg.radial');
    if (svgEl) animerTetes(svgEl);
  });
  return html`<div class="radial-cadre">
    <div class="radial-carte" @mouseover=${survol} @mousemove=${deplacer} @focusin=${focus} @click=${clic} @keydown=${touche} @wheel=${molette}
      @pointerdown=${toucher} @pointerup=${lever} @pointercancel=${lever}
      @mouseleave=${(e: Event) => {
        const svgEl = carteDe(e);
        arreter(svgEl);
        if (!fige) relacher(svgEl);
      }}>
      ${paintRadial(vue, c.E.REF, r.filter, zoom, r.angle, r.radFocus)}
    </div>
    <aside class="rad-info" id="radInfo" aria-live="polite"></aside>
    <p class="aide rad-aide" id="rad-aide">Au clavier : Tab entre dans la carte, les flèches gauche et droite parcourent un anneau, haut et bas changent d'anneau, Entrée fige, Échap relâche.</p>
    ${zoomOk ? html`<div class="champ zoom-rad"><label for="rad-zoom">Zoom</label>
      <input type="range" id="rad-zoom" min="1" max=${RAD.ZMAX} step="0.05" .value=${String(zoom)} @input=${(e: Event) => {
        c.ui.radZoom = Number((e.target as HTMLInputElement).value);
        c.peindre();
      }} /></div>` : nothing}
  </div>`;
}

// ——— The mind-map ———

/** The wheel's items: the elements of the locked column's kind; for the diploma column, every diploma. */
function itemsRoue(c: Contexte, m: ModeleChaine): NoeudChaine[] {
  if (m.pivot.kind !== 'dip') return m.roue;
  return c.E.DATA.diplomes.map((d) => {
    const t = `${texte(d.nom) || 'Diplôme'}${texte(d.mention).trim() ? ` · mention ${texte(d.mention).trim()}` : ''}`;
    return { ...m.pivot, id: d.id === c.E.DATA.activeDiplome ? 'dip' : d.id, titre: t, complet: t, lignes: [t] };
  });
}

/** A node's content: its code line, its text lines, its subtitle. */
function contenuNoeud(n: NoeudChaine, lignes: readonly string[] = n.lignes): TemplateResult {
  // An EC's code of a hovered semester goes in a second span, written outside lit's rendering.
  if (n.codesSem) return html`<span class="code"><span class="code-base">${n.code}</span><span class="code-sem" hidden></span></span> <span class="texte-noeud">${lignes.join('\n')}</span>`;
  return html`${n.code ? html`<span class="code">${n.code}</span> ` : nothing}<span class="texte-noeud">${lignes.join('\n')}</span>${n.sous ? html` <small>${n.sous}</small>` : nothing}`;
}

/**
 * The locked column's wheel (`pivotWheel`): at rest the pivot with its full label; browsing, the
 * items on a drum, one line each.
 */
function contenuRoue(items: readonly NoeudChaine[], e: EtatRoue, h: number): TemplateResult {
  const visibles = roueVisibles(items, e);
  const repos = visibles.length === 1 && visibles[0]!.indice === e.pivot && !e.filtre;
  // Only the browsed item is an option; its fading neighbours are a drawing (inert), and a click
  // anywhere on the wheel chooses the browsed item.
  return html`<ul class="items-roue" role="none">
    ${visibles.map((v) => {
      const n = items[v.indice]!;
      const pivot = v.indice === e.pivot;
      return html`<li role=${v.d === 0 ? 'option' : 'none'} id=${v.d === 0 ? `roue-item-${v.indice}` : nothing} aria-selected=${v.d === 0 ? 'true' : nothing}
        ?inert=${v.d !== 0} class=${`item-roue${pivot ? ' noeud pivot' : ''}${v.d === 0 ? ' courant' : ''}${repos ? '' : ' ligne'}`}
        style=${`--c:${n.couleur};top:${(h / 2 - 12 + v.y).toFixed(1)}px;transform:translateY(-50%) scale(${v.echelle.toFixed(3)});opacity:${v.opacite.toFixed(2)};z-index:${10 - Math.abs(v.d)}`}>
        ${repos ? contenuNoeud(n, lignesPivot(n)) : html`${n.code ? html`<span class="code">${n.code}</span> ` : nothing}<span class="texte-noeud">${n.complet}</span>`}</li>`;
    })}
  </ul>`;
}

/** The lock of a column header, closed on the locked column. */
function cadenas(ferme: boolean): TemplateResult {
  return html`<svg class="cadenas" viewBox="0 0 12 14" width="12" height="14" aria-hidden="true">
    <path d=${ferme ? 'M3 6V4a3 3 0 0 1 6 0v2' : 'M3 6V4a3 3 0 0 1 6 0'} fill="none" stroke="currentColor" stroke-width="1.6"></path>
    <rect x="1" y="6" width="10" height="7.5" rx="1.5" fill="currentColor"></rect></svg>`;
}

export function paintChain(c: Contexte): TemplateResult {
  const r = c.ui.ref;
  const m = chainModel(vueDe(c), c.E.REF, r.filter, r.piv, c.E.DATA);
  if (!m) return html`<p>Aucune compétence ne correspond au filtre.</p>`;
  const d = chainBind(m);
  const items = itemsRoue(c, m);
  let roue = roueAuRepos(items, m.pivot);
  const noeuds = new Map(m.colonnes.flatMap((col) => col.noeuds.map((n) => [cleNoeud(n), n] as const)));
  const place = d.places.get(cleNoeud(m.pivot))!;
  const choisir = (n: NoeudChaine) => {
    if (n.kind === 'dip' && n.id !== 'dip') {
      r.piv = { kind: 'dip', id: 'dip' };
      activerDiplome(c, n.id);
      return;
    }
    r.piv = { kind: n.kind, id: n.id };
    c.peindre();
  };
  // The wheel's content has its own rendering, so that browsing repaints the wheel alone.
  const peindreRoue = (el: HTMLElement) => {
    render(contenuRoue(items, roue, place.h), el);
    if (itemsFiltres(items, roue.filtre).includes(roue.curseur)) el.setAttribute('aria-activedescendant', `roue-item-${roue.curseur}`);
    else el.removeAttribute('aria-activedescendant');
    const aide = el.parentElement?.querySelector('.aide-roue');
    if (aide) aide.textContent = roueAide(items, roue);
  };
  queueMicrotask(() => {
    const el = document.querySelector<HTMLElement>('#refMeta .roue-pivot');
    if (el) peindreRoue(el);
  });
  const roueDe = (e: Event) => e.currentTarget as HTMLElement;
  const surRoue = {
    molette: (e: WheelEvent) => {
      e.preventDefault();
      roue = roueMolette(items, roue, e.deltaY * (e.deltaMode === 1 ? 16 : e.deltaMode === 2 ? 100 : 1), performance.now());
      peindreRoue(roueDe(e));
    },
    touche: (e: KeyboardEvent) => {
      if (e.ctrlKey || e.altKey || e.metaKey) return;
      const rep = roueTouche(items, roue, e.key);
      if (!rep.geree) return;
      e.preventDefault();
      e.stopPropagation();
      if (rep.choix) return choisir(rep.choix);
      roue = rep.etat;
      peindreRoue(roueDe(e));
    },
    clic: (e: Event) => {
      if (itemsFiltres(items, roue.filtre).includes(roue.curseur)) choisir(items[roue.curseur]!);
    },
    quitter: (e: Event) => {
      if (roue.curseur === roue.pivot && !roue.filtre) return;
      roue = roueAuRepos(items, m.pivot);
      peindreRoue(roueDe(e));
    },
  };
  // Hovering a node lights its chain and dims the rest; a semester shows each EC's code then.
  const allumer = (e: Event) => {
    const el = (e.target as Element).closest<HTMLElement>('[data-cle]');
    const cadre = e.currentTarget as HTMLElement;
    const cle = el?.dataset.cle ?? null;
    const chaine = cle ? chaineAllumee(d.liens, cle) : null;
    for (const x of cadre.querySelectorAll<HTMLElement>('[data-cle]')) {
      x.classList.toggle('allume', !!chaine?.noeuds.has(x.dataset.cle!));
      x.classList.toggle('estompe', !!chaine && !chaine.noeuds.has(x.dataset.cle!));
    }
    cadre.querySelectorAll('.liens-chaine path').forEach((p, k) => {
      p.classList.toggle('allume', !!chaine?.liens.has(k));
      p.classList.toggle('estompe', !!chaine && !chaine.liens.has(k));
    });
    const sem = cle?.startsWith('sem:') ? cle.slice(4) : null;
    for (const x of cadre.querySelectorAll<HTMLElement>('[data-cle^="ec:"]')) {
      const n = noeuds.get(x.dataset.cle!);
      const base = x.querySelector<HTMLElement>('.code-base');
      const code = x.querySelector<HTMLElement>('.code-sem');
      if (!n || !base || !code) continue;
      code.textContent = sem ? n.codesSem?.[sem] || '—' : '';
      code.hidden = !sem;
      base.hidden = !!sem;
    }
  };
  const titre = COLONNES_CHAINE.find((k) => k.kind === m.pivot.kind)!.titre;
  return html`<div class="chaine-defile">
    <div class="chaine" style=${`width:${d.largeur}px;height:${d.hauteur}px`} @mouseover=${allumer} @focusin=${allumer}
      @mouseleave=${allumer}>
      ${m.colonnes.map((col, i) => {
        const verrou = col.kind === m.pivot.kind;
        const x = d.colonnes[i]!;
        return html`<section class=${verrou ? 'colonne verrouillee' : 'colonne'} aria-labelledby=${`chaine-${col.kind}`}
          style=${`left:${x.x}px;width:${x.w}px;height:${d.hauteur}px`}>
          <h3><button type="button" id=${`chaine-${col.kind}`} title=${verrou ? 'Colonne verrouillée' : 'Verrouiller cette colonne'}
            aria-pressed=${verrou ? 'true' : 'false'} @click=${() => {
              const premier = col.noeuds[0];
              if (premier) {
                r.piv = { kind: premier.kind, id: premier.id };
                c.peindre();
              }
            }}>${cadenas(verrou)} ${col.titre} <span class="compte">${verrou ? items.length : col.noeuds.length}</span></button></h3>
          ${verrou
            ? html`<div class="roue-pivot" data-cle=${cleNoeud(m.pivot)} tabindex="0" role="listbox" aria-label=${`Colonne verrouillée : ${titre}`}
                style=${`top:${place.y}px;height:${place.h}px;--c:${m.pivot.couleur}`}
                @wheel=${surRoue.molette} @keydown=${surRoue.touche} @click=${surRoue.clic} @mouseleave=${surRoue.quitter} @focusout=${surRoue.quitter}></div>
              <p class="aide-roue" aria-live="polite" style=${`top:${place.y + place.h - 22}px`}></p>`
            : html`<ul>${col.noeuds.map((n) => {
                const p = d.places.get(cleNoeud(n))!;
                return html`<li style=${`top:${p.y}px;height:${p.h}px`}><button type="button" class=${n.gras ? 'noeud gras' : 'noeud'} data-cle=${cleNoeud(n)}
                  style=${`--c:${n.couleur}`} @click=${() => choisir(n)}>${contenuNoeud(n)}</button></li>`;
              })}</ul>`}
        </section>`;
      })}
      <svg class="liens-chaine" width=${d.largeur} height=${d.hauteur} aria-hidden="true">
        ${d.liens.map((l) => svg`<path d=${l.d} stroke=${l.couleur} data-de=${l.de} data-a=${l.a}></path>`)}
      </svg>
    </div>
  </div>`;
}

// ——— The tables ———

function tableEc(c: Contexte): TemplateResult {
  const r = c.ui.ref;
  const bandes = tableEcSemestres(vueDe(c), r.filter);
  const codeAnnee = (n: number) => anneeCode(n, c.E.DATA);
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
    const b = (e.target as Element).closest<HTMLElement>('button[data-comp], [data-ec]');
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
  // The pills are light inline elements acting as buttons (there are hundreds): Enter and Space press them.
  const touche = (e: KeyboardEvent) => {
    if ((e.key === 'Enter' || e.key === ' ') && (e.target as Element).matches('[role=button][data-ec]')) {
      e.preventDefault();
      clic(e);
    }
  };
  return html`<table class="table-exp" id="table-comp-sem" @click=${clic} @keydown=${touche}>
    <caption>Tableau compétences × semestres</caption>
    <thead><tr><th scope="col">Compétence</th>${SEMS.map((s) => html`<th scope="col">${s}</th>`)}<th scope="col">EC</th></tr></thead>
    ${bandes.map((b) => html`<tbody>
      <tr class="bande-bloc"><th scope="rowgroup" colspan="8">${b.titre} <span class="discret">${b.sous}</span></th></tr>
      ${b.lignes.map((l) => html`<tr>
        <th scope="row"><button type="button" class="lien-code" data-comp=${l.comp.code}><span class="code">${l.comp.code}</span> ${l.comp.libelle}</button></th>
        ${l.sems.map((s) => html`<td>${s.codes.length
          ? s.codes.map((x) => html`<span role="button" tabindex="0" class="puce-ec" data-ec=${x} style=${`--c:${parCode.get(x)?.couleur ?? '#9aa2ae'}`}>${x.replace(/^EC\s*/, '')}</span>`)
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
