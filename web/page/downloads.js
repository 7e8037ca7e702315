// The shown frame to keep: as the native screenshots write it (.txt, .ans, .png), or
// its text on the clipboard.
import { HEIGHT, WIDTH, frameFile, pixelsOf } from './binding.js';
import { say } from './status.js';

function save(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// Frame `frame` as the file `ending` names, saved as title-screen-KIND.ENDING.
export function download(frame, kind, ending) {
  const name = `title-screen-${kind}.${ending}`;
  if (ending !== 'png') {
    save(new Blob([frameFile(frame, ending === 'txt' ? 0 : 1)], { type: 'text/plain' }), name);
    return;
  }
  // The picture as the .png screenshot draws it, its blinking characters shown.
  const picture = document.createElement('canvas');
  picture.width = WIDTH;
  picture.height = HEIGHT;
  picture.getContext('2d').putImageData(pixelsOf(frame, false), 0, 0);
  picture.toBlob((blob) => save(blob, name), 'image/png');
}

export async function copyText(frame) {
  try {
    await navigator.clipboard.writeText(new TextDecoder().decode(frameFile(frame, 0)));
    say('The 25 rows of the screen are on the clipboard.');
  } catch (error) {
    say(`The text could not be put on the clipboard: ${error.message}`, true);
  }
}
