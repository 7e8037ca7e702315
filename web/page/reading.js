// The screen's rows as a screen reader should hear them: without the screen's border
// (its first and last columns where every row has a line or block glyph there) and the
// intro's windows without their double-line frames, which a reader would name glyph by
// glyph, and no trailing blanks. Box glyphs of an article's own text are kept: only a
// whole frame goes, its corners found where a window's would be.
const TOP = /╔═*╗/g;
const BORDER = /[\u2500-\u259f]/;

// Blanks columns `from` to `to` of `row` (an array of characters).
function blank(row, from, to) {
  for (let x = from; x <= to; x += 1) row[x] = ' ';
}

// The bottom row of the window whose top edge spans `left` to `right` on row `top`.
function bottomOf(rows, top, left, right) {
  for (let y = top + 1; y < rows.length; y += 1) {
    const row = rows[y];
    if (row[left] === '╚' && row[right] === '╝' && row.slice(left + 1, right).every((c) => c === '═')) return y;
    if (row[left] !== '║' || row[right] !== '║') return -1;
  }
  return -1;
}

export function readableRows(text) {
  const rows = text.split('\n').map((line) => Array.from(line));
  const frames = [];
  rows.forEach((row, top) => {
    const line = row.join('');
    for (const match of line.matchAll(TOP)) {
      // Columns in characters, not in UTF-16 units.
      const left = Array.from(line.slice(0, match.index)).length;
      const right = left + Array.from(match[0]).length - 1;
      const bottom = bottomOf(rows, top, left, right);
      if (bottom > 0) frames.push([top, bottom, left, right]);
    }
  });
  const width = Math.max(...rows.map((row) => row.length));
  const filled = rows.filter((row) => row.length > 0);
  for (const x of [0, width - 1]) {
    if (filled.length && filled.every((row) => BORDER.test(row[x] ?? ''))) filled.forEach((row) => { row[x] = ' '; });
  }
  for (const [top, bottom, left, right] of frames) {
    blank(rows[top], left, right);
    blank(rows[bottom], left, right);
    for (let y = top + 1; y < bottom; y += 1) {
      rows[y][left] = ' ';
      rows[y][right] = ' ';
    }
  }
  return rows.map((row) => row.join('').replace(/ +$/, '')).join('\n');
}
