// The page's scripts as the site ships them. Each is parsed (boot.js in the syntax of the
// oldest browsers, whose visitors it must still reach; the others as modules) and held
// to the page's limits of 300 lines a file and 40 a function. The modules ship as one:
// intro.js and every module it imports, in the order a browser runs them, in one module
// scope (so a visitor waits for one file, not for a file after each import), and every
// script is shipped minified (terser), which is all a browser reads.
//
//   node page_scripts.cjs MODULES_DIR classic SOURCE OUT
//   node page_scripts.cjs MODULES_DIR modules ENTRY OUT [--as NAME FILE]... [--check FILE]...
//        [--lazy FILE OUT2]
//
// MODULES_DIR holds acorn, acorn-walk and terser, and is named by NODE_PATH too.
//
// --as reads FILE where a module imports ./NAME; --check holds FILE to the limits alone.
// --lazy ships FILE, which a module loads with import('./NAME'), as OUT2 beside OUT: the
// modules it shares with ENTRY's stay in OUT, which exports what OUT2 imports of them.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

const [modulesDir, mode, source, out, ...rest] = process.argv.slice(2);
const acorn = require(path.join(modulesDir, 'acorn'));
const walk = require(path.join(modulesDir, 'acorn-walk'));
// terser's own imports are found through NODE_PATH, which names modulesDir.
const terser = require(path.join(modulesDir, 'terser'));
const MAX_FILE_LINES = 300;
const MAX_FUNCTION_LINES = 40;

function fail(file, line, why) {
  console.error(`${file}:${line}: ${why}`);
  process.exit(1);
}

const optionsFor = (classic) => ({ ecmaVersion: classic ? 5 : 2022, sourceType: classic ? 'script' : 'module', locations: true });

function parse(file, text, classic) {
  try {
    return { ast: acorn.parse(text, optionsFor(classic)) };
  } catch (error) {
    return fail(file, error.loc?.line ?? 1, error.message);
  }
}

function checkLimits(file, text, ast, classic) {
  const lines = text.split('\n').length - 1;
  if (lines > MAX_FILE_LINES) fail(file, 1, `${lines} lines, more than ${MAX_FILE_LINES}`);
  // A classic script keeps its names out of the page's global scope in one function that
  // is the whole file, held to the file's limit.
  const only = ast.body.length === 1 && ast.body[0].expression;
  const wrapper = classic && only?.type === 'CallExpression' ? only.callee : null;
  walk.full(ast, (node) => {
    if (!/Function/.test(node.type) || node === wrapper) return;
    const length = node.loc.end.line - node.loc.start.line + 1;
    if (length > MAX_FUNCTION_LINES) fail(file, node.loc.start.line, `a function of ${length} lines, more than ${MAX_FUNCTION_LINES}`);
  });
}

function readChecked(file, classic) {
  const text = fs.readFileSync(file, 'utf8');
  const parsed = parse(file, text, classic);
  checkLimits(file, text, parsed.ast, classic);
  return { file, text, ...parsed };
}

// Writes `text` as a browser needs it and no more: minified by terser (names shortened,
// comments and blanks dropped), and parsed again, so that boot.js still reaches the
// oldest browsers. A module keeps the names it exports, which the lazy file imports.
async function ship(file, text, classic, into = out) {
  parse(file, text, classic);
  let shipped;
  try {
    ({ code: shipped } = await terser.minify(text, classic
      ? { ecma: 5, ie8: false, compress: { passes: 2 }, mangle: true }
      : { ecma: 2020, module: true, compress: { passes: 2 }, mangle: true }));
  } catch (error) {
    fail(file, error.line ?? 1, `terser: ${error.message}`);
  }
  parse(file, shipped, classic);
  fs.writeFileSync(`${into}.part`, `${shipped}\n`);
  fs.renameSync(`${into}.part`, into);
}

// The names a module declares at its top level, and those it imports.
function namesOf(module) {
  const declared = [];
  const imported = [];
  for (const node of module.ast.body) {
    const declaration = node.type === 'ExportNamedDeclaration' ? node.declaration : node;
    if (node.type === 'ImportDeclaration') {
      for (const s of node.specifiers) {
        if (s.type !== 'ImportSpecifier' || s.imported.name !== s.local.name) fail(module.file, node.loc.start.line, 'import names as they are exported');
        imported.push(s.local.name);
      }
    } else if (declaration?.type === 'VariableDeclaration') {
      for (const d of declaration.declarations) {
        if (d.id.type !== 'Identifier') fail(module.file, node.loc.start.line, 'declare top-level names one by one');
        declared.push(d.id.name);
      }
    } else if (declaration?.id) {
      declared.push(declaration.id.name);
    }
  }
  return { declared, imported };
}

