// The report's result in the side panel: its verdict, its NOTE and FAIL
// lines and its figures per mesh, each past its limit in red.

function line(text, className) {
  const div = document.createElement('div');
  div.className = `line ${className}`;
  div.textContent = text;
  return div;
}

function fmt(value) {
  if (value === null || value === undefined) return 'not finite';
  if (value === 0) return '0';
  const size = Math.abs(value);
  return size < 1e-3 || size >= 1e6 ? Number(value).toExponential(2) : Number(value).toPrecision(3);
}

// The class of a figure by the verdict the report's checks gave it.
function verdictClass(verdict) {
  return verdict === 'pass' ? 'ok' : verdict === 'note' ? 'note' : 'bad';
}

// Fills the verdict, the lines and the table of figures from data.report
// (the report's result of the split; null for one rig shown alone).
export function showReport(data, verdict, lines, figures) {
  const report = data.report;
  if (!report) {
    verdict.textContent = 'one rig, no split';
    verdict.className = 'figure dim';
    return;
  }
  verdict.className = `figure ${report.passed ? 'ok' : 'bad'}`;
  verdict.textContent = report.passed
    ? `All checks passed (${report.splits} split${report.splits === 1 ? '' : 's'})`
    : `The split did not pass its checks (exit ${report.exitCode})`;
  if (report.kept) lines.appendChild(line('written with --keep although a check failed', 'bad'));
  for (const text of report.fails) lines.appendChild(line(`FAIL: ${text}`, 'bad fail'));
  for (const text of report.notes) lines.appendChild(line(`NOTE: ${text}`, 'note'));
  if (report.fails.length === 0 && report.notes.length === 0) lines.appendChild(line('no NOTE or FAIL line', 'dim'));

  const table = document.createElement('table');
  const head = table.insertRow();
  for (const h of ['mesh', 'weights', 'at rest', 'test pose']) {
    const th = document.createElement('th');
    th.textContent = h;
    head.appendChild(th);
  }
  for (const mesh of report.meshes) {
    const row = table.insertRow();
    row.insertCell().textContent = mesh.name;
    const cells = [
      [mesh.weights.lost ? 'lost' : fmt(mesh.weights.largestDifference), mesh.weights.verdict],
      [fmt(mesh.rest.largestMove), mesh.rest.verdict],
      [fmt(mesh.posed.largestMove), mesh.posed.verdict],
    ];
    for (const [text, v] of cells) {
      const cell = row.insertCell();
      cell.className = `num ${verdictClass(v)}`;
      cell.textContent = text;
    }
  }
  figures.appendChild(table);
  figures.appendChild(line('largest weight difference, and largest move of a deformed point (scene units), as the report measured them; red: FAIL, amber: NOTE', 'dim'));
}

// A move as a fraction of its mesh's size, the size being the limit over
// the report's tolerance.
function fraction(move, limit, tolerance) {
  const size = limit > 0 ? limit / tolerance : 0;
  return size > 0 && move !== null && move !== 0 ? (move / size).toExponential(2) : fmt(move);
}

// The report's own figure for the page's pose: at rest and in the test pose
// the report has one per mesh, for a clip one over all the times it
// checked; for a turned bone, or the test pose on a clip, it has none.
export function reportFigureFor(data, pose, element) {
  const report = data.report;
  element.replaceChildren();
  if (!report) return;
  const turned = pose.bone && pose.degrees !== 0;
  if (turned || (pose.clip && pose.testPose)) {
    element.appendChild(line('the report has no figure for this pose (it measures the rest, the test pose and each clip)', 'dim'));
    return;
  }
  if (pose.clip) {
    const clip = (report.clips || []).find((c) => c.name === pose.clip);
    if (!clip) {
      element.appendChild(line(`the report has no figure for the clip "${pose.clip}"`, 'dim'));
      return;
    }
    const where = clip.mesh ? `, ${clip.mesh} point ${clip.point} at ${fmt(clip.time)} s` : '';
    element.appendChild(line(`report, clip "${clip.name}" at its ${clip.times} times: largest move ${fraction(clip.largestMove, clip.limit, data.moveTolerance)} of the mesh's size${where} (limit ${fmt(data.moveTolerance)})`, verdictClass(clip.verdict)));
    return;
  }
  const key = pose.testPose ? 'posed' : 'rest';
  for (const mesh of report.meshes) {
    const move = mesh[key];
    element.appendChild(line(`report, ${mesh.name} ${key === 'rest' ? 'at rest' : 'in the test pose'}: largest move ${fraction(move.largestMove, move.limit, data.moveTolerance)} of the mesh's size (limit ${fmt(data.moveTolerance)})`, verdictClass(move.verdict)));
  }
}
