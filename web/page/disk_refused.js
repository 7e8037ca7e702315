// Disks for a page built to play articles only (INTRO_WEB_DISKS off): the module has no
// disk room, so a ZIP or a disk's boot sector is refused with the reason rather than
// shown as an article's garbage; anything else is left to the article path. The build
// ships this as disk.js in place of the reader of disks.
'use strict';

(() => {
  function open(bytes, label) {
    const zip = bytes.length >= 4 && bytes[0] === 0x50 && bytes[1] === 0x4B
      && (bytes[2] === 3 || bytes[2] === 5);
    const bootSector = bytes.length >= 160 * 1024 && bytes[510] === 0x55 && bytes[511] === 0xAA;
    if (!zip && !bootSector) return Promise.resolve(null);
    return Promise.resolve({
      refused: `${label} cannot be played: this site was built to play articles only`,
    });
  }
  window.introDisk = { open, showListing() {} };
})();