// Every name a module's code uses, but for properties (a.name, { name: ... }).
function usedNames(module) {
  const properties = new Set();
  walk.full(module.ast, (node) => {
    if (node.type === 'MemberExpression' && !node.computed) properties.add(node.property);
    if (node.type === 'Property' && !node.computed && !node.shorthand) properties.add(node.key);
  });
  const used = new Set();
  walk.full(module.ast, (node) => node.type === 'Identifier' && !properties.has(node) && used.add(node.name));
  return used;
}

// In one scope each module still sees only its own names and those it imports: no name
// is declared twice, and none a module uses without importing is another's.
function checkScopes(modules) {
  const owner = new Map();
  for (const m of modules) {
    m.names = namesOf(m);
    for (const name of m.names.declared) {
      if (owner.has(name)) fail(m.file, 1, `${name} is also declared by ${owner.get(name).file}`);
      owner.set(name, m);
    }
  }
  for (const m of modules) {
    for (const name of usedNames(m)) {
      const from = owner.get(name);
      if (from && from !== m && !m.names.imported.includes(name)) fail(m.file, 1, `uses ${name} of ${from.file} without importing it`);
    }
  }
}

// The modules from `entry` on, each after those it imports, as a browser runs them.
function moduleGraph(entry, aliases, shared = new Map()) {
  const order = [];
  const seen = new Set(shared.keys());
  const visit = (file) => {
    if (seen.has(file)) return;
    seen.add(file);
    const module = readChecked(file, false);
    for (const node of module.ast.body) {
      if (node.type !== 'ImportDeclaration') continue;
      const name = path.basename(node.source.value);
      visit(aliases[name] ?? path.join(path.dirname(entry), name));
    }
    order.push(module);
  };
  visit(entry);
  return order;
}

// The module's text without its imports and with its exports declared plainly; a
// dynamic import of the lazy entry names the file it ships as.
function hoisted(module, lazy) {
  const edits = [];
  for (const node of module.ast.body) {
    if (node.type === 'ImportDeclaration') edits.push([node.start, node.end, '']);
    if (node.type === 'ExportNamedDeclaration') edits.push([node.start, node.declaration.start, '']);
  }
  walk.full(module.ast, (node) => {
    if (node.type === 'ImportExpression' && lazy && node.source.value === `./${path.basename(lazy.file)}`) {
      edits.push([node.source.start, node.source.end, `'./${path.basename(lazy.out)}'`]);
    }
  });
  let text = module.text;
  for (const [start, end, put] of edits.sort((x, y) => y[0] - x[0])) {
    text = text.slice(0, start) + put + (put ? text.slice(end) : text.slice(end).replace(/^\n/, ''));
  }
  return text;
}

// The lazy entry's own modules, shipped as one that imports what it shares from OUT.
async function shipLazy(lazy, main, aliases) {
  const shared = new Map(main.map((m) => [m.file, m]));
  const own = moduleGraph(lazy.file, aliases, shared);
  checkScopes(own);
  const wanted = new Set();
  for (const m of own) {
    for (const node of m.ast.body) {
      if (node.type !== 'ImportDeclaration') continue;
      const name = path.basename(node.source.value);
      const file = aliases[name] ?? path.join(path.dirname(lazy.file), name);
      if (shared.has(file)) for (const s of node.specifiers) wanted.add(s.local.name);
    }
  }
  const names = [...wanted].sort();
  const head = names.length ? `import { ${names.join(', ')} } from './${path.basename(out)}';\n` : '';
  // What the entry exports, the page reaches through its import().
  const entry = own.at(-1);
  const exports = entry.ast.body.filter((n) => n.type === 'ExportNamedDeclaration').flatMap((n) =>
    (n.declaration.declarations ?? [n.declaration]).map((d) => d.id.name));
  const tail = `\nexport { ${exports.join(', ')} };\n`;
  await ship(lazy.file, head + own.map((m) => hoisted(m)).join('\n') + tail, false, lazy.out);
  return names;
}

async function main() {
  if (mode === 'classic') {
    await ship(source, readChecked(source, true).text, true);
    return;
  }
  const aliases = {};
  let lazy = null;
  for (let i = 0; i < rest.length; i += 1) {
    if (rest[i] === '--as') aliases[rest[(i += 1)]] = rest[(i += 1)];
    else if (rest[i] === '--check') readChecked(rest[(i += 1)], false);
    else if (rest[i] === '--lazy') lazy = { file: rest[(i += 1)], out: rest[(i += 1)] };
  }
  const modules = moduleGraph(source, aliases);
  checkScopes(modules);
  const exported = lazy ? await shipLazy(lazy, modules, aliases) : [];
  const tail = exported.length ? `\nexport { ${exported.join(', ')} };\n` : '';
  await ship(source, modules.map((m) => hoisted(m, lazy)).join('\n') + tail, false);
}

main().catch((error) => {
  console.error(error.stack);
  process.exit(1);
});
