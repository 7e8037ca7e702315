// The page around the WebAssembly intro. The module runs a whole intro at once on a
// virtual clock and keeps every frame with its tick; this script shows each frame at
// its tick (18.2 ticks a second from the start of the run) in the first display refresh
// at or after it, so the main thread never waits. Nothing of an article ever becomes
// markup: its bytes are glyphs on the canvas, and every text here is set as text.
'use strict';

(() => {
  window.introStarted = true;

  const TICKS_PER_SECOND = 1193180 / 65536;
  // A VGA blinks with a period of 32 frames of its 70 Hz refresh, the characters shown in
  // the first half, as the .html screenshot does it.
  const BLINK_HALF_PERIOD_MS = 457 / 2;
  const WIDTH = 720;
  const HEIGHT = 400;
  // A 4:3 tube shows the 400 lines at the height 540 lines would have at this width.
  const TUBE_HEIGHT = 540;
  const SAMPLE = 'sample/R2.ASC';
  // More than any article can be; a bigger file is refused before it is read.
  const MAX_ARTICLE_BYTES = 16 * 1024 * 1024;
  const KINDS = 'vga, mcga, ega, ega-mono, cga, hercules or mda';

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

  const $ = (id) => document.getElementById(id);
  // The page's elements, once it has been parsed (see main).
  let canvas;
  let context;
  let stage;
  let statusLine;
  let handOver;
  let displaySelect;
  let aspectBox;
  let filePicker;
  let screenText;
  // What the page says of the module it checks, until a disk brings its own MAIN.TBC.
  let standInNote;
  const params = new URLSearchParams(location.search);
  const embedded = params.get('embed') === '1';
  const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)');
  // The sites besides this one whose files the page may read, as the build listed them.
  const origins = new Set([location.origin, ...(document.querySelector('meta[name="intro-site-origins"]')
    .content.split(' ').filter(Boolean))]);

  // What the tests and the benchmark read: when the first frame was drawn (and the
  // display refresh after it), and for every frame of the latest run its tick, when it
  // was due, when it was drawn and the display refresh before that.
  const timeline = { firstFrameAt: null, firstPaintAt: null, runs: [] };
  window.introTimeline = timeline;

  let wasm = null;
  let loading = null;
  let article = null;  // { bytes: Uint8Array or null, label, address (in ?article=) }
  let playing = null;
  // In the 4:3 view the canvas holds the picture scaled, drawn from this one.
  let source;

  // The state (loading, playing, done, error) is on the body for tests and style sheets.
  function setState(state) {
    document.body.dataset.state = state;
  }

  function say(text, isError) {
    statusLine.textContent = text;
    statusLine.classList.toggle('error', Boolean(isError));
    if (isError) setState('error');
  }

  async function fetchOk(url) {
    const response = await fetch(url, { credentials: 'same-origin' });
    if (!response.ok) throw new Error(`${url}: the server answered ${response.status}`);
    return response;
  }

  async function fetchBytes(url) {
    return new Uint8Array(await (await fetchOk(url)).arrayBuffer());
  }

  // Copies `bytes` into the module's input buffer; returns their count.
  function put(bytes) {
    const at = wasm.intro_input(bytes.length);
    new Uint8Array(wasm.memory.buffer, at, bytes.length).set(bytes);
    return bytes.length;
  }

  async function loadModule() {
    const imports = {
      env: { emscripten_notify_memory_growth() {} },
      wasi_snapshot_preview1: { proc_exit(status) { throw new Error(`the module ended (${status})`); } },
    };
    // The module compiles while it arrives, where the server names its type.
    const compiled = fetchOk('intro.wasm').then(async (response) =>
      (/^application\/wasm\b/.test(response.headers.get('Content-Type'))
        ? WebAssembly.instantiateStreaming(response, imports)
        : WebAssembly.instantiate(await response.arrayBuffer(), imports)));
    const [{ instance }, font] = await Promise.all([compiled, fetchBytes('font.psf')]);
    wasm = instance.exports;
    wasm._initialize();
    if (!wasm.intro_load_font(put(font))) {
      wasm = null;
      throw new Error('font.psf is not an 8x16 PSF font');
    }
  }

  function cString(at) {
    const memory = new Uint8Array(wasm.memory.buffer);
    let end = at;
    while (memory[end] !== 0) end += 1;
    return new TextDecoder('ascii').decode(memory.subarray(at, end));
  }

  // Screenshot file `format` (0 .txt, 1 .ans) of frame `index`, as the native one.
  function frameFile(index, format) {
    const at = wasm.intro_frame_file(index, format);
    return new Uint8Array(wasm.memory.buffer, at, wasm.intro_file_size()).slice();
  }

  // The frame's pixels in the module's memory: valid until the module is next called.
  function pixelsOf(frame, blinkHidden) {
    const at = wasm.intro_frame_pixels(frame, blinkHidden ? 1 : 0);
    return new ImageData(new Uint8ClampedArray(wasm.memory.buffer, at, WIDTH * HEIGHT * 4), WIDTH, HEIGHT);
  }

  function present() {
    if (source === canvas) return;
    context.imageSmoothingEnabled = false;
    context.drawImage(source, 0, 0, canvas.width, canvas.height);
  }

  function draw(frame, blinkHidden) {
    source.getContext('2d').putImageData(pixelsOf(frame, blinkHidden), 0, 0);
    present();
  }

  // Blinking characters are shown in the first half of each period; a visitor who asks
  // for less motion sees them shown.
  function blinkHiddenAt(run, now) {
    return !reducedMotion.matches && Math.floor((now - run.start) / BLINK_HALF_PERIOD_MS) % 2 === 1;
  }

  function showText(frame) {
    // Trailing blanks say nothing to a screen reader.
    screenText.textContent = new TextDecoder().decode(frameFile(frame, 0)).replace(/ +$/gm, '');
  }

  function showHandOver() {
    const bytes = new Uint8Array(wasm.memory.buffer, wasm.intro_block_bytes(), 18);
    $('block-bytes').textContent = Array.from(bytes,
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
    $('block-fields').replaceChildren(...rows);
    // From a disk its own MAIN.TBC was checked, not the stand-in.
    $('module-note').textContent = article.moduleNote ?? standInNote;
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

  // The address says what is shown, so that copying it shares the same screen. Other
  // parameters are left as they are.
  function updateAddress() {
    const next = new URLSearchParams(location.search);
    const set = (name, value) => (value ? next.set(name, value) : next.delete(name));
    set('article', article?.address);
    set('display', displaySelect.value === 'vga' ? null : displaySelect.value);
    set('aspect', aspectBox.checked ? '4:3' : null);
    set('embed', embedded ? '1' : null);
    const query = next.toString();
    history.replaceState(history.state, '', query ? `?${query}` : location.pathname);
    linkFullPage();
  }

  // The embed view's link: the same address without the embedding.
  function linkFullPage() {
    const full = new URLSearchParams(location.search);
    full.delete('embed');
    const query = full.toString();
    $('full-page').href = query ? `?${query}` : location.pathname;
  }

  function play() {
    if (!wasm) {
      start();
      return;
    }
    if (!article) return;
    playing = null;
    handOver.hidden = true;
    updateAddress();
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
    run.lastRefresh = run.start;
    showFrame(run, 0, false, run.start);
    if (timeline.firstFrameAt === null) {
      timeline.firstFrameAt = run.start;
      requestAnimationFrame(() => { timeline.firstPaintAt = performance.now(); });
    }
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

  function sitesText() {
    const others = [...origins].slice(1);
    return others.length ? `this site or on ${others.join(', ')}` : 'this site';
  }

  // A file named in the address must be on this site or on one the build listed; a
  // path that leads elsewhere is refused before anything is fetched.
  function siteAddress(path) {
    let url;
    try {
      url = new URL(path, document.baseURI);
    } catch {
      return null;
    }
    return origins.has(url.origin) ? url : null;
  }
  window.introSiteAddress = siteAddress;

  async function fetchArticle(path) {
    const refusal = (how) => ({ refused: `The article must be a file on ${sitesText()}; "${path}" ${how}.` });
    const url = siteAddress(path);
    if (!url) return refusal('is not');
    let response;
    try {
      response = await fetch(url, { credentials: 'same-origin' });
    } catch (error) {
      return { bytes: null, label: path, address: path, why: `${path} could not be fetched (${error.message})` };
    }
    if (!origins.has(new URL(response.url).origin)) return refusal('leads to another');
    if (!response.ok) {
      return { bytes: null, label: path, address: path, why: `the server has no file ${path} (${response.status})` };
    }
    return { bytes: new Uint8Array(await response.arrayBuffer()), label: path, address: path };
  }

  // Each VGA pixel covers the same whole number of device pixels: the largest that fits,
  // centred on a device pixel. Only a space smaller than the picture gets it scaled down,
  // smoothly. The 4:3 view keeps the columns so and smooths rows, dropping none.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const tall = aspectBox.checked ? TUBE_HEIGHT : HEIGHT;
    const whole = embedded || document.fullscreenElement;
    const box = stage.getBoundingClientRect();
    const roomWidth = box.width;
    // Room below the stage's place on the page for the screen and the status line.
    const roomHeight = whole ? box.height : Math.max(HEIGHT / ratio, innerHeight - (box.top + scrollY) - 48);
    let scale = Math.floor(Math.min(roomWidth * ratio / WIDTH, roomHeight * ratio / tall));
    const smaller = scale < 1;
    if (smaller) scale = Math.min(roomWidth * ratio / WIDTH, roomHeight * ratio / tall);
    const width = Math.floor(WIDTH * scale);
    const height = Math.floor(tall * scale);
    canvas.style.maxWidth = 'none';
    canvas.style.width = `${width / ratio}px`;
    canvas.style.height = `${height / ratio}px`;
    canvas.style.marginLeft = `${Math.round((box.left + (roomWidth - width / ratio) / 2) * ratio) / ratio - box.left}px`;
    canvas.style.marginTop = whole
      ? `${Math.round((box.top + (roomHeight - height / ratio) / 2) * ratio) / ratio - box.top}px` : '0';
    canvas.classList.toggle('smooth', smaller || aspectBox.checked);
    // The 4:3 canvas holds each row as a whole number of rows, one column per device
    // pixel, and is scaled down to its height smoothly, which drops no row.
    const tube = aspectBox.checked;
    const backing = tube ? [smaller ? WIDTH : width, HEIGHT * Math.max(1, Math.ceil(height / HEIGHT))]
      : [WIDTH, HEIGHT];
    if (tube && source === canvas) {
      source = document.createElement('canvas');
      source.width = WIDTH;
      source.height = HEIGHT;
      source.getContext('2d').drawImage(canvas, 0, 0);
    }
    if (canvas.width !== backing[0] || canvas.height !== backing[1]) {
      canvas.width = backing[0];
      canvas.height = backing[1];
    }
    if (!tube && source !== canvas) {
      context.drawImage(source, 0, 0);
      source = canvas;
    }
    present();
  }

  function download(ending) {
    const run = playing;
    if (!run) return;
    const name = `title-screen-${displaySelect.value}.${ending}`;
    const save = (blob) => {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    };
    if (ending !== 'png') {
      save(new Blob([frameFile(run.shown, ending === 'txt' ? 0 : 1)], { type: 'text/plain' }));
      return;
    }
    // The picture as the .png screenshot draws it, its blinking characters shown.
    const picture = document.createElement('canvas');
    picture.width = WIDTH;
    picture.height = HEIGHT;
    picture.getContext('2d').putImageData(pixelsOf(run.shown, false), 0, 0);
    picture.toBlob(save, 'image/png');
  }

  async function copyText() {
    if (!playing) return;
    try {
      await navigator.clipboard.writeText(new TextDecoder().decode(frameFile(playing.shown, 0)));
      say('The 25 rows of the screen are on the clipboard.');
    } catch (error) {
      say(`The text could not be put on the clipboard: ${error.message}`, true);
    }
  }

  function listen() {
    filePicker.addEventListener('change', () => playFile(filePicker.files[0]));
    displaySelect.addEventListener('change', play);
    aspectBox.addEventListener('change', () => {
      fit();
      updateAddress();
    });
    for (const id of ['replay', 'embed-replay']) $(id).addEventListener('click', play);
    $('copy-text').addEventListener('click', copyText);
    for (const button of document.querySelectorAll('.download')) {
      button.addEventListener('click', () => download(button.value));
    }
    $('fullscreen').addEventListener('click', () => {
      if (document.fullscreenElement) document.exitFullscreen();
      else stage.requestFullscreen().catch((error) => say(`No full screen here: ${error.message}`, true));
    });
    reducedMotion.addEventListener('change', () => {
      if (playing) draw(playing.shown, playing.shownHidden = blinkHiddenAt(playing, performance.now()));
    });
    new ResizeObserver(fit).observe(stage);
    addEventListener('resize', fit);
    // A file dropped anywhere is not opened by the browser; on the screen it is played.
    for (const type of ['dragover', 'drop']) addEventListener(type, (e) => e.preventDefault());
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

  // The article of the address; after a refusal, the sample, which Replay and the
  // display menu then play.
  async function addressArticle(pending) {
    const found = await pending;
    if (asked === null && found.address === SAMPLE) delete found.address;
    if (!found.refused) return { found };
    return { found: { ...(await fetchArticle(SAMPLE)), address: undefined }, refused: found.refused };
  }

  // Loads the module again after a failure, and plays what is there to play.
  async function start() {
    if (loading) return;
    setState('loading');
    say('Loading the title screen…');
    loading = loadModule();
    try {
      await loading;
      if (!article) article = (await addressArticle(fetchArticle(asked ?? SAMPLE))).found;
    } catch (error) {
      say(`The intro could not be loaded: ${error.message}`, true);
      return;
    } finally {
      loading = null;
    }
    play();
  }

  // The module and the article are asked for at once, while the page is still being
  // parsed: the module compiles as it arrives.
  // ?disk= names a floppy image or a ZIP (disk.js), ?article= an article file.
  const diskPath = params.get('disk');
  const asked = diskPath ?? params.get('article');
  const modulePromise = (loading = loadModule());
  const articlePromise = fetchArticle(asked ?? SAMPLE);
  // Where boot.js refuses, these fail unseen.
  modulePromise.catch(() => {});

  async function main() {
    // boot.js has told the visitor what this browser lacks.
    if (window.introRefused) return;
    canvas = source = $('screen');
    context = canvas.getContext('2d');
    stage = $('stage');
    statusLine = $('status');
    handOver = $('handover');
    displaySelect = $('display');
    aspectBox = $('aspect');
    filePicker = $('article-file');
    screenText = $('screen-text');
    standInNote = $('module-note').textContent;
    document.body.classList.toggle('embed', embedded);
    $('overlay').hidden = !embedded;
    linkFullPage();
    $('controls').hidden = false;
    aspectBox.checked = params.get('aspect') === '4:3';
    // The screen is sized when it is laid out, by the observer.
    listen();
    const kind = params.get('display');
    const knownKind = kind === null || Array.from(displaySelect.options).some((o) => o.value === kind);
    if (kind !== null && knownKind) displaySelect.value = kind;
    setState('loading');
    try {
      await modulePromise;
    } catch (error) {
      say(`The intro could not be loaded: ${error.message}`, true);
      return;
    } finally {
      loading = null;
    }
    const { found, refused } = await addressArticle(articlePromise);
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
    if (refused) {
      say(refused, true);
      return;
    }
    if (!knownKind) {
      say(`Unknown display kind "${kind}": use ${KINDS}.`, true);
      return;
    }
    play();
  }

  // The page's script comes in while the page is parsed; boot.js runs when it is.
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', main, { once: true });
  else main();
})();
