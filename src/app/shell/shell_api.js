// Page-side API of the desktop shell, window.__NALVO_SHELL__, over the page link (a WebSocket to the shell).
// Runs before the page's own scripts, in the top frame of the application's own page only: it alone holds
// the link's secret, which it offers as a WebSocket subprotocol.
(function () {
  'use strict';
  if (window.top !== window || location.origin !== /*@ORIGIN@*/ '') return;
  if (window.__NALVO_SHELL__) return;

  var session = Math.random().toString(36).slice(2) + Date.now().toString(36);
  var counter = 0;
  var pending = new Map(); // call id -> { resolve, reject }
  var queued = []; // messages sent before the link is open
  var handlers = new Map(); // event name -> Set of handlers
  var downloads = new Map(); // update download id -> the page's progress callback
  var socket = null;
  var open = false;
  var decoder = new TextDecoder();
  var LINK_CLOSED = 'conexão com o shell encerrada';

  function send(message) {
    var text = JSON.stringify(message);
    if (open) socket.send(text);
    else queued.push(text);
  }

  // Characters of a terminal's output the page took in, what nobody was there to take in included; sent
  // per terminal every 64 K characters (less than what holds a program back, so a held one always gets
  // going again) and a few times a second for the rest. Without an open link nothing is owed.
  var ACKNOWLEDGE_EVERY = 65536;
  var ACKNOWLEDGE_INTERVAL_MS = 200;
  var unacknowledged = new Map(); // terminal id -> characters taken in and not yet acknowledged
  var acknowledgeTimer = null;

  function sendAcknowledgement(id) {
    var count = unacknowledged.get(id);
    unacknowledged.delete(id);
    if (open && count > 0) socket.send(JSON.stringify(['ack', id, count]));
  }

  function acknowledgeOutput(id, count) {
    if (!open || typeof id !== 'string' || !(count > 0)) return;
    var total = (unacknowledged.get(id) || 0) + count;
    unacknowledged.set(id, total);
    if (total >= ACKNOWLEDGE_EVERY) {
      sendAcknowledgement(id);
      return;
    }
    if (acknowledgeTimer !== null) return;
    acknowledgeTimer = setTimeout(function () {
      acknowledgeTimer = null;
      Array.from(unacknowledged.keys()).forEach(sendAcknowledgement);
    }, ACKNOWLEDGE_INTERVAL_MS);
  }

  // Whether the page draws a terminal's view: output of one it does not draw never waits for the page.
  function outputDrawn(id, drawn) {
    if (typeof id === 'string') send(['drawn', id, drawn === true]);
  }

  // Asked by the shell before it closes the window: every flush sends what it holds, and the shell is told
  // once all they answered have settled.
  var closingFlushes = new Set();
  function onClosing() {
    var settled = Array.from(closingFlushes).map(function (flush) {
      try {
        return Promise.resolve(flush()).catch(function () {});
      } catch (error) {
        console.error('[shell] preparação para fechar falhou:', error);
        return null;
      }
    });
    Promise.all(settled).then(function () {
      send(['flushed']);
    });
  }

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
    if (name === 'shell://closing') {
      onClosing();
      return;
    }
    var set = handlers.get(name);
    if (!set) {
      if (name === 'pty-output' && payload && typeof payload.data === 'string') acknowledgeOutput(payload.id, payload.data.length);
      return;
    }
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
      if (socket && !open && socket.readyState !== WebSocket.CONNECTING) {
        reject(LINK_CLOSED);
        return;
      }
      var id = session + ':' + ++counter;
      try {
        send(['call', id, name, args === undefined ? {} : args]);
      } catch (error) {
        reject('argumentos não serializáveis para `' + name + '`: ' + error);
        return;
      }
      pending.set(id, { resolve: resolve, reject: reject });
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

  // One link for the page's life; a reload makes a new page, whose link replaces this one.
  function connect() {
    socket = new WebSocket(/*@LINK_ADDRESS@*/ '', /*@LINK_PROTOCOLS@*/ []);
    socket.binaryType = 'arraybuffer';
    socket.onopen = function () {
      open = true;
      queued.splice(0).forEach(function (text) {
        socket.send(text);
      });
    };
    socket.onmessage = function (message) {
      var text = typeof message.data === 'string' ? message.data : decoder.decode(message.data);
      receive(JSON.parse(text), typeof message.data === 'string' ? text.length : message.data.byteLength);
    };
    socket.onclose = function () {
      open = false;
      queued = [];
      unacknowledged.clear();
      var unanswered = Array.from(pending.values());
      pending.clear();
      unanswered.forEach(function (call) {
        call.reject(LINK_CLOSED);
      });
      console.error('[shell] ' + LINK_CLOSED);
    };
  }

  var api = {
    // Whether the page is composed by the CPU, where effects such as backdrop blurs cost most.
    softwareRendering: /*@SOFTWARE_RENDERING@*/ false,
    invoke: call,
    listen: listen,
    // Characters of a terminal's output the page took in; carried by the link, answered by nothing.
    acknowledgeOutput: acknowledgeOutput,
    outputDrawn: outputDrawn,
    onClosing: function (flush) {
      if (typeof flush !== 'function') return function () {};
      var entry = function () {
        return flush();
      };
      closingFlushes.add(entry);
      return function () {
        closingFlushes.delete(entry);
      };
    },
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
  // the values already read by the engine from the shell's own JSON text. Its size in bytes and the terminal
  // output in it are confirmed first: the shell keeps little on the way, so a key's echo never waits behind much.
  function receive(items, size) {
    var output = 0;
    for (var k = 0; k < items.length; k++) {
      var payload = items[k][2];
      if (items[k][0] === 'event' && items[k][1] === 'pty-output' && payload && typeof payload.data === 'string') output += payload.data.length;
    }
    if (open) socket.send(JSON.stringify(['received', output, size > 0 ? size : 0]));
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
