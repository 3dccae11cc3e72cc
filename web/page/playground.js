// The playground page: a unit in (pasted, opened, dropped or given by the
// link), sorted by the core's WebAssembly module, the result shown as a
// diff, offered as a download and kept in the link.
"use strict";

(() => {
  const $ = (id) => document.getElementById(id);
  const unitBox = $("unit");
  const diffView = $("diff");
  const statusLine = $("status");
  const refusalBox = $("refusal");
  const natural = $("natural");
  const wholeBlock = $("whole-block");

  // The core's outcomes (web/playground.cc) and its rule bits.
  const SORTED = 0, REWRITTEN = 1, IN_ORDER = 2, NO_BLOCK = 3, FAILED = 4;
  const COMMAND_LINE_DEFAULTS = 1, NATURAL = 2, WHOLE_BLOCK = 4;
  const CONTEXT = 3; // unchanged lines shown around a change
  const MAX_ROWS = 5000; // rows of the code view, at most

  // The unit as the page holds it: its bytes are what is sorted.
  const state = {
    bytes: new Uint8Array(0),
    encoding: "UTF-8",
    name: "",         // from the file or the link; else the unit's header names it
    rules: "cli",     // "cli": quorvel-sort's defaults; "window": the window's rule
    natural: false,
    wholeBlock: false,
    view: "diff",
  };
  let result = null;  // { outcome, bytes, message, line, name }
  let core = null;
  let writtenHash = null;

  // The name messages give the unit.
  function unitName() {
    if (state.name) return state.name;
    const header = /^\s*(?:unit|library|program)\s+([A-Za-z_][\w.]*)\s*;/im.exec(unitBox.value);
    return header ? header[1] + ".pas" : "unit.pas";
  }

  // Sorts state.bytes with the core.
  function sortNow() {
    const name = unitName();
    const bytes = state.bytes;
    const data = core._malloc(Math.max(1, bytes.length));
    core.HEAPU8.set(bytes, data);
    const nameSize = core.lengthBytesUTF8(name) + 1;
    const namePtr = core._malloc(nameSize);
    core.stringToUTF8(name, namePtr, nameSize);
    const cli = state.rules === "cli";
    const rules = (cli ? COMMAND_LINE_DEFAULTS : 0) | (cli && state.natural ? NATURAL : 0) |
      (cli && state.wholeBlock ? WHOLE_BLOCK : 0);
    let outcome;
    try {
      outcome = core._quorvel_sort(data, bytes.length, namePtr, rules);
    } finally {
      core._free(data);
      core._free(namePtr);
    }
    const text = core._quorvel_text();
    result = {
      outcome,
      bytes: core.HEAPU8.slice(text, text + core._quorvel_text_size()),
      message: core.UTF8ToString(core._quorvel_message()),
      line: core._quorvel_line(),
      name,
    };
    show();
    writeHash();
    ++sorts;
  }

  // The lines of `text` without their ends, and how many of each end.
  function splitLines(text) {
    const lines = text.split(/\r\n|\n|\r/);
    if (lines.length > 1 && lines[lines.length - 1] === "") lines.pop();
    return lines;
  }
  function lineEnds(bytes) {
    let crlf = 0, lf = 0, cr = 0;
    for (let k = 0; k < bytes.length; ++k) {
      if (bytes[k] === 13) {
        if (bytes[k + 1] === 10) { ++crlf; ++k; } else ++cr;
      } else if (bytes[k] === 10) ++lf;
    }
    const kinds = [];
    if (crlf) kinds.push("CR LF");
    if (lf) kinds.push("LF");
    if (cr) kinds.push("CR");
    return kinds.length ? kinds.join(" and ") : "none";
  }

  // The edit script from `a` to `b`: a list of ["=", i, j], ["-", i], ["+", j].
  // Myers' diff between the common head and tail, with at most MAX_EDITS
  // edits; past that (a large block reordered), the middle is shown as
  // removed, then added.
  const MAX_EDITS = 2000;
  function diffLines(a, b) {
    let head = 0, tailA = a.length, tailB = b.length;
    while (head < tailA && head < tailB && a[head] === b[head]) ++head;
    while (tailA > head && tailB > head && a[tailA - 1] === b[tailB - 1]) { --tailA; --tailB; }
    const ops = [];
    for (let k = 0; k < head; ++k) ops.push(["=", k, k]);
    const middle = myers(a, b, head, tailA, head, tailB);
    if (middle) {
      ops.push(...middle);
    } else {
      for (let i = head; i < tailA; ++i) ops.push(["-", i]);
      for (let j = head; j < tailB; ++j) ops.push(["+", j]);
    }
    for (let k = 0; tailA + k < a.length; ++k) ops.push(["=", tailA + k, tailB + k]);
    return ops;
  }

  // Myers' edit script from a[a0, a1) to b[b0, b1); null past MAX_EDITS.
  function myers(a, b, a0, a1, b0, b1) {
    const n = a1 - a0, m = b1 - b0;
    const trace = []; // for each d, the furthest x of each diagonal k in [-d, d]
    let v = new Int32Array(3), found = -1;
    for (let d = 0; d <= Math.min(n + m, MAX_EDITS) && found < 0; ++d) {
      const prev = v, next = new Int32Array(2 * d + 3);
      const at = (w, dd, k) => w[k + dd + 1];
      for (let k = -d; k <= d; k += 2) {
        const down = k === -d || (k !== d && at(prev, d - 1, k - 1) < at(prev, d - 1, k + 1));
        let x = d === 0 ? 0 : down ? at(prev, d - 1, k + 1) : at(prev, d - 1, k - 1) + 1;
        let y = x - k;
        while (x < n && y < m && a[a0 + x] === b[b0 + y]) { ++x; ++y; }
        next[k + d + 1] = x;
        if (x >= n && y >= m) { found = d; break; }
      }
      trace.push(next);
      v = next;
    }
    if (found < 0) return null;
    const ops = [];
    let x = n, y = m;
    for (let d = found; d >= 0; --d) {
      const k = x - y;
      let prevK = k, prevX = 0;
      if (d > 0) {
        const w = trace[d - 1], at = (kk) => w[kk + d];
        prevK = k === -d || (k !== d && at(k - 1) < at(k + 1)) ? k + 1 : k - 1;
        prevX = at(prevK);
      }
      const prevY = prevX - prevK;
      while (x > prevX && y > prevY) { --x; --y; ops.push(["=", a0 + x, b0 + y]); }
      if (d > 0) {
        if (x === prevX) { --y; ops.push(["+", b0 + y]); } else { --x; ops.push(["-", a0 + x]); }
      }
    }
    return ops.reverse();
  }

  // A row of the code view: old and new line numbers, a mark, the text.
  function row(kind, oldNo, newNo, text) {
    const line = document.createElement("div");
    line.className = "row " + kind;
    for (const [cls, value] of [["no", oldNo], ["no", newNo], ["mark", { del: "-", add: "+", same: " ", skip: "" }[kind]]]) {
      const cell = document.createElement("span");
      cell.className = cls;
      cell.textContent = value === undefined ? "" : String(value);
      line.append(cell);
    }
    const body = document.createElement("span");
    body.className = "text";
    body.textContent = text;
    line.append(body);
    return line;
  }

  function renderDiff(before, after) {
    const a = splitLines(before), b = splitLines(after);
    const ops = diffLines(a, b);
    const rows = document.createDocumentFragment();
    const near = new Uint8Array(ops.length); // within CONTEXT of a change
    ops.forEach((op, k) => {
      if (op[0] !== "=") for (let j = Math.max(0, k - CONTEXT); j <= Math.min(ops.length - 1, k + CONTEXT); ++j) near[j] = 1;
    });
    let moved = 0, shown = 0;
    for (let k = 0; k < ops.length;) {
      const op = ops[k];
      if (op[0] === "+") ++moved;
      if (++shown > MAX_ROWS) {
        if (shown === MAX_ROWS + 1) rows.append(row("skip", "", "", "⋯ and more: the whole unit is in the download"));
        ++k;
        continue;
      }
      if (op[0] === "=" && !near[k]) {
        let end = k;
        while (end < ops.length && ops[end][0] === "=" && !near[end]) ++end;
        rows.append(row("skip", "", "", `⋯ ${end - k} unchanged line${end - k === 1 ? "" : "s"}`));
        k = end;
        continue;
      }
      if (op[0] === "=") rows.append(row("same", op[1] + 1, op[2] + 1, a[op[1]]));
      else if (op[0] === "-") rows.append(row("del", op[1] + 1, "", a[op[1]]));
      else rows.append(row("add", "", op[1] + 1, b[op[1]]));
      ++k;
    }
    diffView.replaceChildren(rows);
    return moved;
  }

  // `text` with its line numbers; the line `named` (from 1) marked.
  function renderText(text, named) {
    const rows = document.createDocumentFragment();
    const lines = splitLines(text);
    lines.slice(0, MAX_ROWS).forEach((line, k) => rows.append(row(k + 1 === named ? "named" : "same", "", k + 1, line)));
    if (lines.length > MAX_ROWS) rows.append(row("skip", "", "", `⋯ ${lines.length - MAX_ROWS} more lines`));
    diffView.replaceChildren(rows);
  }

  // The refused line, with a few lines around it.
  function renderRefusal(text, lineNo) {
    refusalBox.replaceChildren();
    const message = document.createElement("p");
    message.className = "message";
    message.textContent = result.message;
    refusalBox.append(message);
    if (lineNo > 0) {
      const lines = splitLines(text);
      const around = document.createElement("pre");
      around.className = "code";
      for (let k = Math.max(1, lineNo - 2); k <= Math.min(lines.length, lineNo + 2); ++k) {
        const r = row(k === lineNo ? "named" : "same", k, "", lines[k - 1]);
        around.append(r);
      }
      refusalBox.append(around);
    }
    refusalBox.hidden = false;
  }

  function show() {
    const before = QuorvelEncoding.decode(state.bytes).text;
    const after = QuorvelEncoding.decode(result.bytes).text;
    refusalBox.hidden = true;
    let status = "", detail = "";
    switch (result.outcome) {
      case SORTED: status = `${result.name}: sorted`; break;
      case REWRITTEN: status = `${result.name}: already sorted, rewritten`; break;
      case IN_ORDER: status = `${result.name}: already sorted`; break;
      case NO_BLOCK: status = `${result.name}: no declaration block`; break;
      default: status = result.message;
    }
    statusLine.className = result.outcome === FAILED ? "failed" : result.outcome === NO_BLOCK ? "none" : "ok";
    statusLine.replaceChildren();
    const strong = document.createElement("strong");
    strong.id = "status-line";
    strong.textContent = status;
    statusLine.append(strong);
    if (result.outcome === FAILED) {
      renderRefusal(before, result.line);
      statusLine.hidden = true;
      renderText(before, result.line);
      diffView.classList.add("dim");
      $("download").disabled = true;
    } else {
      statusLine.hidden = false;
      diffView.classList.remove("dim");
      $("download").disabled = false;
      const moved = state.view === "diff" ? renderDiff(before, after) : (renderText(after), null);
      const ends = lineEnds(state.bytes), endsAfter = lineEnds(result.bytes);
      detail = [
        moved !== null && result.outcome === SORTED ? `${moved} line${moved === 1 ? "" : "s"} moved` : "",
        QuorvelEncoding.decode(state.bytes).encoding,
        ends === endsAfter ? `line ends ${ends}` : `line ends ${ends} → ${endsAfter}`,
      ].filter(Boolean).join(" · ");
      const small = document.createElement("span");
      small.className = "detail";
      small.textContent = detail;
      statusLine.append(small);
    }
    document.body.dataset.outcome = ["sorted", "rewritten", "in-order", "no-block", "failed"][result.outcome];
  }

  // The link: #unit=BASE64URL&rules=cli|window[&natural=1][&whole=1][&name=NAME].
  function stateHash() {
    const parts = ["unit=" + QuorvelEncoding.toBase64Url(state.bytes), "rules=" + state.rules];
    if (state.natural && state.rules === "cli") parts.push("natural=1");
    if (state.wholeBlock && state.rules === "cli") parts.push("whole=1");
    if (state.name) parts.push("name=" + encodeURIComponent(state.name));
    return "#" + parts.join("&");
  }
  // A unit too large for an address keeps the last link that fit, and says so.
  function writeHash() {
    writtenHash = stateHash();
    let fits = true;
    try {
      if (location.hash !== writtenHash) history.replaceState(null, "", writtenHash);
    } catch (e) {
      fits = false;
    }
    $("copy-link").disabled = !fits;
    $("copy-link").title = fits ? "" : "This unit is too large for a link";
  }
  // Takes the state the link holds; false when it holds no unit.
  function readHash() {
    const fields = new Map(location.hash.replace(/^#/, "").split("&").filter(Boolean).map((part) => {
      const eq = part.indexOf("=");
      return eq < 0 ? [part, ""] : [part.slice(0, eq), part.slice(eq + 1)];
    }));
    if (!fields.has("unit")) return false;
    const bytes = QuorvelEncoding.fromBase64Url(fields.get("unit"));
    if (bytes === null) return false;
    state.rules = fields.get("rules") === "window" ? "window" : "cli";
    state.natural = fields.get("natural") === "1";
    state.wholeBlock = fields.get("whole") === "1";
    let name = "";
    try { name = decodeURIComponent(fields.get("name") || ""); } catch (e) { /* no name */ }
    loadBytes(bytes, name, "from the link");
    return true;
  }

  // Takes `bytes` as the unit, exactly, named `name` (may be empty), which
  // came from `source` ("the link", "the example", or the file's name).
  function loadBytes(bytes, name, source) {
    const { text, encoding } = QuorvelEncoding.decode(bytes);
    state.bytes = bytes;
    state.encoding = encoding;
    state.name = name;
    unitBox.value = text;
    $("source-info").textContent = `${source} · ${bytes.length} bytes · ${encoding}`;
    syncControls();
  }

  function syncControls() {
    for (const radio of document.querySelectorAll('input[name="rules"]')) radio.checked = radio.value === state.rules;
    for (const [box, on] of [[natural, state.natural], [wholeBlock, state.wholeBlock]]) {
      box.checked = on && state.rules === "cli";
      box.disabled = state.rules !== "cli";
      box.parentElement.classList.toggle("disabled", box.disabled);
      box.parentElement.title = box.disabled ? "The window's rule settles this itself, as --like-window does" : "";
    }
  }

  async function loadFile(file) {
    loadBytes(new Uint8Array(await file.arrayBuffer()), file.name, file.name);
    sortNow();
  }

  function download() {
    if (!result || result.outcome === FAILED) return;
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([result.bytes], { type: "application/octet-stream" }));
    link.download = result.name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }

  let pending = 0;
  unitBox.addEventListener("input", () => {
    // Typed or pasted text is what the browser gives: UTF-8 with LF line
    // ends. A Windows-1252 file edited stays Windows-1252 where it can.
    const { bytes, encoding } = QuorvelEncoding.encode(unitBox.value, state.encoding);
    state.bytes = bytes;
    state.encoding = encoding;
    $("source-info").textContent = `${state.name || "typed"} · ${bytes.length} bytes · ${encoding}`;
    clearTimeout(pending);
    pending = setTimeout(sortNow, 120);
  });
  for (const radio of document.querySelectorAll('input[name="rules"]')) {
    radio.addEventListener("change", () => { state.rules = radio.value; syncControls(); sortNow(); });
  }
  natural.addEventListener("change", () => { state.natural = natural.checked; sortNow(); });
  wholeBlock.addEventListener("change", () => { state.wholeBlock = wholeBlock.checked; sortNow(); });
  $("file").addEventListener("change", (e) => { if (e.target.files[0]) loadFile(e.target.files[0]); e.target.value = ""; });
  $("download").addEventListener("click", download);
  $("copy-link").addEventListener("click", async () => {
    try {
      await navigator.clipboard.writeText(location.href);
      $("copy-link").textContent = "Copied";
    } catch (e) {
      $("copy-link").textContent = "Copy from the address bar";
    }
    setTimeout(() => { $("copy-link").textContent = "Copy link"; }, 1500);
  });
  for (const [id, view] of [["view-diff", "diff"], ["view-text", "text"]]) {
    $(id).addEventListener("click", () => {
      state.view = view;
      $("view-diff").classList.toggle("on", view === "diff");
      $("view-text").classList.toggle("on", view === "text");
      if (result) show();
    });
  }
  const veil = $("drop-veil");
  document.addEventListener("dragover", (e) => { e.preventDefault(); veil.hidden = false; });
  document.addEventListener("dragleave", (e) => { if (e.target === veil) veil.hidden = true; });
  document.addEventListener("drop", (e) => {
    e.preventDefault();
    veil.hidden = true;
    if (e.dataTransfer.files[0]) loadFile(e.dataTransfer.files[0]);
  });
  window.addEventListener("hashchange", () => {
    if (location.hash !== writtenHash && readHash()) sortNow();
  });

  // What the tests read: the last result, with its bytes in base64url, the
  // number of sorts so far, and a promise of the first sort.
  let sorts = 0;
  window.quorvelPlayground = {
    result: () => result && {
      outcome: document.body.dataset.outcome, message: result.message, line: result.line,
      name: result.name, text: QuorvelEncoding.toBase64Url(result.bytes),
    },
    sorts: () => sorts,
    ready: QuorvelCore().then(async (module) => {
      core = module;
      if (!readHash()) {
        const sample = await fetch("example.pas").then((r) => r.arrayBuffer());
        loadBytes(new Uint8Array(sample), "", "an example");
      }
      sortNow();
    }),
  };
})();
