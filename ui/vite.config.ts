import { defineConfig } from 'vitest/config';
import { constantes, filtrerPolices } from './configuration-vite.ts';

export default defineConfig({
  define: constantes,
  plugins: [filtrerPolices()],
  build: {
    assetsInlineLimit: 0,
    target: 'es2022',
    modulePreload: { polyfill: false },
    chunkSizeWarningLimit: 2000,
    // One script: the libraries imported on the way stay in it, evaluated only when first imported.
    rolldownOptions: { output: { codeSplitting: false } },
  },
  test: {
    include: ['tests/**/*.test.ts'],
    environment: 'node',
    // Time guards only catch hangs: a first import of the workspace takes seconds on a loaded machine.
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
