// Opens a page written by `orvane ... --html` in Debian's headless chromium
// (found on PATH, driven by puppeteer-core from MODULES), puts its rigs in
// each pose the request asks for and reads back what three.js shows:
//   node read-page.mjs MODULES PAGE REQUEST ANSWER
// REQUEST is JSON: {"poses": [{bone, axis, degrees, testPose, clip, time}],
// "screenshot": PNG path, "files": true for each rig's .glb bytes}. ANSWER gets, as JSON, the page's error text, its
// rigs, the panel's lines and figures with their colours, per pose the live
// figure, the report's figures beside it with their colours and every
// deformed point of every rig, and how many pixels of the
// screenshot's left and right halves of the view differ from the
// background. Exits 1 with a message on stderr when the page cannot be
// opened or driven.
import { accessSync, constants, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { delimiter, join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const [modules, pagePath, requestPath, answerPath] = process.argv.slice(2);
const puppeteer = createRequire(join(resolve(modules), 'noop.js'))('puppeteer-core');
const request = JSON.parse(readFileSync(requestPath, 'utf8'));

function findOnPath(name) {
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    const file = join(dir, name);
    try {
      accessSync(file, constants.X_OK);
      return file;
    } catch {
      // not in this folder
    }
  }
  throw new Error(`no ${name} on PATH (tools/install-deps.sh installs Debian's)`);
}

const profile = mkdtempSync(join(tmpdir(), 'orvane-page-'));
const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  '--no-first-run', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', `--user-data-dir=${profile}`];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({
  executablePath: findOnPath('chromium'),
  headless: true,
  args,
  defaultViewport: { width: 1400, height: 800 },
});
try {
  const page = await browser.newPage();
  const consoleErrors = [];
  page.on('pageerror', (e) => consoleErrors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') consoleErrors.push(m.text()); });
  await page.goto(pathToFileURL(pagePath).href, { waitUntil: 'load' });
  await page.waitForFunction(() => window.orvanePage !== undefined);
  const loaded = await page.evaluate(() => window.orvanePage.ready.then(() => '', (e) => String(e)));
  const answer = await page.evaluate(() => {
    const colour = (el) => getComputedStyle(el).color;
    const items = (selector) => [...document.querySelectorAll(selector)].map((el) => ({
      text: el.textContent, className: el.className, colour: colour(el),
    }));
    const o = window.orvanePage;
    return {
      error: document.getElementById('error').textContent,
      labels: o.labels(),
      bones: o.bones(),
      posable: o.posable(),
      clips: o.clips(),
      verdict: items('#verdict')[0],
      lines: items('#lines .line'),
      figures: items('#figures td'),
    };
  });
  answer.loadError = loaded;
  // Each rig's .glb file as the page put it together, and the bytes of the
  // pieces the page carries.
  if (request.files) {
    answer.files = await page.evaluate(() => window.orvanePage.labels().map((_, i) => window.orvanePage.glb(i)));
    answer.pieceBytes = await page.evaluate(() => JSON.parse(document.getElementById('orvane-data').textContent)
      .pieces.reduce((n, text) => n + atob(text).length, 0));
  }
  answer.poses = [];
  for (const pose of request.poses || []) {
    answer.poses.push(await page.evaluate((p) => {
      const o = window.orvanePage;
      const figure = o.setPose(p);
      const live = document.getElementById('live');
      return {
        figure,
        live: { text: live.textContent, className: live.className, colour: getComputedStyle(live).color },
        reportFigure: document.getElementById('reportFigure').textContent,
        reportLines: [...document.querySelectorAll('#reportFigure .line')].map((el) => ({
          text: el.textContent, className: el.className, colour: getComputedStyle(el).color,
        })),
        points: o.labels().map((_, i) => o.deformed(i)),
      };
    }, { bone: '', axis: 'Z', degrees: 0, testPose: false, clip: '', time: 0, ...pose }));
  }
  // The same kind of pose set through the page's own controls, as a person
  // would: the picker, the axis and the slider.
  if (request.controls) {
    answer.controls = await page.evaluate(async (c) => {
      const o = window.orvanePage;
      o.setPose({ bone: '', degrees: 0, testPose: false, clip: '', time: 0 });
      const set = (id, value, event) => {
        const el = document.getElementById(id);
        el.value = value;
        el.dispatchEvent(new Event(event));
      };
      set('bone', c.bone, 'change');
      set('axis', c.axis, 'change');
      set('degrees', String(c.degrees), 'input');
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      return { points: o.labels().map((_, i) => o.deformed(i)), degreesText: document.getElementById('degreesText').textContent };
    }, request.controls);
  }
  if (request.screenshot) {
    await page.evaluate(() => window.orvanePage.setPose({ bone: '', degrees: 0, testPose: false, clip: '', time: 0 }));
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    await page.screenshot({ path: request.screenshot });
    const png = readFileSync(request.screenshot).toString('base64');
    answer.screenshot = await page.evaluate(async (data) => {
      const image = new Image();
      image.src = `data:image/png;base64,${data}`;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      const view = document.getElementById('view').getBoundingClientRect();
      const scale = image.width / window.innerWidth;
      const x0 = Math.round(view.left * scale);
      const width = Math.round(view.width * scale);
      const height = Math.round(view.height * scale);
      const pixels = context.getImageData(x0, 0, width, height).data;
      // The background is #1d1f24; anything clearly else is drawn.
      // The rigs' labels stand in the top 40 pixels: left out.
      const drawn = [0, 0];
      for (let y = Math.round(40 * scale); y < height; y++) {
        for (let x = 0; x < width; x++) {
          const i = 4 * (y * width + x);
          const off = Math.abs(pixels[i] - 0x1d) + Math.abs(pixels[i + 1] - 0x1f) + Math.abs(pixels[i + 2] - 0x24);
          if (off > 30) drawn[x < width / 2 ? 0 : 1]++;
        }
      }
      return { width: image.width, height: image.height, left: drawn[0], right: drawn[1] };
    }, png);
  }
  answer.consoleErrors = consoleErrors;
  writeFileSync(answerPath, JSON.stringify(answer));
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}
