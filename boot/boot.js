// Boot script: paint the stored theme, have the shell show the window, then
// leave for the workspace once its origin answers; until it does, say that we
// are offline and try again.
(function () {
  "use strict";

  var ipc = window.__DAZO_IPC__;
  var PROBE_MS = 6000;
  var RETRY_MS = 10000;
  var target = null;
  var origin = null;
  var timer = null;
  var leaving = false;

  function invoke(cmd, args) {
    if (ipc && typeof ipc.invoke === "function") {
      try {
        return Promise.resolve(ipc.invoke(cmd, args === undefined ? {} : args));
      } catch (err) {
        return Promise.reject(err);
      }
    }
    return Promise.reject(new Error("no shell"));
  }

  function offline(on) {
    var panel = document.querySelector(".boot__offline");
    if (panel) {
      panel.hidden = !on;
    }
  }

  // Any response, an opaque one included, proves the origin is reachable; we
  // never ask it to allow cross-origin reads.
  function probe() {
    var controller = new AbortController();
    var abortTimer = setTimeout(function () {
      controller.abort();
    }, PROBE_MS);
    return fetch(origin + "/", { mode: "no-cors", cache: "no-store", signal: controller.signal })
      .then(
        function () {
          return true;
        },
        function () {
          return false;
        }
      )
      .then(function (reachable) {
        clearTimeout(abortTimer);
        return reachable;
      });
  }

  function attempt() {
    if (leaving || origin === null) {
      return;
    }
    if (timer !== null) {
      clearTimeout(timer);
      timer = null;
    }
    probe().then(function (reachable) {
      // A probe started by another trigger may already have won.
      if (leaving) {
        return;
      }
      if (reachable) {
        leaving = true;
        location.replace(target);
        return;
      }
      offline(true);
      if (timer !== null) {
        clearTimeout(timer);
      }
      timer = setTimeout(attempt, RETRY_MS);
    });
  }

  document.addEventListener("click", function (event) {
    var el = event.target;
    if (el && typeof el.closest === "function" && el.closest(".boot__retry")) {
      attempt();
    }
  });
  window.addEventListener("online", function () {
    attempt();
  });

  invoke("desktop_boot").then(
    function (reply) {
      var boot = reply || {};
      document.documentElement.setAttribute("data-theme", boot.theme === "dark" ? "dark" : "light");
      target = typeof boot.url === "string" ? boot.url : null;
      origin = typeof boot.origin === "string" && target !== null ? boot.origin : null;
      // The window is still hidden and paints nothing, so showing it cannot
      // wait for a frame; the theme is already on the sheet.
      invoke("desktop_ready").catch(function () {});
      if (origin === null) {
        // Nowhere to go: the same dead end as a refused desktop_boot.
        offline(true);
        return;
      }
      attempt();
    },
    function () {
      // origin stays null, so no trigger tries again: the page stays offline.
      invoke("desktop_ready").catch(function () {});
      offline(true);
    }
  );
})();
