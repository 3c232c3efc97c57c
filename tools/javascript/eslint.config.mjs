// What ESLint holds the project's JavaScript to: its recommended rules,
// which find what is wrong rather than what is a matter of taste (the
// formatter, Prettier, has the layout), over each kind of file with the
// names it may use.
//
//   npx --prefix tools/javascript eslint --config tools/javascript/eslint.config.mjs .
import js from "@eslint/js";
import globals from "globals";

export default [
  { ignores: ["build*/", "dist/", "**/node_modules/"] },
  js.configs.recommended,
  {
    linterOptions: { reportUnusedDisableDirectives: "error" },
    rules: {
      // An argument a callback is handed and does not use still says what
      // the call gives, when it starts with an underscore.
      "no-unused-vars": ["error", { argsIgnorePattern: "^_", caughtErrors: "all" }],
    },
  },
  // The page's script, bundled for the browser.
  { files: ["web/page.js", "web/wasi_host.js"], languageOptions: { globals: globals.browser } },
  // Node.js's modules; the page's tests also hand functions to the page,
  // which run there.
  { files: ["**/*.mjs"], languageOptions: { globals: globals.nodeBuiltin } },
  {
    files: ["tests/web/**/*.mjs", "bench/web_page.mjs"],
    languageOptions: { globals: { ...globals.nodeBuiltin, ...globals.browser } },
  },
  // Node.js's scripts of CommonJS.
  {
    files: ["**/*.cjs", "tests/kaitai/*.js"],
    languageOptions: { sourceType: "commonjs", globals: globals.node },
  },
];
