// An embed's start: a still of the title screen (the ?poster= picture, or a plain box)
// with Play over it. Nothing of the module is asked for before Play, so that a page of
// many embeds costs their pictures alone.
import { posterAddress } from './address.js';
import { showStill } from './screen.js';
import { $, say, setState } from './status.js';

// Shows the still, laid out by `layOut` as the screen would be; resolves on Play.
export function waitForPlay(layOut) {
  setState('still');
  say('');
  const { url, refused } = posterAddress();
  if (refused) say(refused);
  const still = $('poster');
  if (url) {
    still.addEventListener('error', () => {
      showStill(null);
      layOut();
      say(`The poster ${url.pathname} could not be shown.`);
    }, { once: true });
    still.src = url.href;
    showStill(still);
    layOut();
  }
  const button = $('embed-play');
  button.hidden = false;
  return new Promise((resolve) => {
    button.addEventListener('click', () => {
      button.hidden = true;
      showStill(null);
      layOut();
      resolve();
    }, { once: true });
  });
}
