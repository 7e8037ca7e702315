// Disks for a page built to play articles only (INTRO_WEB_DISKS off): there is no disk
// part, so a ZIP or a disk's boot sector is refused with the reason, and a ?disk= before
// anything is fetched; anything else is left to the article path. The build ships this
// in place of disk_part.js.
import { refusedAsArticlesOnly } from './sniff.js';

export const diskPartBuilt = false;

export const loadDisks = async () => {};

export const openDisk = async (bytes, label) => refusedAsArticlesOnly(bytes, label);

export function showListing() {}
