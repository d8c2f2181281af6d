// Lighthouse (pinned in web/package-lock.json) on Debian's chromium: the four
// category scores of a served page, as Lighthouse's own defaults take them (a
// phone on a slow network, simulated).
//   node web/tests/lighthouse.mjs        audits the built site, served here
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as chromeLauncher from 'chrome-launcher';
import lighthouse from 'lighthouse';

export const categories = ['performance', 'accessibility', 'best-practices', 'seo'];

export async function audit(url, chromePath = process.env.DV_CHROMIUM || '/usr/bin/chromium') {
  const userData = await mkdtemp(path.join(tmpdir(), 'dv-lighthouse-'));
  const flags = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  // Chromium's sandbox cannot start as root.
  if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
  const chrome = await chromeLauncher.launch({ chromePath, chromeFlags: flags, userDataDir: userData, logLevel: 'silent' });
  try {
    const result = await lighthouse(url, { port: chrome.port, output: 'json', logLevel: 'error', onlyCategories: categories });
    const { lhr } = result;
    const scores = Object.fromEntries(categories.map((name) => [name, Math.round(lhr.categories[name].score * 100)]));
    // What kept a category from 100: its audits that scored below 1.
    const shortfalls = categories.flatMap((name) => lhr.categories[name].auditRefs
      .filter((ref) => ref.weight > 0 && lhr.audits[ref.id].score !== null && lhr.audits[ref.id].score < 1)
      .map((ref) => `${name}: ${ref.id} ${lhr.audits[ref.id].displayValue || lhr.audits[ref.id].score}`));
    const metrics = Object.fromEntries(['first-contentful-paint', 'largest-contentful-paint', 'total-blocking-time',
      'cumulative-layout-shift', 'speed-index'].map((id) => [id, lhr.audits[id].displayValue]));
    return { scores, shortfalls, metrics };
  } finally {
    await chrome.kill();
    await rm(userData, { recursive: true, force: true });
  }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const { startServer } = await import('./harness.mjs');
  const server = await startServer();
  try {
    console.log(JSON.stringify(await audit(server.url), null, 2));
  } finally {
    await server.stop();
  }
}
