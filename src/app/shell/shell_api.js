// Page-side API of the desktop shell, window.__NALVO_SHELL__, over the web channel.
// Runs before the page's own scripts, in the application's own page only.
(function () {
  'use strict';
  if (window.top !== window || location.origin !== /*@ORIGIN@*/ '') return;
  if (window.__NALVO_SHELL__) return;

  /*@QWEBCHANNEL@*/

  var session = Math.random().toString(36).slice(2) + Date.now().toString(36);
  var counter = 0;
  var pending = new Map(); // call id -> { resolve, reject }
  var queued = []; // calls made before the channel is ready
  var handlers = new Map(); // event name -> Set of handlers
  var downloads = new Map(); // update download id -> the page's progress callback
  var remote = null;

  function onAnswer(id, resolved, value) {
    var call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    if (resolved) call.resolve(value);
    else call.reject(value);
  }

  // Download progress belongs to the call that asked for it, not to the page's listeners.
  function onUpdateProgress(progress) {
    var onProgress = progress && downloads.get(progress.id);
    if (!onProgress) return;
    var event = progress.data === undefined ? { event: progress.event } : { event: progress.event, data: progress.data };
    try {
      onProgress(event);
    } catch (error) {
      console.error('[shell] callback de progresso da atualização falhou:', error);
    }
  }

  function onEvent(name, payload) {
    if (name === 'updater://progress') {
      onUpdateProgress(payload);
      return;
    }
    var set = handlers.get(name);
    if (!set) return;
    var event = { event: name, payload: payload };
    Array.from(set).forEach(function (handler) {
      try {
        handler(event);
      } catch (error) {
        console.error('[shell] handler de "' + name + '" falhou:', error);
      }
    });
  }

  function call(name, args) {
    return new Promise(function (resolve, reject) {
      if (typeof name !== 'string') {
        reject('nome de comando inválido: ' + String(name));
        return;
      }
      var text;
      try {
        text = JSON.stringify(args === undefined ? {} : args);
      } catch (error) {
        reject('argumentos não serializáveis para `' + name + '`: ' + error);
        return;
      }
      var id = session + ':' + ++counter;
      pending.set(id, { resolve: resolve, reject: reject });
      if (remote) remote.call(id, name, text);
      else queued.push([id, name, text]);
    });
  }

  function listen(event, handler) {
    if (typeof handler !== 'function') return Promise.reject('handler de evento inválido');
    var set = handlers.get(event);
    if (!set) handlers.set(event, (set = new Set()));
    // A fresh wrapper per call, so the same function listened twice is removed once per unlisten.
    var entry = function (e) {
      handler(e);
    };
    set.add(entry);
    var unlisten = function () {
      var current = handlers.get(event);
      if (!current || !current.delete(entry)) return;
      if (current.size === 0) handlers.delete(event);
      call('plugin:event|unlisten', { event: event }).catch(function () {});
    };
    return call('plugin:event|listen', { event: event }).then(
      function () {
        return unlisten;
      },
      function (error) {
        set.delete(entry);
        throw error;
      }
    );
  }

  function connect() {
    if (typeof qt === 'undefined' || !qt.webChannelTransport) {
      setTimeout(connect, 5);
      return;
    }
    new QWebChannel(qt.webChannelTransport, function (channel) {
      var shell = channel.objects.nalvoShell;
      remote = shell;
      queued.splice(0).forEach(function (item) {
        shell.call(item[0], item[1], item[2]);
      });
    });
  }

  var api = {
    invoke: call,
    listen: listen,
    // Characters of a terminal's output the page took in; carried by the link, answered by nothing.
    acknowledgeOutput: function () {},
    clipboard: Object.freeze({
      readText: function () {
        return call('plugin:clipboard|read_text', {});
      },
      writeText: function (text) {
        return call('plugin:clipboard|write_text', { text: text }).then(function () {});
      },
    }),
    dialog: Object.freeze({
      openFolder: function (options) {
        var title = options && typeof options.title === 'string' ? options.title : null;
        return call('plugin:dialog|open', { directory: true, title: title });
      },
    }),
    opener: Object.freeze({
      openUrl: function (url) {
        return call('plugin:opener|open_url', { url: url }).then(function () {});
      },
      revealItemInDir: function (path) {
        return call('plugin:opener|reveal_item_in_dir', { path: path }).then(function () {});
      },
    }),
    updater: Object.freeze({
      // null, or {version, notes, date} of the update that downloadAndInstall then installs.
      check: function () {
        return call('plugin:updater|check', {});
      },
      downloadAndInstall: function (onEvent) {
        var id = session + ':download:' + ++counter;
        if (typeof onEvent === 'function') downloads.set(id, onEvent);
        var done = function () {
          downloads.delete(id);
        };
        return call('plugin:updater|download_and_install', { id: id }).then(
          function () {
            done();
          },
          function (error) {
            done();
            throw error;
          }
        );
      },
    }),
    process: Object.freeze({
      relaunch: function () {
        return call('plugin:process|restart', {}).then(function () {});
      },
    }),
  };
  // What the shell sends, in its order: each item is ["answer", id, resolved, value] or ["event", name, payload],
  // the values already read by the engine from the shell's own JSON text.
  function receive(items) {
    for (var i = 0; i < items.length; i++) {
      var item = items[i];
      if (item[0] === 'answer') onAnswer(item[1], item[2], item[3]);
      else onEvent(item[1], item[2]);
    }
  }

  Object.defineProperty(window, '__NALVO_SHELL__', { value: Object.freeze(api), enumerable: false });
  Object.defineProperty(window, '__NALVO_SHELL_INBOX__', { value: receive, enumerable: false });
  connect();
})();
