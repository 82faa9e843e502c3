// @vitest-environment jsdom
// The exports from "Mes évaluations" in a document: the menu's entries, the planned-dates reminder
// (statuses recomputed while typing, closed without a trace, or storing the dates before the export),
// the unfinished-evaluation warning, and what reaches the bridge's saver.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as XLSX from 'xlsx';
import JSZip from 'jszip';
import { save } from '../../espace/modele/espace';
import { afficherOnglet, demarrerCadre } from '../../espace/vues/cadre';
import { atelierExport } from './export-fixtures';
import { lire } from './outils';

let sauver: ReturnType<typeof vi.fn>;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2025, 9, 14, 10));
  sauver = vi.fn(async () => {});
  Object.assign(window, { XLSX, JSZip, zelmoPont: { stockage: null, telechargements: { save: sauver } } });
});
/** A click elsewhere closes what a test left open (a list's document listener outlives its test). */
function quitter() {
  document.body.click();
  document.body.replaceChildren();
}

afterEach(() => {
  vi.useRealTimers();
  quitter();
  Object.assign(window, { zelmoPont: undefined, XLSX: undefined, JSZip: undefined });
});

function liste(modules?: Record<string, boolean>) {
  const r = atelierExport({ modules });
  const c = demarrerCadre(r.E);
  afficherOnglet(c, 'saved');
  return { ...r, c };
}

const $ = (sel: string) => document.querySelector<HTMLElement>(sel)!;
const rapport = () => vi.waitFor(() => {
  const t = document.getElementById('rapport')!.textContent;
  if (!t) throw new Error('pas encore de rapport');
  return t;
});
const taper = (id: string, v: string) => {
  const i = $(id) as HTMLInputElement;
  i.value = v;
  i.dispatchEvent(new Event('input', { bubbles: true }));
};
const statuts = () => [$('#export-distrib-statut').textContent, $('#export-rendu-statut').textContent];

describe('the export menu', () => {
  it('two headings and eight entries with the module Élèves; the grid to fill by hand without', () => {
    liste();
    $('#menu-fP').click();
    const menu = $('.menu-liste');
    expect([...menu.querySelectorAll('.titre-export')].map((t) => t.textContent)).toEqual(["L'évaluation · grille vierge", 'Les restitutions · résultats par élève']);
    // Each kind is a group named by its heading.
    expect([...menu.querySelectorAll('[role=group].groupe-export')].map((g) => `${document.getElementById(g.getAttribute('aria-labelledby')!)!.textContent}:${g.querySelectorAll('button').length}`))
      .toEqual(["L'évaluation · grille vierge:4", 'Les restitutions · résultats par élève:4']);
    const entrees = [...menu.querySelectorAll<HTMLElement>('.entree-export')];
    expect(entrees.map((b) => `${b.dataset.xmode}:${b.dataset.xk}:${b.dataset.xi}:${b.textContent!.replace(/\s+/g, ' ').trim()}`)).toEqual([
      'eval:docx:0:Word .docx', 'eval:xlsx:0:Excel .xlsx', 'eval:odt:0:OpenDocument texte .odt', 'eval:ods:0:OpenDocument tableur .ods',
      'rest:docx:0:Word .docx', 'rest:xlsx:0:Excel .xlsx', 'rest:odt:0:OpenDocument texte .odt', 'rest:ods:0:OpenDocument tableur .ods',
    ]);
    quitter();
    liste({ eleves: false });
    $('#menu-fN').click();
    expect([...document.querySelectorAll('.titre-export')].map((t) => t.textContent)).toEqual(['Grille à remplir à la main']);
    expect([...document.querySelectorAll<HTMLElement>('.entree-export')].map((b) => `${b.dataset.xmode}:${b.dataset.xi}`)).toEqual(['eval:1', 'eval:1', 'eval:1', 'eval:1']);
  });
});

