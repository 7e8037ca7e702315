// The page around the WebAssembly intro. The module runs a whole intro at once on a
// virtual clock and keeps every frame with its tick; this script shows each frame at
// its tick (18.2 ticks a second from the start of the run) in the first display refresh
// at or after it, so the main thread never waits. Nothing of an article ever becomes
// markup: its bytes are glyphs on the canvas, and every text here is set as text.
'use strict';

(() => {
  const TICKS_PER_SECOND = 1193180 / 65536;
  // A VGA blinks with a period of 32 frames of its 70 Hz refresh, the characters shown in
  // the first half, as the .html screenshot does it.
  const BLINK_HALF_PERIOD_MS = 457 / 2;
  const WIDTH = 720;
  const HEIGHT = 400;
  const SAMPLE = 'sample/R2.ASC';
  // More than any article can be; a bigger file is refused before it is read.
  const MAX_ARTICLE_BYTES = 16 * 1024 * 1024;

  const BLOCK_FIELDS = [
    { offset: 0, name: 'pixelWidth', meaning: (v) => v ? 'width in pixels of the highest graphics mode the display accepted' : 'no graphics mode' },
    { offset: 2, name: 'pixelHeight', meaning: (v) => v ? 'height in pixels of that mode' : 'no graphics mode' },
    { offset: 4, name: 'graphicsMode', meaning: (v) => v ? 'the highest graphics mode the display accepted' : 'the display accepted no graphics mode' },
    { offset: 8, name: 'displayBits', meaning: (v) => ({ 2: '80x25 colour display (equipment list)', 3: 'monochrome display (equipment list)' })[v] || 'equipment list bits 4 and 5' },
    { offset: 10, name: 'handOverFlag', meaning: () => 'always 1' },
    { offset: 12, name: 'handOverCode', meaning: () => 'always 67' },
    { offset: 14, name: 'startValue', meaning: () => 'always 0' },
  ];
  // What the errors a browser run can meet mean, in a few words.
  const ERROR_MEANINGS = {
    7: 'out of memory',
    9: 'the article has more than 20 lines',
    14: 'out of string space',
    15: 'an article line is too long',
    53: 'file not found',
  };
  const CUT_LINES_MEANING = 'a line of 255 bytes or more was cut into more than the 20 lines the article can hold';

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d');
  const statusLine = document.getElementById('status');
  const handOver = document.getElementById('handover');
  const displaySelect = document.getElementById('display');
  const filePicker = document.getElementById('article-file');
  const STAND_IN_NOTE = document.getElementById('module-note').textContent;

  // What the tests and the benchmark read: when the first frame was drawn, and for
  // every frame of the latest run its tick, when it was due, when it was drawn and the
  // display refresh before that.
  const timeline = { firstFrameAt: null, runs: [] };
  window.introTimeline = timeline;

  let wasm = null;
  let article = null;  // { bytes: Uint8Array or null, label }
  let playing = null;

  // The state (playing, done, error) is on the body for tests and style sheets.
  function setState(state) {
    document.body.dataset.state = state;
  }

  function say(text, isError) {
    statusLine.textContent = text;
    statusLine.classList.toggle('error', Boolean(isError));
    if (isError) setState('error');
  }

  async function fetchBytes(url) {
    const response = await fetch(url, { credentials: 'same-origin' });
    if (!response.ok) throw new Error(`${url}: the server answered ${response.status}`);
    return new Uint8Array(await response.arrayBuffer());
  }

  // Copies `bytes` into the module's input buffer; returns their count.
  function put(bytes) {
    const at = wasm.intro_input(bytes.length);
    new Uint8Array(wasm.memory.buffer, at, bytes.length).set(bytes);
    return bytes.length;
  }

  async function loadModule() {
    const [code, font] = await Promise.all([fetchBytes('intro.wasm'), fetchBytes('font.psf')]);
    const imports = {
      env: { emscripten_notify_memory_growth() {} },
      wasi_snapshot_preview1: { proc_exit(status) { throw new Error(`the module ended (${status})`); } },
    };
    const { instance } = await WebAssembly.instantiate(code, imports);
    wasm = instance.exports;
    wasm._initialize();
    if (!wasm.intro_load_font(put(font))) throw new Error('font.psf is not an 8x16 PSF font');
  }

  function cString(at) {
    const memory = new Uint8Array(wasm.memory.buffer);
    let end = at;
    while (memory[end] !== 0) end += 1;
    return new TextDecoder('ascii').decode(memory.subarray(at, end));
  }

  function draw(frame, blinkHidden) {
    const at = wasm.intro_frame_pixels(frame, blinkHidden ? 1 : 0);
    const pixels = new Uint8ClampedArray(wasm.memory.buffer, at, WIDTH * HEIGHT * 4);
    context.putImageData(new ImageData(pixels, WIDTH, HEIGHT), 0, 0);
  }

  function blinkHiddenAt(run, now) {
    return Math.floor((now - run.start) / BLINK_HALF_PERIOD_MS) % 2 === 1;
  }

  function showHandOver() {
    const bytes = new Uint8Array(wasm.memory.buffer, wasm.intro_block_bytes(), 18);
    document.getElementById('block-bytes').textContent = Array.from(bytes,
      (b) => b.toString(16).toUpperCase().padStart(2, '0')).join(' ');
    const rows = BLOCK_FIELDS.map((field, index) => {
      const value = wasm.intro_block_field(index);
      const row = document.createElement('tr');
      for (const text of [String(field.offset), String(value), field.name, field.meaning(value)]) {
        const cell = document.createElement('td');
        cell.textContent = text;
        row.append(cell);
      }
      return row;
    });
    document.getElementById('block-fields').replaceChildren(...rows);
    // From a disk its own MAIN.TBC was checked, not the stand-in.
    document.getElementById('module-note').textContent = article.moduleNote ?? STAND_IN_NOTE;
    handOver.hidden = false;
  }

  function finish(run) {
    const advice = run.advice ? ` ${run.advice}.` : '';
    if (run.failed) {
      const meaning = run.errorNumber === 9 && run.linesCut ? CUT_LINES_MEANING : ERROR_MEANINGS[run.errorNumber];
      say(`${run.report}${meaning ? ` (${meaning})` : ''}${run.why ? `: ${run.why}` : ''}${advice}`, true);
    } else {
      say(`${run.label}: the title screen is complete.${advice}`);
      showHandOver();
      setState('done');
    }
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
      draw(due, hidden);
      const frame = run.frames[due];
      frame.drawnAt = now;
      frame.refreshBefore = run.lastRefresh;
      run.shown = due;
      run.shownHidden = hidden;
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

  function play() {
    if (!wasm || !article) return;
    playing = null;
    handOver.hidden = true;
    const kind = displaySelect.value;
    if (!wasm.intro_set_display(put(new TextEncoder().encode(kind)))) {
      say(`Unknown display kind "${kind}".`, true);
      return;
    }
    // A disk (disk.js) runs on its own files.
    window.introDisk?.showListing(article.listing);
    const count = article.run ? article.run() : wasm.intro_run(article.bytes ? put(article.bytes) : -1);
    const run = {
      label: article.label,
      why: article.why,
      frames: [],
      next: 1,
      shown: 0,
      shownHidden: false,
      failed: wasm.intro_failed() === 1,
      errorNumber: wasm.intro_error_number(),
      report: cString(wasm.intro_report()),
      advice: cString(wasm.intro_article_advice()),
      linesCut: wasm.intro_article_lines_cut() === 1,
    };
    for (let i = 0; i < count; i += 1) {
      const tick = wasm.intro_frame_tick(i);
      run.frames.push({ tick, dueMs: tick * 1000 / TICKS_PER_SECOND, blinks: wasm.intro_frame_blinks(i) === 1 });
    }
    timeline.runs.push(run);
    playing = run;
    setState('playing');
    say(`Playing ${run.label} on ${displaySelect.selectedOptions[0].textContent}.`);
    // The first frame goes on the canvas at once: tick 0 is now.
    run.start = performance.now();
    draw(0, false);
    run.frames[0].drawnAt = run.start;
    run.lastRefresh = run.start;
    if (timeline.firstFrameAt === null) timeline.firstFrameAt = run.start;
    if (count === 1) finish(run);
    requestAnimationFrame((t) => refresh(run, t));
  }

  async function playFile(file) {
    if (!file) return;
    if (file.size > MAX_ARTICLE_BYTES) {
      say(`${file.name} is ${file.size} bytes, larger than any article; it was not read.`, true);
      return;
    }
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      say(`${file.name} could not be read: ${error.message}`, true);
      return;
    }
    await playBytes(bytes, file.name);
  }

  // A floppy image or a ZIP is played as a disk (disk.js); anything else as an article.
  async function playBytes(bytes, label) {
    const disk = window.introDisk ? await window.introDisk.open(bytes, label, { wasm }) : null;
    if (disk?.refused) {
      say(disk.refused, true);
      return;
    }
    article = disk ?? { bytes, label };
    play();
  }

  // An article named in the address must be a file of this site; a path that leads
  // elsewhere is refused before anything is fetched.
  function articleAddress(path) {
    let url;
    try {
      url = new URL(path, document.baseURI);
    } catch {
      return null;
    }
    return url.origin === location.origin ? url : null;
  }

  async function fetchArticle(path) {
    const url = articleAddress(path);
    if (!url) return { refused: `The article must be a file on this site; "${path}" is not.` };
    let response;
    try {
      response = await fetch(url, { credentials: 'same-origin' });
    } catch (error) {
      return { bytes: null, label: path, why: `${path} could not be fetched (${error.message})` };
    }
    if (new URL(response.url).origin !== location.origin) {
      return { refused: `The article must be a file on this site; "${path}" leads to another.` };
    }
    if (!response.ok) {
      return { bytes: null, label: path, why: `the server has no file ${path} (${response.status})` };
    }
    return { bytes: new Uint8Array(await response.arrayBuffer()), label: path };
  }

  function listen() {
    filePicker.addEventListener('change', () => playFile(filePicker.files[0]));
    displaySelect.addEventListener('change', play);
    document.getElementById('replay').addEventListener('click', play);
    // A file dropped anywhere is not opened by the browser; on the screen it is played.
    for (const type of ['dragover', 'drop']) window.addEventListener(type, (e) => e.preventDefault());
    canvas.addEventListener('dragover', (e) => {
      e.dataTransfer.dropEffect = 'copy';
      canvas.classList.add('drop-target');
    });
    canvas.addEventListener('dragleave', () => canvas.classList.remove('drop-target'));
    canvas.addEventListener('drop', (e) => {
      canvas.classList.remove('drop-target');
      playFile(e.dataTransfer.files[0]);
    });
  }

  async function main() {
    listen();
    const params = new URLSearchParams(location.search);
    const kind = params.get('display');
    const knownKind = kind === null || Array.from(displaySelect.options).some((o) => o.value === kind);
    if (kind !== null && knownKind) displaySelect.value = kind;
    const modulePromise = loadModule();
    const diskPath = params.get('disk');
    const articlePromise = fetchArticle(diskPath ?? params.get('article') ?? SAMPLE);
    try {
      await modulePromise;
    } catch (error) {
      say(`The intro could not be loaded: ${error.message}`, true);
      return;
    }
    const found = await articlePromise;
    if (found.refused) {
      say(found.refused, true);
      return;
    }
    // A file the visitor chose while the module was loading is theirs to keep.
    if (!article && diskPath !== null && found.bytes) {
      const disk = window.introDisk ? await window.introDisk.open(found.bytes, found.label, { wasm }) : null;
      if (disk?.refused) {
        say(disk.refused, true);
        return;
      }
      article = disk ?? found;
    }
    if (!article) article = found;
    if (!knownKind) {
      say(`Unknown display kind "${kind}": use vga, mcga, ega, ega-mono, cga, hercules or mda.`, true);
      return;
    }
    play();
  }

  main();
})();
