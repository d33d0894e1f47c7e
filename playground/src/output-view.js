// A run's output as text with every byte kept: printable ASCII, line ends and tabs as they
// are, any other byte as a marked "\xHH" whose element carries the byte.

export function append_output(element, bytes) {
  const fragment = document.createDocumentFragment();
  let text = '';
  const flush = () => {
    if (text) fragment.appendChild(document.createTextNode(text));
    text = '';
  };
  for (const byte of bytes) {
    if ((byte >= 0x20 && byte <= 0x7e) || byte === 0x0a || byte === 0x09) {
      text += String.fromCharCode(byte);
    } else {
      flush();
      const mark = document.createElement('span');
      mark.className = 'byte';
      mark.dataset.byte = byte;
      mark.textContent = `\\x${byte.toString(16).padStart(2, '0').toUpperCase()}`;
      fragment.appendChild(mark);
    }
  }
  flush();
  element.appendChild(fragment);
}

/// The bytes an output element shows (the inverse of append_output).
export function shown_output(element) {
  const bytes = [];
  for (const node of element.childNodes) {
    if (node.nodeType === Node.TEXT_NODE) for (const c of node.data) bytes.push(c.charCodeAt(0));
    else if (node.dataset && node.dataset.byte !== undefined) bytes.push(Number(node.dataset.byte));
  }
  return Uint8Array.from(bytes);
}

/// The input box's text as bytes: UTF-8, or with escapes read (\n \r \t \0 \\ \xHH) when
/// `escapes` is set, so any byte can be given.
export function input_bytes(text, escapes) {
  const encoded = new TextEncoder().encode(text);
  if (!escapes) return encoded;
  const bytes = [];
  for (let i = 0; i < encoded.length; ++i) {
    if (encoded[i] !== 0x5c || i + 1 >= encoded.length) {
      bytes.push(encoded[i]);
      continue;
    }
    const next = String.fromCharCode(encoded[i + 1]);
    const simple = { n: 10, r: 13, t: 9, 0: 0, '\\': 92 }[next];
    if (simple !== undefined) {
      bytes.push(simple);
      i += 1;
    } else if (next === 'x' && /^[0-9a-fA-F]{2}$/.test(String.fromCharCode(encoded[i + 2] ?? 0, encoded[i + 3] ?? 0))) {
      bytes.push(parseInt(String.fromCharCode(encoded[i + 2], encoded[i + 3]), 16));
      i += 3;
    } else {
      bytes.push(encoded[i]);
    }
  }
  return Uint8Array.from(bytes);
}
