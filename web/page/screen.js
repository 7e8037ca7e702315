// The screen on the page: each frame drawn from the module's pixels, and laid out so
// that every VGA pixel covers the same whole number of device pixels.
import { HEIGHT, WIDTH, pixelsOf } from './binding.js';

// A 4:3 tube shows the 400 lines at the height 540 lines would have at this width.
const TUBE_HEIGHT = 540;

let screenCanvas = null;
let screenContext = null;
// The canvas's context is made when it is first drawn on: an embed's still makes none.
const context = () => (screenContext ??= screenCanvas.getContext('2d'));
// In the 4:3 view the canvas holds the picture scaled, drawn from this one.
let drawnOn = null;
// What is laid out as the screen: the canvas, or an embed's still until it is played.
let shown = null;

// What the canvas's label says it shows, by ?display= kind.
const SHOWN_AS = { vga: 'a VGA', mcga: 'an MCGA', ega: 'an EGA', 'ega-mono': 'an EGA on a monochrome monitor',
  cga: 'a CGA', hercules: 'a Hercules card', mda: 'an MDA' };

export function initScreen() {
  screenCanvas = drawnOn = document.getElementById('screen');
  shown = screenCanvas;
  return screenCanvas;
}

// Lays out `still` (an image) in the canvas's place, sharp as the canvas would be; null
// gives the place back to the canvas.
export function showStill(still) {
  const next = still ?? screenCanvas;
  if (next !== shown) shown.hidden = true;
  shown = next;
  shown.hidden = false;
}

export function labelScreen(kind, tube) {
  const shape = tube ? ' in the proportions of a 4:3 monitor' : '';
  screenCanvas.setAttribute('aria-label',
    `The magazine's title screen, drawn as ${SHOWN_AS[kind] ?? 'a VGA'} shows its text mode${shape}; its text follows.`);
}

function present() {
  if (drawnOn === screenCanvas) return;
  context().imageSmoothingEnabled = false;
  context().drawImage(drawnOn, 0, 0, screenCanvas.width, screenCanvas.height);
}

export function draw(frame, blinkHidden) {
  drawnOn.getContext('2d').putImageData(pixelsOf(frame, blinkHidden), 0, 0);
  present();
}

// The largest whole scale that fits the room, and the picture's size in device pixels;
// only a room smaller than the picture gets it scaled down, smoothly.
function scaleFor(room, ratio, tall) {
  const exact = Math.min(room.width * ratio / WIDTH, room.height * ratio / tall);
  const smaller = Math.floor(exact) < 1;
  const scale = smaller ? exact : Math.floor(exact);
  return { smaller, width: Math.floor(WIDTH * scale), height: Math.floor(tall * scale) };
}

// `at` (the box's edge), moved so that the picture centred in `room` starts on a device
// pixel.
const centred = (at, room, size, ratio) => `${Math.round((at + (room - size / ratio) / 2) * ratio) / ratio - at}px`;

function place(box, room, picture, ratio, whole) {
  shown.style.maxWidth = 'none';
  shown.style.width = `${picture.width / ratio}px`;
  shown.style.height = `${picture.height / ratio}px`;
  shown.style.marginLeft = centred(box.left, room.width, picture.width, ratio);
  shown.style.marginTop = whole ? centred(box.top, room.height, picture.height, ratio) : '0';
}

// The 4:3 canvas holds each row as a whole number of rows, one column per device pixel,
// and is scaled down to its height smoothly, which drops no row.
function backWith(tube, picture) {
  const backing = tube ? [picture.smaller ? WIDTH : picture.width,
    HEIGHT * Math.max(1, Math.ceil(picture.height / HEIGHT))] : [WIDTH, HEIGHT];
  if (tube && drawnOn === screenCanvas) {
    drawnOn = document.createElement('canvas');
    drawnOn.width = WIDTH;
    drawnOn.height = HEIGHT;
    drawnOn.getContext('2d').drawImage(screenCanvas, 0, 0);
  }
  if (screenCanvas.width !== backing[0] || screenCanvas.height !== backing[1]) {
    screenCanvas.width = backing[0];
    screenCanvas.height = backing[1];
  }
  if (!tube && drawnOn !== screenCanvas) {
    context().drawImage(drawnOn, 0, 0);
    drawnOn = screenCanvas;
  }
}

// Sizes the screen for the room `stage` gives it: the whole stage when `whole` (the
// embed view, full screen), else the room below its place on the page. The 4:3 view
// (`tube`) keeps the columns sharp and smooths the rows.
export function fit(stage, tube, whole) {
  const ratio = window.devicePixelRatio || 1;
  const box = stage.getBoundingClientRect();
  // Room below the stage's place on the page for the screen and the status line.
  const room = { width: box.width,
    height: whole ? box.height : Math.max(HEIGHT / ratio, innerHeight - (box.top + scrollY) - 48) };
  const picture = scaleFor(room, ratio, tube ? TUBE_HEIGHT : HEIGHT);
  place(box, room, picture, ratio, whole);
  shown.classList.toggle('smooth', picture.smaller || tube);
  backWith(tube, picture);
  present();
}
