// The page of a split: the rigs before and after, skinned by three.js from
// the glTF files the runner embedded, posed by name in both, with the
// report's result beside them. The runner puts its data in the element
// #orvane-data; window.orvanePage lets a script pose the rigs and read back
// their deformed points.
import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
import { OrbitControls } from 'three/addons/controls/OrbitControls.js';

import { loadRig } from './rig.js';
import { Skeletons } from './skeleton.js';
import { livePoseFigure, meshSizes } from './figures.js';
import { showReport, reportFigureFor } from './panel.js';

const data = JSON.parse(document.getElementById('orvane-data').textContent);
const $ = (id) => document.getElementById(id);

const view = $('view');
const renderer = new THREE.WebGLRenderer({ antialias: true, preserveDrawingBuffer: true });
renderer.setPixelRatio(window.devicePixelRatio || 1);
view.appendChild(renderer.domElement);
const scene = new THREE.Scene();
scene.background = new THREE.Color(0x1d1f24);
scene.add(new THREE.HemisphereLight(0xffffff, 0x404050, 2.2));
const sun = new THREE.DirectionalLight(0xffffff, 1.4);
sun.position.set(1, 2, 3);
scene.add(sun);
const camera = new THREE.PerspectiveCamera(35, 1, 0.01, 1000);
const controls = new OrbitControls(camera, renderer.domElement);

// The pose every control sets; apply() puts both rigs in it.
const pose = { bone: '', axis: 'Z', degrees: 0, testPose: false, clip: '', time: 0 };
let rigs = [];
let skeletons = null;
let sizes = new Map();

const axes = { X: new THREE.Vector3(1, 0, 0), Y: new THREE.Vector3(0, 1, 0), Z: new THREE.Vector3(0, 0, 1) };
const degree = Math.PI / 180;

function testPoseTurn() {
  const bend = new THREE.Quaternion().setFromAxisAngle(axes.Z, data.testPose.bendDegrees * degree);
  const twist = new THREE.Quaternion().setFromAxisAngle(axes.Y, data.testPose.twistDegrees * degree);
  return bend.multiply(twist);
}

// Puts every rig in the pose: rest, then the clip at its time, then the
// test pose's turn of every bone, then the picked bone's turn, each a turn
// in the bone's own frame (after its local rotation).
function apply() {
  const turn = new THREE.Quaternion().setFromAxisAngle(axes[pose.axis], pose.degrees * degree);
  const everyBone = testPoseTurn();
  for (const rig of rigs) {
    rig.restore();
    if (pose.clip) rig.playClip(pose.clip, pose.time);
    if (pose.testPose) {
      for (const name of rig.boneNames) rig.node(name)?.quaternion.multiply(everyBone);
    }
    if (pose.bone && pose.degrees !== 0) rig.node(pose.bone)?.quaternion.multiply(turn);
    rig.group.updateMatrixWorld(true);
  }
  skeletons?.update();
  showLiveFigure();
}

// The controls ask for the pose once a frame at most: dragging a slider over
// a dense mesh skins it once per frame drawn, not once per event.
let poseWanted = false;
function requestApply() {
  poseWanted = true;
}

function showLiveFigure() {
  const live = $('live');
  if (rigs.length < 2) {
    live.textContent = '';
    $('reportFigure').textContent = '';
    return;
  }
  const figure = livePoseFigure(rigs[0], rigs[1], sizes);
  const tolerance = Math.max(data.moveTolerance, data.float32Tolerance);
  const within = figure.fraction <= tolerance;
  live.className = 'figure ' + (within ? 'ok' : 'bad');
  live.textContent = figure.meshes === 0
    ? 'no mesh of the same name and points on both sides'
    : `largest move ${figure.fraction.toExponential(2)} of the mesh's size` +
      (figure.mesh ? ` (${figure.mesh})` : '') + (within ? ' ✓' : ' ✗');
  live.title = `three.js's skinning of both glTF files; within ${tolerance.toExponential(0)} is green`;
  reportFigureFor(data, pose, $('reportFigure'));
}

