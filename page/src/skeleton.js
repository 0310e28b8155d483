// The skeleton drawn over each rig: every chain as lines from its root
// through its bones to its effector, following the pose, the chains a split
// made in their own colours, the split bones marked by a ring at their tip.
import * as THREE from 'three';

import { newChainColours, oldChainColours, splitBoneColour } from './colours.js';

export class Skeletons {
  // rigs: the page's rigs; data: the page's data (the new chains' names).
  constructor(rigs, data) {
    this.rigs = rigs;
    this.drawn = [];
    this.entries = [];
    let size = 0;
    for (const rig of rigs) size = Math.max(size, rig.bounds().getSize(new THREE.Vector3()).length());
    const marker = new THREE.SphereGeometry(Math.max(size, 1e-6) * 0.012, 16, 8);
    const oldColours = new Map();
    let oldNext = 0;
    let newNext = 0;
    for (const rig of rigs) {
      for (const chain of rig.chains) {
        const names = [chain.root, ...chain.bones, chain.effector].filter((n) => rig.node(n));
        if (names.length < 2) continue;
        let colour;
        if (chain.isNew) {
          colour = newChainColours[newNext++ % newChainColours.length];
        } else {
          if (!oldColours.has(chain.root)) oldColours.set(chain.root, oldChainColours[oldNext++ % oldChainColours.length]);
          colour = oldColours.get(chain.root);
        }
        const geometry = new THREE.BufferGeometry();
        geometry.setAttribute('position', new THREE.BufferAttribute(new Float32Array(names.length * 3), 3));
        const line = new THREE.Line(geometry, new THREE.LineBasicMaterial({ color: colour, depthTest: false }));
        line.renderOrder = 2;
        const joints = new THREE.Points(geometry, new THREE.PointsMaterial({ color: colour, size: 6, sizeAttenuation: false, depthTest: false }));
        joints.renderOrder = 3;
        rig.group.add(line, joints);
        this.drawn.push({ rig, names, geometry });
        this.entries.push({ rig: rig.title, root: chain.root, colour, isNew: !!chain.isNew });
      }
      for (const bone of rig.splitBones) {
        const tip = tipOf(rig, bone);
        if (!tip) continue;
        const ring = new THREE.Mesh(marker, new THREE.MeshBasicMaterial({ color: splitBoneColour, depthTest: false }));
        ring.renderOrder = 4;
        rig.group.add(ring);
        this.drawn.push({ rig, names: [tip], marker: ring });
      }
    }
    this.update();
  }

  // Moves every line and marker to where the posed nodes stand.
  update() {
    const v = new THREE.Vector3();
    for (const d of this.drawn) {
      d.rig.group.updateMatrixWorld(true);
      const toRig = d.rig.group.matrixWorld.clone().invert();
      if (d.marker) {
        d.marker.position.copy(d.rig.node(d.names[0]).getWorldPosition(v).applyMatrix4(toRig));
        continue;
      }
      const position = d.geometry.attributes.position;
      d.names.forEach((name, i) => {
        d.rig.node(name).getWorldPosition(v).applyMatrix4(toRig);
        position.setXYZ(i, v.x, v.y, v.z);
      });
      position.needsUpdate = true;
      d.geometry.computeBoundingSphere();
    }
  }

  // A list of the chains with their colours, rig by rig.
  legend() {
    const list = document.createElement('div');
    for (const e of this.entries) {
      const row = document.createElement('div');
      const swatch = document.createElement('span');
      swatch.className = 'swatch';
      swatch.style.background = `#${e.colour.toString(16).padStart(6, '0')}`;
      row.append(swatch, `${e.rig}: ${e.root}${e.isNew ? ' (made by the split)' : ''}`);
      list.appendChild(row);
    }
    const split = this.rigs.flatMap((r) => r.splitBones.map((b) => `${r.title}: ${b}`));
    if (split.length) {
      const row = document.createElement('div');
      const swatch = document.createElement('span');
      swatch.className = 'swatch';
      swatch.style.background = `#${splitBoneColour.toString(16).padStart(6, '0')}`;
      row.append(swatch, `split after ${[...new Set(this.rigs.flatMap((r) => r.splitBones))].join(', ')}`);
      list.appendChild(row);
    }
    return list;
  }
}

// The node at the tip of a bone: the next element of its chain.
function tipOf(rig, bone) {
  for (const chain of rig.chains) {
    const i = chain.bones.indexOf(bone);
    if (i < 0) continue;
    const next = i + 1 < chain.bones.length ? chain.bones[i + 1] : chain.effector;
    return rig.node(next) ? next : rig.node(bone) ? bone : null;
  }
  return null;
}
