// The page's scripts as the site ships them: each parsed (boot.js in the syntax of the
// oldest browsers, whose visitors it must still reach; the others as modules), held to
// the page's limits of 300 lines a file and 40 a function, and written without their
// comments and indentation, which no browser reads.
//
//   node page_scripts.cjs ACORN_DIR classic|module SOURCE OUT
'use strict';

const fs = require('node:fs');
const path = require('node:path');

const [acornDir, kind, source, out] = process.argv.slice(2);
const acorn = require(path.join(acornDir, 'acorn'));
const walk = require(path.join(acornDir, 'acorn-walk'));
const MAX_FILE_LINES = 300;
const MAX_FUNCTION_LINES = 40;

function fail(line, why) {
  console.error(`${source}:${line}: ${why}`);
  process.exit(1);
}

const text = fs.readFileSync(source, 'utf8');
const classic = kind === 'classic';
const options = { ecmaVersion: classic ? 5 : 2022, sourceType: classic ? 'script' : 'module', locations: true };
const comments = [];
const tokens = [];
let ast;
try {
  ast = acorn.parse(text, { ...options, onComment: comments, onToken: tokens });
} catch (error) {
  fail(error.loc?.line ?? 1, error.message);
}
const templates = tokens.filter((token) => token.type === acorn.tokTypes.template);

const lines = text.split('\n');
if (lines.length - 1 > MAX_FILE_LINES) fail(1, `${lines.length - 1} lines, more than ${MAX_FILE_LINES}`);
// A classic script keeps its names out of the page's global scope in one function that
// is the whole file, held to the file's limit.
const only = ast.body.length === 1 && ast.body[0].expression;
const wrapper = classic && only?.type === 'CallExpression' ? only.callee : null;
walk.full(ast, (node) => {
  if (!/Function/.test(node.type) || node === wrapper) return;
  const length = node.loc.end.line - node.loc.start.line + 1;
  if (length > MAX_FUNCTION_LINES) fail(node.loc.start.line, `a function of ${length} lines, more than ${MAX_FUNCTION_LINES}`);
});

// Comments become blanks, so that every offset stays where it was; then each line is
// trimmed, empty lines dropped, and a line that ends a statement or opens a block or a
// list joined to the next, where the line break means nothing; all of it except within
// a template literal, whose text it is.
const chars = text.split('');
for (const { start, end } of comments) {
  for (let i = start; i < end; i += 1) if (chars[i] !== '\n') chars[i] = ' ';
}
const within = (at) => templates.some((t) => at > t.start && at <= t.end);
const kept = [];
let at = 0;
for (const line of chars.join('').split('\n')) {
  const end = at + line.length;
  const left = within(at) ? line : line.trimStart();
  const both = within(end) ? left : left.trimEnd();
  if (both || within(at)) kept.push(both, within(end) || !/[;{,]$/.test(both) ? '\n' : '');
  at = end + 1;
}
const shipped = kept.join('').replace(/\n?$/, '\n');
// What ships is the same program: the same tokens in the same order.
const shippedTokens = [];
acorn.parse(shipped, { ...options, onToken: shippedTokens });
const word = (t) => `${t.type.label} ${t.value instanceof Object ? `/${t.value.pattern}/${t.value.flags}` : t.value}`;
const same = (a, b) => word(a) === word(b);
if (shippedTokens.length !== tokens.length || !tokens.every((t, i) => same(t, shippedTokens[i]))) {
  fail(1, 'the shipped script would not be the same program');
}
fs.writeFileSync(`${out}.part`, shipped);
fs.renameSync(`${out}.part`, out);
