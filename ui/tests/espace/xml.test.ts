// @vitest-environment jsdom
// Text put into the XML parts: the Latin-1 form of the OpenDocument text, read back by an XML parser.
import { describe, expect, it } from 'vitest';
import { echapper, echapperLatin1 } from '../../espace/documents/xml';

describe('echapperLatin1', () => {
  it.each([
    ['Élève « très » bien', 'Élève « très » bien'],
    ['a < b & "c" > d', 'a &lt; b &amp; &quot;c&quot; &gt; d'],
    ['Carnet — S3 … l’échelle', 'Carnet &#8212; S3 &#8230; l&#8217;échelle'],
    ['palette 🎨 fin', 'palette &#127912; fin'],
    ['déjà &#8212; tapé', 'déjà &amp;#8212; tapé'],
    ['bip\u0007 seul\uD800 fin', 'bip seul fin'],
    ['', ''],
  ])('%j', (texte, attendu) => {
    const e = echapperLatin1(texte);
    expect(e).toBe(attendu);
    expect([...e].every((c) => c.charCodeAt(0) <= 0xff)).toBe(true);
    // Read back, the same text as the plain escape gives.
    const lu = (x: string) => new DOMParser().parseFromString(`<p>${x}</p>`, 'application/xml').documentElement.textContent;
    expect(lu(e)).toBe(lu(echapper(texte)));
  });

  it('rebuilds long texts in pieces', () => {
    const texte = `${'é—'.repeat(6000)}🎨`;
    const e = echapperLatin1(texte);
    expect(e).toBe(`${'é&#8212;'.repeat(6000)}&#127912;`);
  });
});
