// One rig of the page: its glTF file loaded by three.js, its nodes by the
// names the file gives them, its rest pose, its clips, and its skinned
// meshes coloured by each point's heaviest joint.
import * as THREE from 'three';

import { colourOfName } from './colours.js';

// Loads rig (one entry of the page's data: title, chains) from its .glb
// file's bytes (an ArrayBuffer) and resolves to the rig's object. Fails
// when three.js cannot parse the file.
export function loadRig(loader, rig, glb) {
  return new Promise((resolve, reject) => {
    loader.parse(glb, '', (gltf) => resolve(new Rig(rig, gltf)), (e) => reject(e));
  });
}

class Rig {
  constructor(entry, gltf) {
    this.title = entry.title;
    this.chains = entry.chains || [];
    this.splitBones = entry.splitBones || [];
    this.group = new THREE.Group();
    this.group.name = entry.title;
    this.group.add(gltf.scene);
    // The file's own node names (three.js rewrites some characters of the
    // names it gives its objects).
    this.byName = new Map();
    this.nameOf = new Map();
    const nodes = gltf.parser.json.nodes || [];
    for (const [object, where] of gltf.parser.associations) {
      if (!where || where.nodes === undefined) continue;
      const name = nodes[where.nodes] && nodes[where.nodes].name;
      if (typeof name !== 'string') continue;
      this.nameOf.set(object, name);
      if (!this.byName.has(name)) this.byName.set(name, object);
    }
    this.boneNames = [];
    for (const chain of this.chains) {
      for (const name of chain.bones) if (this.byName.has(name) && !this.boneNames.includes(name)) this.boneNames.push(name);
    }
    this.rest = [];
    gltf.scene.traverse((o) => this.rest.push([o, o.position.clone(), o.quaternion.clone(), o.scale.clone()]));
    this.mixer = new THREE.AnimationMixer(gltf.scene);
    this.clips = new Map(gltf.animations.map((clip) => [clip.name, clip]));
    this.clipNames = [...this.clips.keys()];
    this.meshes = [];
    gltf.scene.traverse((o) => {
      if (o.isSkinnedMesh) this.meshes.push(o);
    });
    for (const mesh of this.meshes) this.colourByJoint(mesh);
    // What the bone picker offers: the chains' bones, then the skins' other
    // joints (nulls that deform).
    this.posableNames = [...this.boneNames];
    for (const mesh of this.meshes) {
      for (const joint of mesh.skeleton.bones) {
        const name = this.nameOf.get(joint);
        if (name !== undefined && !this.posableNames.includes(name)) this.posableNames.push(name);
      }
    }
    this.group.updateMatrixWorld(true);
  }

  node(name) {
    return this.byName.get(name);
  }

  // The name a mesh goes by: its node's, or its parent's when three.js made
  // one object per primitive under the node.
  meshName(mesh) {
    return this.nameOf.get(mesh) ?? this.nameOf.get(mesh.parent) ?? mesh.name;
  }

  restore() {
    this.mixer.stopAllAction();
    for (const [o, p, q, s] of this.rest) {
      o.position.copy(p);
      o.quaternion.copy(q);
      o.scale.copy(s);
    }
  }

  playClip(name, time) {
    const clip = this.clips.get(name);
    if (!clip) return;
    // Held at its last keys past its end, not started again.
    const action = this.mixer.clipAction(clip);
    action.setLoop(THREE.LoopOnce, 1);
    action.clampWhenFinished = true;
    action.play();
    this.mixer.setTime(Math.min(Math.max(time, 0), clip.duration));
  }

  clipDuration(name) {
    const clip = this.clips.get(name);
    return clip ? clip.duration : 0;
  }

  // The box of the deformed meshes (the skeleton's nodes when there is no
  // mesh), in the page's frame.
  bounds() {
    this.group.updateMatrixWorld(true);
    const box = new THREE.Box3();
    for (const mesh of this.meshes) box.union(new THREE.Box3().setFromObject(mesh, true));
    if (box.isEmpty()) {
      for (const name of this.boneNames) box.expandByPoint(this.node(name).getWorldPosition(new THREE.Vector3()));
    }
    return box;
  }

  // Per mesh name, its points as three.js skins them, in the rig's frame.
  deformedPoints() {
    this.group.updateMatrixWorld(true);
    const toRig = this.group.matrixWorld.clone().invert();
    const out = {};
    const v = new THREE.Vector3();
    for (const mesh of this.meshes) {
      const toFrame = new THREE.Matrix4().multiplyMatrices(toRig, mesh.matrixWorld);
      const count = mesh.geometry.attributes.position.count;
      const points = new Array(count * 3);
      for (let i = 0; i < count; i++) {
        mesh.getVertexPosition(i, v).applyMatrix4(toFrame);
        points[3 * i] = v.x;
        points[3 * i + 1] = v.y;
        points[3 * i + 2] = v.z;
      }
      const name = this.meshName(mesh);
      out[name] = out[name] ? out[name].concat(points) : points;
    }
    return out;
  }

  // Each point in the colour of its heaviest joint's name, lit, both sides.
  colourByJoint(mesh) {
    const geometry = mesh.geometry;
    const joints = geometry.attributes.skinIndex;
    const weights = geometry.attributes.skinWeight;
    const count = geometry.attributes.position.count;
    const colours = new Float32Array(count * 3);
    const colour = new THREE.Color();
    for (let i = 0; i < count; i++) {
      let best = -1;
      let bestWeight = 0;
      for (let k = 0; k < 4; k++) {
        const w = weights.getComponent(i, k);
        if (w > bestWeight) {
          bestWeight = w;
          best = joints.getComponent(i, k);
        }
      }
      const bone = best >= 0 ? mesh.skeleton.bones[best] : null;
      colour.copy(bone ? colourOfName(this.nameOf.get(bone) ?? bone.name) : new THREE.Color(0x888888));
      colours.set([colour.r, colour.g, colour.b], 3 * i);
    }
    geometry.setAttribute('color', new THREE.BufferAttribute(colours, 3));
    mesh.material = new THREE.MeshLambertMaterial({ vertexColors: true, side: THREE.DoubleSide, flatShading: true });
  }
}
