// The bytes of a unit and the text the page shows of them: UTF-8 where the
// bytes are valid UTF-8, else Windows-1252, as the core reads a unit; and
// the link's base64url form of those bytes.
"use strict";

const QuorvelEncoding = (() => {
  const utf8 = new TextDecoder("utf-8", { fatal: true });
  const cp1252 = new TextDecoder("windows-1252");

  // Each Windows-1252 byte's character, and back.
  const cp1252Chars = cp1252.decode(Uint8Array.from({ length: 256 }, (_, b) => b));
  const cp1252Bytes = new Map([...cp1252Chars].map((c, b) => [c, b]));

  // { text, encoding } of `bytes`: "UTF-8" or "Windows-1252".
  function decode(bytes) {
    try {
      return { text: utf8.decode(bytes), encoding: "UTF-8" };
    } catch (e) {
      return { text: cp1252.decode(bytes), encoding: "Windows-1252" };
    }
  }

  // The bytes of `text` in `encoding`; a character Windows-1252 lacks makes
  // the whole text UTF-8. Returns { bytes, encoding }.
  function encode(text, encoding) {
    if (encoding === "Windows-1252") {
      const bytes = new Uint8Array(text.length);
      let k = 0;
      for (const c of text) {
        const b = cp1252Bytes.get(c);
        if (b === undefined) return encode(text, "UTF-8");
        bytes[k++] = b;
      }
      return { bytes: bytes.slice(0, k), encoding };
    }
    return { bytes: new TextEncoder().encode(text), encoding: "UTF-8" };
  }

  // `bytes` in base64url, without padding.
  function toBase64Url(bytes) {
    let binary = "";
    for (let k = 0; k < bytes.length; k += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(k, k + 0x8000));
    }
    return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  }

  // The bytes of base64url `text` (padding optional); null when it is not base64url.
  function fromBase64Url(text) {
    if (!/^[A-Za-z0-9_-]*=*$/.test(text)) return null;
    try {
      const binary = atob(text.replace(/-/g, "+").replace(/_/g, "/").replace(/=+$/, ""));
      return Uint8Array.from(binary, (c) => c.charCodeAt(0));
    } catch (e) {
      return null;
    }
  }

  return { decode, encode, toBase64Url, fromBase64Url };
})();
