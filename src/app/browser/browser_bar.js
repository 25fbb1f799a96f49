// Navigation bar of the browser overlay: built in every top-level page the browser loads.
(function () {
  'use strict';
  if (window.top !== window) return;

  var BAR_ID = '__nalvo_chrome';
  var KEPT_SCHEME = /^(https?|file|about|data|ftp):/i;

  function button(label, tooltip, action) {
    var element = document.createElement('button');
    element.type = 'button';
    element.textContent = label;
    element.title = tooltip;
    element.style.cssText =
      'width:30px;height:28px;flex:0 0 auto;border:none;border-radius:6px;background:transparent;' +
      'color:#e5e5e5;cursor:pointer;font-size:17px;line-height:1;padding:0;';
    element.addEventListener('mouseenter', function () {
      element.style.background = '#2e2e2e';
    });
    element.addEventListener('mouseleave', function () {
      element.style.background = 'transparent';
    });
    element.addEventListener('click', action);
    return element;
  }

  function addressField() {
    var input = document.createElement('input');
    input.type = 'text';
    input.value = location.href;
    input.style.cssText =
      'flex:1 1 auto;min-width:0;height:28px;border:1px solid #333;border-radius:6px;background:#0f0f0f;' +
      'color:#e5e5e5;padding:0 10px;font-size:12px;outline:none;font-family:ui-monospace,monospace;';
    input.addEventListener('focus', function () {
      input.select();
    });
    input.addEventListener('keydown', function (event) {
      if (event.key !== 'Enter') return;
      var text = input.value.trim();
      if (!text) return;
      location.href = KEPT_SCHEME.test(text) ? text : 'http://' + text;
    });
    return input;
  }

  function build() {
    var root = document.documentElement;
    if (!root || document.getElementById(BAR_ID)) return;
    var bar = document.createElement('div');
    bar.id = BAR_ID;
    bar.style.cssText =
      'position:fixed;top:0;left:0;right:0;height:40px;display:flex;align-items:center;gap:6px;' +
      'padding:0 8px;box-sizing:border-box;z-index:2147483647;background:#1b1b1b;' +
      'border-bottom:1px solid #333;font-family:system-ui,sans-serif;box-shadow:0 1px 8px rgba(0,0,0,0.45);';
    bar.appendChild(button('\u2190', 'Voltar', function () { history.back(); }));
    bar.appendChild(button('\u2192', 'Avancar', function () { history.forward(); }));
    bar.appendChild(button('\u21bb', 'Recarregar', function () { location.reload(); }));
    bar.appendChild(addressField());
    root.appendChild(bar);
    try {
      root.style.setProperty('margin-top', '40px', 'important');
    } catch (error) {
      // Some documents (e.g. non-HTML roots) have no style to set.
    }
  }

  function tick() {
    var bar = document.getElementById(BAR_ID);
    if (!bar) {
      build();
      return;
    }
    var input = bar.querySelector('input');
    if (input && document.activeElement !== input) input.value = location.href;
  }

  build();
  // The script runs before the document has a root element: build as soon as the parser adds it,
  // which is before the page's first script runs.
  if (!document.documentElement) {
    var rootWatch = new MutationObserver(function () {
      if (!document.documentElement) return;
      rootWatch.disconnect();
      build();
    });
    rootWatch.observe(document, { childList: true });
  }
  document.addEventListener('DOMContentLoaded', build);
  setInterval(tick, 700);
})();