// The camera in front of both rigs, far enough that the box of both fits
// the view's width and height.
function frame() {
  const box = new THREE.Box3();
  for (const rig of rigs) box.union(rig.bounds());
  if (box.isEmpty()) box.set(new THREE.Vector3(-1, -1, -1), new THREE.Vector3(1, 1, 1));
  const center = box.getCenter(new THREE.Vector3());
  const size = box.getSize(new THREE.Vector3());
  const extent = Math.max(size.length(), 1e-6);
  const tanHalf = Math.tan((camera.fov * degree) / 2);
  const fitHeight = size.y / 2 / tanHalf;
  const fitWidth = size.x / 2 / (tanHalf * camera.aspect);
  const distance = Math.max(fitHeight, fitWidth, extent * 0.25) * 1.3 + size.z / 2;
  camera.near = distance / 1000;
  camera.far = distance * 100;
  camera.position.copy(center).add(new THREE.Vector3(0, size.y * 0.1, distance));
  camera.updateProjectionMatrix();
  controls.target.copy(center);
  controls.update();
}

function resize() {
  const w = view.clientWidth || 800;
  const h = view.clientHeight || 600;
  renderer.setSize(w, h, false);
  camera.aspect = w / h;
  camera.updateProjectionMatrix();
  for (const [i, rig] of rigs.entries()) placeLabel(rig, i);
}

function placeLabel(rig, i) {
  rig.label.style.left = `${(100 * i) / rigs.length + 1}%`;
}

let playing = false;
let lastTime = 0;
function render(now) {
  if (poseWanted && !playing) {
    poseWanted = false;
    apply();
  }
  if (playing) {
    const clipLength = duration(pose.clip);
    pose.time = clipLength > 0 ? (pose.time + (now - lastTime) / 1000) % clipLength : 0;
    $('time').value = String(clipLength > 0 ? pose.time / clipLength : 0);
    showTime();
    apply();
  }
  lastTime = now;
  renderer.render(scene, camera);
  requestAnimationFrame(render);
}

function duration(clip) {
  let longest = 0;
  for (const rig of rigs) longest = Math.max(longest, rig.clipDuration(clip));
  return longest;
}

function showTime() {
  $('timeText').textContent = pose.clip ? `${pose.time.toFixed(3)} s of ${duration(pose.clip).toFixed(3)} s` : '';
}

function fillControls() {
  const bones = [];
  for (const rig of rigs) for (const name of rig.posableNames) if (!bones.includes(name)) bones.push(name);
  const boneSelect = $('bone');
  for (const name of bones) boneSelect.add(new Option(name, name));
  const split = data.rigs.flatMap((r) => r.splitBones || []);
  pose.bone = split.find((b) => bones.includes(b)) || bones[0] || '';
  boneSelect.value = pose.bone;
  boneSelect.onchange = () => { pose.bone = boneSelect.value; requestApply(); };
  $('axis').onchange = () => { pose.axis = $('axis').value; requestApply(); };
  const degrees = $('degrees');
  degrees.oninput = () => {
    pose.degrees = Number(degrees.value);
    $('degreesText').textContent = `${pose.degrees}°`;
    requestApply();
  };
  $('testPose').onchange = () => { pose.testPose = $('testPose').checked; requestApply(); };

  const clips = [];
  for (const rig of rigs) for (const name of rig.clipNames) if (!clips.includes(name)) clips.push(name);
  $('clipControls').style.display = clips.length ? '' : 'none';
  const clipSelect = $('clip');
  clipSelect.add(new Option('(none: the rest pose)', ''));
  for (const name of clips) clipSelect.add(new Option(name, name));
  clipSelect.onchange = () => {
    pose.clip = clipSelect.value;
    pose.time = 0;
    $('time').value = '0';
    showTime();
    requestApply();
  };
  $('time').oninput = () => {
    pose.time = Number($('time').value) * duration(pose.clip);
    showTime();
    requestApply();
  };
  $('play').onclick = () => {
    playing = !playing && pose.clip !== '';
    $('play').textContent = playing ? 'Pause' : 'Play';
  };
}

