// The live figure: how far the deformed points of the rig after the split
// stand from those before, as three.js skins both.

function diagonal(points) {
  if (points.length === 0) return 0;
  const lo = [Infinity, Infinity, Infinity];
  const hi = [-Infinity, -Infinity, -Infinity];
  for (let i = 0; i < points.length; i += 3) {
    for (let k = 0; k < 3; k++) {
      lo[k] = Math.min(lo[k], points[i + k]);
      hi[k] = Math.max(hi[k], points[i + k]);
    }
  }
  return Math.hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]);
}

// Per mesh name, the diagonal of the box of its deformed points as the rig
// stands now (the page calls it at rest), as the report measures a mesh.
export function meshSizes(rig) {
  const sizes = new Map();
  for (const [name, points] of Object.entries(rig.deformedPoints())) sizes.set(name, diagonal(points));
  return sizes;
}

// The largest distance between a point of before and the same point of
// after, over the meshes of the same name and number of points on both
// sides, as a fraction of that mesh's size; with the mesh it was found on
// and the number of meshes compared.
export function livePoseFigure(before, after, sizes) {
  const a = before.deformedPoints();
  const b = after.deformedPoints();
  let fraction = 0;
  let largest = 0;
  let mesh = '';
  let meshes = 0;
  for (const [name, points] of Object.entries(a)) {
    const other = b[name];
    if (!other || other.length !== points.length) continue;
    meshes++;
    const size = sizes.get(name) || 1;
    for (let i = 0; i < points.length; i += 3) {
      const d = Math.hypot(points[i] - other[i], points[i + 1] - other[i + 1], points[i + 2] - other[i + 2]);
      if (d / size > fraction || !Number.isFinite(d)) {
        fraction = Number.isFinite(d) ? d / size : Infinity;
        largest = d;
        mesh = name;
      }
    }
  }
  return { fraction, largest, mesh, meshes };
}
