// Decodes a GIF with a decoder that is not the intro's own, for the end-to-end tests:
//   node decode.js PICTURE.gif LAST.rgb
// prints the picture's size, loop count and each frame's rectangle, delay, disposal and
// transparent index as JSON, and writes the last frame, composited over the frames
// before it, to LAST.rgb as raw 8-bit RGB, row by row.
"use strict";
const fs = require("fs");
const { GifReader } = require("omggif");

const [picturePath, lastPath] = process.argv.slice(2);
const reader = new GifReader(new Uint8Array(fs.readFileSync(picturePath)));
const canvas = new Uint8Array(reader.width * reader.height * 4);
const frames = [];
for (let i = 0; i < reader.numFrames(); ++i) {
  const info = reader.frameInfo(i);
  // Disposal 0 and 1 leave the frame on the canvas; the others are not made here.
  if (info.disposal > 1) throw new Error(`frame ${i}: disposal ${info.disposal}`);
  reader.decodeAndBlitFrameRGBA(i, canvas);
  frames.push({
    x: info.x, y: info.y, width: info.width, height: info.height, delay: info.delay,
    disposal: info.disposal, transparent: info.transparent_index,
  });
}
const rgb = Buffer.alloc(reader.width * reader.height * 3);
for (let p = 0; p < reader.width * reader.height; ++p) {
  rgb[p * 3] = canvas[p * 4];
  rgb[p * 3 + 1] = canvas[p * 4 + 1];
  rgb[p * 3 + 2] = canvas[p * 4 + 2];
}
fs.writeFileSync(lastPath, rgb);
process.stdout.write(JSON.stringify({
  width: reader.width, height: reader.height, loop: reader.loopCount(), frames,
}) + "\n");
