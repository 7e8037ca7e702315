// The page's address: what it asks for (?article=, ?disk= with ?image= for one image of
// a set, as -C set.zip:/DISK2.IMG names it, ?display=, ?aspect=, ?embed=, ?poster=), the
// files it may fetch for it, and the address kept saying what is shown,
// so that copying it shares the same screen.
export const params = new URLSearchParams(location.search);
export const embedded = params.get('embed') === '1';
export const SAMPLE = 'sample/R2.ASC';
// An embed shows a still with Play and asks for nothing more until it is pressed, so
// that a page of many frames costs their pictures; ?poster=0 plays at once.
export const stillFirst = embedded && params.get('poster') !== '0';

// The sites besides this one whose files the page may read, as the build listed them.
const origins = new Set([location.origin, ...(document.querySelector('meta[name="intro-site-origins"]')
  .content.split(' ').filter(Boolean))]);

function sitesText() {
  const others = [...origins].slice(1);
  return others.length ? `this site or on ${others.join(', ')}` : 'this site';
}

// A file named in the address must be on this site or on one the build listed; a path
// that leads elsewhere is refused before anything is fetched.
function siteAddress(path) {
  let url;
  try {
    url = new URL(path, document.baseURI);
  } catch {
    return null;
  }
  return origins.has(url.origin) ? url : null;
}

// Where the run found its files, as the terminal names the directory of R2.ASC.
const folderOf = (path) => (path.includes('/') ? path.slice(0, path.lastIndexOf('/')) : '.');

// The article at `path`: { bytes (null when there is none), label, address, where, why },
// or { refused } when the path may not be fetched.
export async function fetchArticle(path) {
  const refusal = (how) => ({ refused: `The article must be a file on ${sitesText()}; "${path}" ${how}.` });
  const url = siteAddress(path);
  if (!url) return refusal('is not');
  const none = { bytes: null, label: path, address: path, where: folderOf(path) };
  let response;
  try {
    response = await fetch(url, { credentials: 'same-origin' });
  } catch (error) {
    return { ...none, why: `${path} could not be fetched (${error.message})` };
  }
  if (!origins.has(new URL(response.url).origin)) return refusal('leads to another');
  if (!response.ok) return { ...none, why: `the server has no file ${path} (${response.status})` };
  return { ...none, bytes: new Uint8Array(await response.arrayBuffer()) };
}

// The still's picture ?poster= names: { url }, {} for none, or { refused }.
export function posterAddress() {
  const path = params.get('poster');
  if (path === null || path === '1') return {};
  const url = siteAddress(path);
  return url ? { url } : { refused: `The poster must be a file on ${sitesText()}; "${path}" is not.` };
}

// A query needs no escape for ':' and '/', and reads as typed without one (aspect=4:3).
const withQuery = (query) => (query ? `?${query.replace(/%3A/gi, ':').replace(/%2F/gi, '/')}` : location.pathname);

// The embed view's link: the same address without the embedding.
export function linkFullPage() {
  const full = new URLSearchParams(location.search);
  full.delete('embed');
  full.delete('poster');
  document.getElementById('full-page').href = withQuery(full.toString());
}

// The address for what is shown (`kind` null for the page's own display kind); other
// parameters are left as they are.
export function updateAddress({ address, disk, image, kind, tube }) {
  const next = new URLSearchParams(location.search);
  const set = (name, value) => (value ? next.set(name, value) : next.delete(name));
  set('article', disk ? null : address);
  set('disk', disk);
  set('image', disk ? image : null);
  set('display', kind);
  set('aspect', tube ? '4:3' : null);
  set('embed', embedded ? '1' : null);
  history.replaceState(history.state, '', withQuery(next.toString()));
  linkFullPage();
}
