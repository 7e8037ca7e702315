// Runs before the page's own script, in a syntax old enough for any browser, and checks
// that this one has what the page needs. Where it lacks something, the visitor reads one
// plain sentence instead of a black screen or a raw error.
(function () {
  'use strict';
  var status = document.getElementById('status');

  function refuse(sentence) {
    window.introRefused = true;
    status.textContent = sentence;
    status.className = 'error';
    document.body.setAttribute('data-state', 'error');
  }

  // The smallest module there is. A browser that does not know the page's
  // 'wasm-unsafe-eval' refuses to compile even this under the page's policy.
  function compilesWebAssembly() {
    try {
      new WebAssembly.Module(new Uint8Array([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]));
      return true;
    } catch (e) {
      return false;
    }
  }

  // The sentence for what this browser lacks, or null when it has it all.
  function lacking() {
    if (location.protocol === 'file:') {
      return 'This page must come from a web server, not from a file: in its folder run ' +
        '"python3 -m http.server --bind 127.0.0.1 8000" and open http://127.0.0.1:8000/ .';
    }
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      return 'This browser cannot run WebAssembly, which plays the title screen: ' +
        'open the page in a current browser, or turn WebAssembly on.';
    }
    if (!compilesWebAssembly()) {
      return 'This browser does not let the page compile its WebAssembly under the page\'s ' +
        'security policy (it lacks \'wasm-unsafe-eval\'): open the page in a current browser.';
    }
    var needed = ['Promise', 'fetch', 'Response', 'TextDecoder', 'TextEncoder', 'URL',
      'URLSearchParams', 'ImageData', 'Uint8ClampedArray', 'requestAnimationFrame',
      'ResizeObserver', 'Blob', 'matchMedia'];
    for (var i = 0; i < needed.length; i += 1) {
      if (typeof window[needed[i]] === 'undefined') {
        return 'This browser lacks ' + needed[i] + ', which the page\'s script needs: ' +
          'open the page in a current browser.';
      }
    }
    return null;
  }

  var sentence = lacking();
  // The page's script waits for this: it may come in before boot.js has run even once
  // the page is parsed.
  window.introChecked = true;
  if (sentence) {
    refuse(sentence);
    return;
  }
  // A script this browser cannot parse, or a browser without modules, never runs the
  // page's script and says nothing: say it here.
  window.addEventListener('load', function () {
    if (!window.introStarted && !window.introRefused) {
      refuse('This browser could not run the page\'s script: open the page in a current browser.');
    }
  });
})();
