// The player: the module runs a whole intro at once on a virtual clock and keeps every
// frame with its tick; each frame is shown at its tick (18.2 ticks a second from the
// start of the run) in the first display refresh at or after it, so the main thread
// never waits.
import { cString, frameFile, put, putText, wasm } from './binding.js';
import { readableRows } from './reading.js';
import { draw } from './screen.js';
import { finish, say, setState } from './status.js';

// A VGA blinks with a period of 32 frames of its 70 Hz refresh, the characters shown in
// the first half, as the .html screenshot does it.
const BLINK_HALF_PERIOD_MS = 457 / 2;
const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)');

// What the tests and the benchmark read: when the first frame was drawn (and the
// display refresh after it), and for every frame of the latest run its tick, when it
// was due, when it was drawn and the display refresh before that.
const timeline = { firstFrameAt: null, firstPaintAt: null, runs: [] };
window.introTimeline = timeline;

let playing = null;
// The run on the screen, or null.
export const current = () => playing;

// Blinking characters are shown in the first half of each period; a visitor who asks
// for less motion sees them shown.
function blinkHiddenAt(run, now) {
  return !reducedMotion.matches && Math.floor((now - run.start) / BLINK_HALF_PERIOD_MS) % 2 === 1;
}

function showText(frame) {
  document.getElementById('screen-text').textContent = readableRows(new TextDecoder().decode(frameFile(frame, 0)));
}

function showFrame(run, index, hidden, now) {
  draw(index, hidden);
  // The first picture is painted before its text is set, which it would wait for.
  if (index === 0) requestAnimationFrame(() => setTimeout(() => playing === run && run.shown === 0 && showText(0)));
  else showText(index);
  const frame = run.frames[index];
  frame.drawnAt = now;
  frame.refreshBefore = run.lastRefresh;
  run.shown = index;
  run.shownHidden = hidden;
}

// One display refresh: shows the frame now due, if any, or the other blink phase.
function refresh(run, now) {
  if (playing !== run) return;
  let due = -1;
  while (run.next < run.frames.length && now >= run.start + run.frames[run.next].dueMs) {
    due = run.next;
    run.next += 1;
  }
  const hidden = blinkHiddenAt(run, now);
  if (due >= 0) {
    showFrame(run, due, hidden, now);
    if (due === run.frames.length - 1) finish(run);
  } else if (run.frames[run.shown].blinks && hidden !== run.shownHidden) {
    draw(run.shown, hidden);
    run.shownHidden = hidden;
  }
  run.lastRefresh = now;
  if (run.next < run.frames.length || run.frames[run.shown].blinks) {
    requestAnimationFrame((t) => refresh(run, t));
  }
}

// The latest run's results and its frames' ticks, read from the module.
function runOf(article, count) {
  const run = {
    label: article.label,
    where: article.where,
    why: article.why,
    fault: article.fault,
    moduleNote: article.moduleNote,
    frames: [],
    next: 1,
    failed: wasm.intro_failed() === 1,
    errorNumber: wasm.intro_error_number(),
    position: wasm.intro_error_position(),
    report: cString(wasm.intro_report()),
    advice: cString(wasm.intro_article_advice()),
  };
  for (let i = 0; i < count; i += 1) {
    run.frames.push({
      tick: wasm.intro_frame_tick(i), dueMs: wasm.intro_frame_due_ms(i), blinks: wasm.intro_frame_blinks(i) === 1,
    });
  }
  return run;
}

// Runs `article` on display `kind` (`named` as the page names it); the first frame goes
// on the canvas at once: tick 0 is now.
export function playArticle(article, kind, named) {
  playing = null;
  if (!wasm.intro_set_display(putText(kind))) {
    say(`Unknown display kind "${kind}".`, true);
    return;
  }
  // A disk (disk.js) runs on its own files.
  const count = article.run ? article.run() : wasm.intro_run(article.bytes ? put(article.bytes)[0] : -1);
  const run = runOf(article, count);
  timeline.runs.push(run);
  playing = run;
  setState('playing');
  say(`Playing ${run.label} on ${named}.`);
  run.start = performance.now();
  run.lastRefresh = run.start;
  showFrame(run, 0, false, run.start);
  if (timeline.firstFrameAt === null) {
    timeline.firstFrameAt = run.start;
    requestAnimationFrame(() => { timeline.firstPaintAt = performance.now(); });
  }
  if (count === 1) finish(run);
  requestAnimationFrame((t) => refresh(run, t));
}

// The other blink phase, when the visitor's wish for motion changes.
reducedMotion.addEventListener('change', () => {
  if (playing) draw(playing.shown, playing.shownHidden = blinkHiddenAt(playing, performance.now()));
});
