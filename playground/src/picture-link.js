// A picture in the page's address: "#picture=" and its bytes, deflated, in URL-safe base64.

export const LINK_LIMIT = 6000;

function to_base64url(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function from_base64url(text) {
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

async function through(stream, bytes) {
  const piped = new Blob([bytes]).stream().pipeThrough(stream);
  return new Uint8Array(await new Response(piped).arrayBuffer());
}

/// The fragment for `bytes`, or null when it would pass LINK_LIMIT characters.
export async function picture_fragment(bytes) {
  const fragment = `#picture=${to_base64url(await through(new CompressionStream('deflate-raw'), bytes))}`;
  return fragment.length <= LINK_LIMIT ? fragment : null;
}

/// The picture in `hash`, or null when it holds none.
export async function picture_from_fragment(hash) {
  const match = /^#picture=([A-Za-z0-9_-]+)$/.exec(hash);
  if (!match) return null;
  return through(new DecompressionStream('deflate-raw'), from_base64url(match[1]));
}