describe('the planned-dates reminder', () => {
  it('statuses follow the typing; Escape closes it, the focus goes back to the menu button and nothing is stored', () => {
    const { m } = liste();
    const ecritures = m.ecritures.length;
    $('#menu-fP').click();
    $('#export-fP-eval-xlsx').click();
    expect($('.echange-boite h2').textContent).toBe("Dates prévues — rappel avant l'export de « Évaluation de projet »");
    expect(document.activeElement?.id).toBe('export-distrib');
    expect(statuts()).toEqual(['⚠ passée (06/10/2025)', '⚠ non renseignée']);
    expect($('.carte-export p.discret').textContent).toMatch(/^Vous pouvez corriger les dates ici/);
    taper('#export-distrib', '2025-10-20');
    taper('#export-rendu', '2025-10-18');
    expect(statuts()).toEqual(['✓ le 20/10/2025', '⚠ avant la distribution']);
    expect($('#export-rendu').getAttribute('min')).toBe('2025-10-20');
    taper('#export-rendu', '2025-10-14');
    taper('#export-distrib', '2025-10-14');
    expect(statuts()).toEqual(["✓ aujourd'hui", "✓ aujourd'hui"]);
    expect($('.carte-export p.discret').textContent).toBe('Ces dates figureront sur le document exporté.');
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    expect(document.querySelector('.echange-fond')).toBeNull();
    expect(document.activeElement?.id).toBe('menu-fP');
    expect(m.ecritures.length).toBe(ecritures);
    expect(sauver).not.toHaveBeenCalled();
  });

  it('"Exporter" stores the dates and the export mark, then hands the workbook to the bridge', async () => {
    const { m } = liste();
    $('#menu-fP').click();
    $('#export-fP-eval-ods').click();
    taper('#export-distrib', '');
    taper('#export-rendu', '2025-11-30');
    $('#export-dates-ok').click();
    expect(document.querySelector('.echange-fond')).toBeNull();
    const f = lire(m, 'dnmade.fiches')[0];
    expect([f.distribPrev, f.renduPrev, f.suivi?.exporte]).toEqual([undefined, '2025-11-30', undefined]);
    await vi.waitFor(() => expect(sauver).toHaveBeenCalledTimes(1));
    const demande = sauver.mock.calls[0]![0];
    expect([demande.filename, demande.eleves]).toEqual(['S3 - DNO2 - Évaluation de projet.ods', false]);
    const wb = XLSX.read(demande.data, { type: 'array' });
    expect(wb.SheetNames).toEqual(['Évaluation', 'Compétences']);
    const paires = XLSX.utils.sheet_to_json<string[]>(wb.Sheets['Évaluation']!, { header: 1, defval: '' });
    expect(paires.find((l) => l[0] === 'Date butoir de rendu')![1]).toBe('30/11/2025');
    expect(paires.find((l) => l[0] === 'Distribution aux élèves')![1]).toBe('…… / …… / …………');
    expect(await rapport()).toBe('Fichier enregistré : S3 - DNO2 - Évaluation de projet.ods');
    expect(lire(m, 'dnmade.fiches')[0].suivi.exporte).toBe('2025-10-14');
  });

  it('without the module Élèves, the row\'s status moves only once the grid is on disk: not on a dismissed dialog, nor a failed write', async () => {
    const { m } = liste({ eleves: false });
    const statut = () => $('#fiche-fN .frise-statut b').textContent;
    const exporter = async () => {
      sauver.mockClear();
      $('#menu-fN').click();
      $('#export-fN-eval-xlsx').click();
      $('#export-dates-ok').click();
      await vi.waitFor(() => expect(sauver).toHaveBeenCalledTimes(1));
      await new Promise((r) => setTimeout(r, 20));
    };
    expect(statut()).toBe('Préparée');
    sauver.mockRejectedValueOnce(Object.assign(new Error('enregistrement annulé'), { code: 'declined' }));
    await exporter();
    sauver.mockRejectedValueOnce('écriture impossible : disque plein');
    await exporter();
    expect(await rapport()).toBe("Échec de l'enregistrement : écriture impossible : disque plein");
    expect(lire(m, 'dnmade.fiches')[1].suivi?.exporte).toBeUndefined();
    expect(statut()).toBe('Préparée');
    await exporter();
    expect(lire(m, 'dnmade.fiches')[1].suivi.exporte).toBe('2025-10-14');
    await vi.waitFor(() => expect(statut()).toBe('Évaluation en cours'));
  });

  it('a click on the backdrop closes it', () => {
    liste();
    $('#menu-fP').click();
    $('#export-fP-eval-xlsx').click();
    $('.echange-fond').click();
    expect(document.querySelector('.echange-fond')).toBeNull();
  });
});

