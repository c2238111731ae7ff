import { defineConfig } from 'vitest/config';

// The host serves the build from inside the executable; asset names carry a
// content hash and everything lives under /assets.
export default defineConfig({
  root: '.',
  publicDir: 'public',
  esbuild: { jsx: 'automatic', jsxImportSource: 'preact' },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: false,
    target: 'es2022',
    rollupOptions: { input: 'index.html' },
  },
  test: {
    include: ['**/*.test.ts', '**/*.test.tsx'],
    exclude: ['node_modules/**', 'dist/**'],
    environment: 'node',
    globals: false,
  },
});
