// Colours by name, so that a joint or a chain keeps its colour on both sides
// of the split whatever else the file holds.
import * as THREE from 'three';

// A string's 32-bit FNV-1a hash.
function hash(text) {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 0x01000193) >>> 0;
  }
  return h;
}

// A light, saturated colour picked by the name's hash: hues 0.618 of a turn
// apart, so that close hashes still differ.
export function colourOfName(name) {
  const hue = ((hash(name) % 1000) * 0.618033988749895) % 1;
  return new THREE.Color().setHSL(hue, 0.65, 0.6);
}

// The colours of chains: the old ones in cool blues and greens, the chains
// a split made in warm colours, the split bone in magenta.
export const oldChainColours = [0x4fa3ff, 0x39d0b5, 0x8fb8ff, 0x6fdc6f, 0x9f8cff];
export const newChainColours = [0xffa533, 0xff6b3d, 0xffd23f, 0xff8fa3];
export const splitBoneColour = 0xff3df2;