describe('restitutions', () => {
  it('the unfinished-evaluation warning: "Exporter quand même" has the focus and exports the students\' workbook', async () => {
    liste();
    $('#menu-fP').click();
    $('#export-fP-rest-xlsx').click();
    expect($('.echange-boite h2').textContent).toBe('Évaluation pas terminée');
    expect($('.echange-boite p').textContent).toBe("1 élève n'est pas entièrement évalué : Bruno Petit.");
    expect(document.activeElement?.id).toBe('export-quand-meme');
    $('#export-quand-meme').click();
    await vi.waitFor(() => expect(sauver).toHaveBeenCalledTimes(1));
    const demande = sauver.mock.calls[0]![0];
    expect([demande.filename, demande.eleves]).toEqual(['S3 - DNO2 - Évaluation de projet - restitutions.xlsx', true]);
    expect(XLSX.read(demande.data, { type: 'array' }).SheetNames).toEqual(['Évaluation', 'Grille classe', 'Compétences']);
  });

  it.each([
    ['its promotion renamed since (promoId still names it)', { classes: ['DNO-ANCIEN'], classe: 'DNO-ANCIEN' }, 3],
    ['no promotion name left, promoId only', { classes: [], classe: '' }, 3],
  ])('finds the students of a sheet through its own promotion: %s', async (_cas, champs, n) => {
    const { E, c } = liste();
    Object.assign(E.fiches[0]!, champs);
    c.peindre();
    $('#menu-fP').click();
    $('#export-fP-rest-xlsx').click();
    expect($('.echange-boite h2').textContent).toBe('Évaluation pas terminée');
    $('#export-quand-meme').click();
    await vi.waitFor(() => expect(sauver).toHaveBeenCalledTimes(1));
    const classeur = XLSX.read(sauver.mock.calls[0]![0].data, { type: 'array' });
    const grille = XLSX.utils.sheet_to_json<unknown[]>(classeur.Sheets['Grille classe']!, { header: 1 });
    expect(grille.filter((l) => ['Ana Lopez', 'Bruno Petit', 'Chloé Martin'].includes(String(l[0])))).toHaveLength(n);
  });

  it.each([
    ['"Enregistrer" saves them first', '#brouillon-enregistrer', 'Satisfaisant'],
    ['"Ne pas enregistrer" exports the saved copy', '#brouillon-abandonner', undefined],
  ])('changes in the draft of the exported sheet: %s', async (_cas, bouton, niveauStocke) => {
    const { E, c, m } = liste();
    E.F = structuredClone(E.fiches[0]!);
    const r = E.F.res as Record<string, { n: Record<string, number> }>;
    r.s3 = { ...r.s3, n: { ...r.s3?.n, 'op:g1': 2 } };
    save(E);
    c.peindre();
    $('#menu-fP').click();
    $('#export-fP-rest-xlsx').click();
    expect($('.echange-boite h2').textContent).toBe('Modifications non enregistrées');
    $(bouton).click();
    const stockee = lire(m, 'dnmade.fiches').find((f: { id: string }) => f.id === 'fP');
    expect(stockee.res.s3?.n?.['op:g1'] === 2 ? 'Satisfaisant' : undefined).toBe(niveauStocke);
    document.querySelector<HTMLElement>('#export-quand-meme')?.click();
    await vi.waitFor(() => expect(sauver).toHaveBeenCalledTimes(1));
  });

  it('warns before restitutions that would hold no student although the sheet has results', async () => {
    const { E, c } = liste();
    E.promos.splice(E.promos.findIndex((p) => p.id === 'pO2'), 1);
    c.peindre();
    $('#menu-fP').click();
    $('#export-fP-rest-docx').click();
    expect($('.echange-boite h2').textContent).toBe('Aucun élève à restituer');
    expect($('.echange-boite p').textContent).toMatch(/^Cette évaluation porte \d+ évaluations individuelles, mais aucun de ses élèves n'est retrouvé/);
    expect(document.activeElement?.id).toBe('export-quand-meme');
    $('.echange-boite .btn.ghost').click();
    expect([document.querySelector('.echange-fond'), sauver.mock.calls.length]).toEqual([null, 0]);
  });

  it('no warning when every student is finished; a cancelled save dialog is silent', async () => {
    const { E, c } = liste();
    sauver.mockRejectedValue(Object.assign(new Error('enregistrement annulé'), { code: 'declined' }));
    E.fiches[1]!.res = {};
    E.fiches[1]!.eleveIds = ['s3'];
    (E.fiches[1]!.res as Record<string, unknown>).s3 = { n: {}, disp: '2025-10-01' };
    c.peindre();
    $('#menu-fN').click();
    $('#export-fN-rest-ods').click();
    expect(document.querySelector('.echange-fond')).toBeNull();
    await vi.waitFor(() => expect(sauver).toHaveBeenCalledTimes(1));
    await new Promise((r) => setTimeout(r, 100));
    expect(document.getElementById('rapport')!.textContent).toBe('');
  });

  it('the text documents reach the saver; a page without document saver is reported', async () => {
    liste();
    for (const [xk, partie] of [['docx', 'word/document.xml'], ['odt', 'content.xml']] as const) {
      sauver.mockClear();
      $('#menu-fP').click();
      $(`#export-fP-rest-${xk}`).click();
      $('#export-quand-meme').click();
      await vi.waitFor(() => expect(sauver).toHaveBeenCalledTimes(1));
      const demande = sauver.mock.calls[0]![0] as { filename: string; data: Uint8Array; eleves: boolean };
      expect([demande.filename, demande.eleves]).toEqual([`S3 - DNO2 - Évaluation de projet - restitutions.${xk}`, true]);
      expect((await JSZip.loadAsync(demande.data)).file(partie)).not.toBeNull();
    }
    Object.assign(window, { zelmoPont: undefined });
    document.getElementById('rapport')!.textContent = '';
    $('#menu-fP').click();
    $('#export-fP-rest-xlsx').click();
    $('#export-quand-meme').click();
    expect(await rapport()).toBe('Téléchargement indisponible ici.');
  });
});
