'use strict';
const context = document.getElementById('screen').getContext('2d');
context.fillStyle = '#0000aa';
context.fillRect(0, 0, 720, 400);
window.trivialDrawnAt = performance.now();
requestAnimationFrame(() => { window.trivialPaintAt = performance.now(); });
