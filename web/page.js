// The served page: drag turns the view, the wheel zooms, Home restores. Each
// view is asked of the server as numbers (the direction written in the
// shortest form that reads back to the same double); a newer view supersedes
// older ones, on the server and here.
"use strict";
(() => {
  const token = new URLSearchParams(location.search).get("token") || "";
  const degreesPerPixel = 0.5, degreesPerKey = 5, elevationLimit = 85;  // as the show window's
  const maxSide = 4096, maxPixels = 3840 * 2160, minSide = 16;          // as the server's bounds
  const inFlightLimit = 2;

  const view = document.getElementById("view");
  const picture = document.getElementById("picture");
  const status = document.getElementById("status");
  const random = new Uint8Array(8);
  crypto.getRandomValues(random);
  const client = Array.from(random, (b) => b.toString(16).padStart(2, "0")).join("");

  let scene = null;  // from info: the scene's own azimuth, elevation and direction length
  const turn = { turned: false, azimuth: 0, elevation: 0, zoom: 0 };
  let seq = 0, inFlight = 0, pending = false;
  const shown = { seq: -1, query: "", url: "", ms: 0 };

  const rad = Math.PI / 180;
  function size() {
    const ratio = window.devicePixelRatio || 1;
    let w = Math.round(view.clientWidth * ratio), h = Math.round(view.clientHeight * ratio);
    const shrink = Math.min(1, maxSide / w, maxSide / h, Math.sqrt(maxPixels / (w * h)));
    w = Math.max(minSide, Math.floor(w * shrink));
    h = Math.max(minSide, Math.floor(h * shrink));
    return [w, h];
  }

  // The view's parameters, token and page bookkeeping left out.
  function viewQuery() {
    const [w, h] = size();
    const parts = [`w=${w}`, `h=${h}`];
    if (turn.turned) {
      const az = (scene.azimuth + turn.azimuth) * rad, el = (scene.elevation + turn.elevation) * rad;
      const across = scene.length * Math.cos(el);
      parts.push("dir=" + [across * Math.cos(az), across * Math.sin(az), scene.length * Math.sin(el)].map(String).join(","));
    }
    if (turn.zoom !== 0) parts.push(`zoom=${turn.zoom}`);
    return parts.join("&");
  }

  function describe() {
    let az = (scene.azimuth + turn.azimuth) % 360;
    if (az > 180) az -= 360; else if (az <= -180) az += 360;
    const el = scene.elevation + turn.elevation;
    return `${scene.name} — az ${az.toFixed(1)}° el ${el.toFixed(1)}° zoom ${Math.pow(1.1, turn.zoom).toFixed(2)}`;
  }

  function say(text, error) {
    status.textContent = text;
    status.classList.toggle("error", !!error);
  }

  async function explain(response) {
    const text = (await response.text()).trim();
    return `${response.status}: ${text || response.statusText}`;
  }

  function request() {
    if (!scene) return;
    if (inFlight >= inFlightLimit) { pending = true; return; }
    pending = false;
    const mine = ++seq, query = viewQuery(), started = performance.now();
    inFlight++;
    fetch(`frame?token=${token}&${query}&client=${client}&seq=${mine}`, { cache: "no-store" })
      .then(async (response) => {
        if (response.status === 204) return;  // superseded by a newer view
        if (!response.ok) { say(await explain(response), true); return; }
        const blob = await response.blob();
        if (mine <= shown.seq) return;
        // Decoded apart, so that a newer frame arriving meanwhile is not held up by it.
        const url = URL.createObjectURL(blob), decoded = new Image();
        decoded.src = url;
        try { await decoded.decode(); } catch { /* shown as it is */ }
        if (mine <= shown.seq) { URL.revokeObjectURL(url); return; }
        picture.src = url;
        if (shown.url) URL.revokeObjectURL(shown.url);
        Object.assign(shown, { seq: mine, query, url, ms: performance.now() - started });
        say(`${describe()} — ${shown.ms.toFixed(0)} ms`);
      })
      .catch((error) => say(`no answer: ${error.message}`, true))
      .finally(() => {
        inFlight--;
        if (pending) request();
      });
  }

  function turnBy(azimuth, elevation) {
    turn.turned = true;
    turn.azimuth += azimuth;
    if (elevation !== 0) {  // within the limit, as the show window keeps it
      const now = scene.elevation + turn.elevation;
      if (elevation > 0 && now + elevation > elevationLimit) turn.elevation = Math.max(now, elevationLimit) - scene.elevation;
      else if (elevation < 0 && now + elevation < -elevationLimit) turn.elevation = Math.min(now, -elevationLimit) - scene.elevation;
      else turn.elevation += elevation;
    }
    request();
  }
  function zoomBy(steps) {
    turn.zoom = Math.max(-60, Math.min(60, turn.zoom + steps));
    request();
  }
  function restore() {
    Object.assign(turn, { turned: false, azimuth: 0, elevation: 0, zoom: 0 });
    request();
  }

  let drag = null;
  view.addEventListener("pointerdown", (e) => {
    if (e.button !== 0) return;
    view.setPointerCapture(e.pointerId);
    view.classList.add("dragging");
    view.focus();
    drag = { x: e.clientX, y: e.clientY };
  });
  view.addEventListener("pointermove", (e) => {
    if (!drag) return;
    const dx = e.clientX - drag.x, dy = e.clientY - drag.y;
    if (dx === 0 && dy === 0) return;
    drag = { x: e.clientX, y: e.clientY };
    turnBy(-degreesPerPixel * dx, degreesPerPixel * dy);  // the scene turns the way the mouse goes
  });
  const endDrag = () => { drag = null; view.classList.remove("dragging"); };
  view.addEventListener("pointerup", endDrag);
  view.addEventListener("pointercancel", endDrag);
  view.addEventListener("wheel", (e) => {
    e.preventDefault();
    if (e.deltaY !== 0) zoomBy(e.deltaY < 0 ? 1 : -1);
  }, { passive: false });
  document.addEventListener("keydown", (e) => {
    if (!scene) return;
    const keys = {
      Home: restore, r: restore, "+": () => zoomBy(1), "=": () => zoomBy(1), "-": () => zoomBy(-1),
      ArrowLeft: () => turnBy(degreesPerKey, 0), ArrowRight: () => turnBy(-degreesPerKey, 0),
      ArrowUp: () => turnBy(0, -degreesPerKey), ArrowDown: () => turnBy(0, degreesPerKey),
    };
    if (keys[e.key]) { e.preventDefault(); keys[e.key](); }
  });
  document.getElementById("home").addEventListener("click", restore);

  // A save is downloaded, so that a refusal (501, say) is told here instead of saved.
  for (const button of document.querySelectorAll("button[data-save]")) {
    button.addEventListener("click", async () => {
      const kind = button.dataset.save;
      try {
        const response = await fetch(`save.${kind}?token=${token}&${viewQuery()}`, { cache: "no-store" });
        if (!response.ok) { say(`${kind.toUpperCase()}: ${await explain(response)}`, true); return; }
        const name = /filename="([^"]+)"/.exec(response.headers.get("Content-Disposition") || "");
        const link = document.createElement("a");
        link.href = URL.createObjectURL(await response.blob());
        link.download = name ? name[1] : `view.${kind}`;
        link.click();
        setTimeout(() => URL.revokeObjectURL(link.href), 10000);
      } catch (error) {
        say(`${kind.toUpperCase()}: no answer: ${error.message}`, true);
      }
    });
  }

  new ResizeObserver(() => request()).observe(view);

  // For a test or a script: the view asked for last, the one shown, and
  // whether every request has been answered.
  window.surfkitPage = {
    view: viewQuery,
    shown: () => ({ seq: shown.seq, query: shown.query }),
    settled: () => scene !== null && inFlight === 0 && !pending && shown.seq === seq,
  };

  fetch(`info?token=${token}`, { cache: "no-store" })
    .then(async (response) => {
      if (!response.ok) throw new Error(await explain(response));
      const info = await response.json();
      const [x, y, z] = info.direction;
      scene = {
        name: info.name, length: Math.hypot(Math.hypot(x, y), z),
        azimuth: Math.atan2(y, x) / rad, elevation: Math.atan2(z, Math.hypot(x, y)) / rad,
      };
      document.title = `${info.name} — surfkit`;
      request();
    })
    .catch((error) => say(`cannot start: ${error.message}`, true));
})();
