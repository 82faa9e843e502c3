// The one function of pako (bundled with jszip) the gauge images use.
declare module 'pako' {
  export function deflate(data: Uint8Array, options?: { level?: number; strategy?: number }): Uint8Array;
}
