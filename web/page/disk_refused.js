// Disks for a page built to play articles only (INTRO_WEB_DISKS off): the module has no
// disk room, so a ZIP or a disk's boot sector is refused with the reason; anything else
// is left to the article path. The build ships this as disk.js in place of the reader of
// disks.
import { refusedAsArticlesOnly } from './sniff.js';

export const openDisk = async (bytes, label) => refusedAsArticlesOnly(bytes, label);

export function showListing() {}