// A pose given after the page's address, as #bone=B2&axis=X&degrees=40
// (also testPose=1, clip=NAME, time=SECONDS), set on the controls.
function poseFromAddress() {
  const given = new URLSearchParams(window.location.hash.slice(1));
  if (given.has('bone')) pose.bone = given.get('bone');
  if (['X', 'Y', 'Z'].includes(given.get('axis'))) pose.axis = given.get('axis');
  if (Number.isFinite(Number(given.get('degrees')))) pose.degrees = Number(given.get('degrees'));
  pose.testPose = given.get('testPose') === '1';
  if (given.has('clip')) pose.clip = given.get('clip');
  if (Number.isFinite(Number(given.get('time')))) pose.time = Number(given.get('time'));
  $('bone').value = pose.bone;
  $('axis').value = pose.axis;
  $('degrees').value = String(pose.degrees);
  $('degreesText').textContent = `${pose.degrees}°`;
  $('testPose').checked = pose.testPose;
  $('clip').value = pose.clip;
  showTime();
}

// Each rig's .glb file, from the pieces of bytes the page carries once
// (base64) and the list of pieces each file is made of.
function glbFiles() {
  const pieces = data.pieces.map((text) => {
    const bytes = atob(text);
    const out = new Uint8Array(bytes.length);
    for (let i = 0; i < bytes.length; i++) out[i] = bytes.charCodeAt(i);
    return out;
  });
  return data.rigs.map((rig) => {
    const file = new Uint8Array(rig.glb.reduce((n, p) => n + pieces[p].length, 0));
    let at = 0;
    for (const p of rig.glb) {
      file.set(pieces[p], at);
      at += pieces[p].length;
    }
    return file;
  });
}
let files = [];

async function start() {
  $('title').textContent = data.title;
  showReport(data, $('verdict'), $('lines'), $('figures'));
  const loader = new GLTFLoader();
  files = glbFiles();
  rigs = await Promise.all(data.rigs.map((r, i) => loadRig(loader, r, files[i].buffer)));
  // Side by side: each rig moved right of the one before by its width and a gap.
  let x = 0;
  for (const [i, rig] of rigs.entries()) {
    const box = rig.bounds();
    const width = box.isEmpty() ? 1 : box.max.x - box.min.x;
    if (i > 0) x -= box.min.x;
    rig.group.position.x = x;
    rig.group.updateMatrixWorld(true);
    x += (box.isEmpty() ? 1 : box.max.x) + width * 0.35;
    scene.add(rig.group);
    rig.label = document.createElement('div');
    rig.label.className = 'label';
    rig.label.textContent = rig.title;
    view.appendChild(rig.label);
  }
  skeletons = new Skeletons(rigs, data);
  $('legend').appendChild(skeletons.legend());
  sizes = meshSizes(rigs[0]);
  fillControls();
  poseFromAddress();
  resize();
  frame();
  apply();
  window.addEventListener('resize', resize);
  requestAnimationFrame(render);
}

// What a script sees: the rigs by label, the pose, and every deformed point.
const ready = start().catch((e) => {
  $('error').textContent = `The page could not show the rigs: ${e && e.message ? e.message : e}`;
  throw e;
});
window.orvanePage = {
  ready: ready.then(() => true),
  labels: () => rigs.map((r) => r.title),
  bones: () => rigs.map((r) => r.boneNames),
  posable: () => rigs.map((r) => r.posableNames),
  clips: () => rigs.map((r) => r.clipNames),
  // Sets any of bone, axis, degrees, testPose, clip, time; returns the live figure.
  setPose(change) {
    Object.assign(pose, change);
    apply();
    return livePoseFigure(rigs[0], rigs[rigs.length - 1], sizes);
  },
  // Per mesh name, its deformed points as three.js skins them, in the rig's
  // own frame, x y z after each other.
  deformed: (i) => rigs[i].deformedPoints(),
  render: () => renderer.render(scene, camera),
  // Rig i's .glb file as the page put it together, its bytes as numbers.
  glb: (i) => Array.from(files[i]),
};
