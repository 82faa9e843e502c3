// @vitest-environment jsdom
// The bridge: document bytes, the raw-body save call, "declined", announcements, script loading.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installerPont, MESSAGE_SCRIPT_NON_CHARGE } from '../../demarrage/pont';
import { enregistrerDocument, versOctets } from '../../coffre/enregistrer-document';
import { creerExtensions } from '../../socle/extensions-espace';
import { MagasinEntrees } from '../../socle/magasin';
import { EMPLACEMENTS } from '../../socle/pont-types';

interface Envoi {
  url: string;
  entetes: Record<string, string>;
  corps: Uint8Array;
}

let envois: Envoi[];
let reponse: { statut: number; valeur: unknown };

beforeEach(() => {
  envois = [];
  reponse = { statut: 200, valeur: true };
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    // A Blob body would crash the web view: the channel must only ever send bytes.
    if (!ArrayBuffer.isView(init.body) || init.body instanceof Blob) throw new Error('corps non binaire');
    envois.push({ url, entetes: init.headers as Record<string, string>, corps: init.body as Uint8Array });
    return new Response(JSON.stringify(reponse.valeur), { status: reponse.statut });
  });
});
afterEach(() => vi.unstubAllGlobals());

describe('versOctets', () => {
  const octets = [0x50, 0x4b, 0x03, 0x04, 0xff];
  it.each([
    ['text as UTF-8', 'Élève ✓', [0xc3, 0x89, 0x6c, 0xc3, 0xa8, 0x76, 0x65, 0x20, 0xe2, 0x9c, 0x93]],
    ['empty text', '', []],
    ['a byte array unchanged', new Uint8Array(octets), octets],
    ['a buffer', new Uint8Array(octets).buffer, octets],
    ['a view on part of a buffer', new Uint8Array([9, ...octets, 9]).subarray(1, 6), octets],
    ['another typed view', new DataView(new Uint8Array(octets).buffer), octets],
    ['a blob', new Blob([new Uint8Array(octets)]), octets],
  ])('%s', async (_nom, data, attendu) => {
    expect([...(await versOctets(data))]).toEqual(attendu);
  });

  it('keeps a byte array as the same object (no copy)', async () => {
    const a = new Uint8Array(4);
    expect(await versOctets(a)).toBe(a);
  });
});

describe('enregistrerDocument', () => {
  it('sends the bytes as the raw body with the name percent-encoded, then announces', async () => {
    const annonce = vi.fn();
    await enregistrerDocument({ filename: "Évaluation: S3/DNO2 (v2)*.docx", data: 'abc', eleves: true }, annonce);
    expect(envois).toHaveLength(1);
    const e = envois[0]!;
    expect(e.url).toBe('/_canal/enregistrer_fichier');
    expect(e.entetes['content-type']).toBe('application/octet-stream');
    expect(e.entetes['x-nom-fichier']).toBe("%C3%89valuation%3A%20S3%2FDNO2%20(v2)*.docx");
    expect(e.entetes['x-nom-fichier']).toMatch(/^[\x20-\x7e]*$/);
    expect([...e.corps]).toEqual([97, 98, 99]);
    expect(annonce).toHaveBeenCalledWith("Évaluation: S3/DNO2 (v2)*.docx", true);
  });

  it.each([
    [true, true],
    ['true', false],
    [1, false],
    [undefined, false],
  ])('announces student data only for eleves === true (%s)', async (eleves, attendu) => {
    const annonce = vi.fn();
    await enregistrerDocument({ filename: 'f.xlsx', data: new Uint8Array([1]), eleves }, annonce);
    expect(annonce).toHaveBeenCalledWith('f.xlsx', attendu);
  });

  it('rejects with the code "declined" when the dialog is dismissed, without announcing', async () => {
    reponse = { statut: 200, valeur: false };
    const annonce = vi.fn();
    const echec = enregistrerDocument({ filename: 'f.odt', data: 'x' }, annonce);
    await expect(echec).rejects.toMatchObject({ code: 'declined', message: 'enregistrement annulé' });
    expect(annonce).not.toHaveBeenCalled();
  });

  it('passes a failure of the command on unchanged', async () => {
    reponse = { statut: 400, valeur: 'écriture impossible : No space left on device' };
    const annonce = vi.fn();
    await expect(enregistrerDocument({ filename: 'f.odt', data: 'x' }, annonce)).rejects.toBe(
      'écriture impossible : No space left on device',
    );
    expect(annonce).not.toHaveBeenCalled();
  });

  it('encodes lone surrogates instead of throwing', async () => {
    await enregistrerDocument({ filename: 'a\uD800b', data: '' }, () => {});
    expect(envois[0]!.entetes['x-nom-fichier']).toBe('a%EF%BF%BDb');
  });
});

describe('installerPont', () => {
  // The libraries are evaluated on the way (a dynamic import): the script comes once they are there.
  const scriptAjoute = () => vi.waitFor(() => expect(document.body.lastElementChild?.tagName).toBe('SCRIPT'));
  beforeEach(() => document.body.replaceChildren());

  it('sets the globals and the bridge, then appends the workspace script last in the body', async () => {
    const magasin = new MagasinEntrees({ 'dnmade.data': '{}' });
    const fini = installerPont(magasin);
    await scriptAjoute();
    expect(typeof (window.XLSX as { write?: unknown }).write).toBe('function');
    expect(typeof window.JSZip).toBe('function');
    expect(window.zelmoPont?.stockage.getItem('dnmade.data')).toBe('{}');
    const script = document.body.lastElementChild as HTMLScriptElement;
    expect(script.tagName).toBe('SCRIPT');
    expect(script.getAttribute('src')).toBe('/heritage/application.js');
    script.dispatchEvent(new Event('load'));
    await expect(fini).resolves.toBeUndefined();
  });

  it('hands the given extension points to the workspace before its script comes; an empty registry by default', async () => {
    const extensions = creerExtensions();
    void installerPont(new MagasinEntrees({}), undefined, extensions);
    await scriptAjoute();
    expect(window.zelmoPont!.extensions).toBe(extensions);
    document.body.replaceChildren();
    void installerPont(new MagasinEntrees({}));
    await scriptAjoute();
    expect(EMPLACEMENTS.map((e) => window.zelmoPont!.extensions.actions(e).length)).toEqual([0, 0, 0]);
  });

  it('rejects with the fixed message when the script cannot load', async () => {
    const fini = installerPont(new MagasinEntrees({}));
    await scriptAjoute();
    (document.body.lastElementChild as HTMLScriptElement).dispatchEvent(new Event('error'));
    await expect(fini).rejects.toThrow(MESSAGE_SCRIPT_NON_CHARGE);
  });

  it('routes the bridge save through enregistrerDocument with the given announcement', async () => {
    const annonce = vi.fn();
    void installerPont(new MagasinEntrees({}), annonce);
    await scriptAjoute();
    await window.zelmoPont!.telechargements.save({ filename: 'x.json', data: '{}', eleves: false });
    expect(annonce).toHaveBeenCalledWith('x.json', false);
  });
});
