// What the page says: its state on the body (loading, playing, done, error, for tests
// and style sheets), the status line, and the end of a run in words, with the
// hand-over block decoded. Every text is set as text.
import { blockBytes, blockFields, errorMeaning } from './binding.js';

// The page's element `id`, for every module of the page.
export const $ = (id) => document.getElementById(id);
// What the page says of the module it checks, until a disk brings its own MAIN.TBC.
let standInNote = null;

export function setState(state) {
  document.body.dataset.state = state;
}

export function say(text, isError) {
  const line = $('status');
  line.textContent = text;
  line.classList.toggle('error', Boolean(isError));
  if (isError) setState('error');
}

function showHandOver(moduleNote) {
  const hex = (b) => b.toString(16).toUpperCase().padStart(2, '0');
  $('block-bytes').textContent = Array.from(blockBytes(), hex).join(' ');
  const rows = blockFields().map((texts) => {
    const row = document.createElement('tr');
    for (const text of texts) {
      const cell = document.createElement('td');
      cell.textContent = text;
      row.append(cell);
    }
    return row;
  });
  $('block-fields').replaceChildren(...rows);
  standInNote ??= $('module-note').textContent;
  // From a disk its own MAIN.TBC was checked, not the stand-in.
  $('module-note').textContent = moduleNote ?? standInNote;
  $('handover').hidden = false;
}

export function hideHandOver() {
  $('handover').hidden = true;
}

// The end of `run`, as the terminal would put it: the report, then what it means, or,
// from a disk, the fault the disk met in its place.
export function finish(run) {
  const advice = run.advice ? ` ${run.advice}.` : '';
  if (run.failed) {
    const meaning = run.fault ? '' : ` (${errorMeaning(run.errorNumber, run.position, run.where)})`;
    const why = run.fault ?? run.why;
    say(`${run.report}${meaning}${why ? `: ${why}` : ''}${advice}`, true);
  } else {
    say(`${run.label}: the title screen is complete.${advice}`);
    showHandOver(run.moduleNote);
    setState('done');
  }
}
