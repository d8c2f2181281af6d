// The page as the audits see it: axe-core finds no violation in any of the
// page's states, and Lighthouse scores it 100 in each of its four categories.
// Lighthouse simulates a slow phone from the times this machine measures, so a
// single audit varies with the machine's load; as its own guidance has it, the
// score is the median of a few audits.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { check, firstFrame, openPage, start, untilVirtual } from './harness.mjs';
import { audit, categories } from './lighthouse.mjs';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

// axe's violations on the page as it stands, as 'rule: target' lines.
async function axeViolations(page) {
  await page.evaluate(axeSource);
  return page.evaluate(async () => {
    const { violations } = await window.axe.run(document);
    return violations.flatMap((v) => v.nodes.map((node) => `${v.id}: ${node.target.join(' ')}`));
  });
}

// The whole show, 17 s from the night scene to the end.
const wholeShow = 'seed=5&keys=1:space,8:space,12:space';

export const tests = [
  ['axe finds no violation on the start overlay, playing, paused with the bar, seeking, or at the end', async (session) => {
    // A laptop's window: where the picture fills most of it, axe takes it for a
    // modal dialog and leaves out the page-level rules (a first-level heading).
    const { page, problems, close } = await openPage(session, wholeShow, { viewport: { width: 1280, height: 720 } });
    const found = [];
    const audited = async (state) => found.push(...(await axeViolations(page)).map((line) => `${state}: ${line}`));
    await firstFrame(page);
    await audited('start overlay');
    await start(page);
    await untilVirtual(page, 1);
    await audited('playing');
    await page.keyboard.press('Control+F6');
    await page.waitForFunction(() => window.dvPage.player.paused, null, { timeout: 5000 });
    await page.mouse.move(700, 500);
    await page.mouse.move(710, 520);
    check(await page.evaluate(() => getComputedStyle(document.getElementById('player-bar')).opacity === '1'),
      'the bar is not shown');
    await audited('paused with the bar');
    // A seek on past the run so far plays the run unseen up to its target.
    await page.evaluate(() => {
      const input = document.getElementById('player-seek');
      input.max = '60000';
      input.value = '16000';
      input.dispatchEvent(new Event('input'));
      input.dispatchEvent(new Event('change'));
    });
    await audited('seeking');
    await page.keyboard.press('Control+F6');
    await page.waitForFunction(() => /ended/.test(document.getElementById('overlay-text').textContent) &&
      !document.getElementById('overlay').hidden, null, { timeout: 20000 });
    await audited('ended');
    await close();
    check(problems.length === 0, `console: ${problems.join('; ')}`);
    check(found.length === 0, `violations:\n  ${found.join('\n  ')}`);
  }],
];

// Three audits, each category's median score wanted at 100.
const lighthouseRuns = 3;

tests.push(['Lighthouse scores the served page 100 for performance, accessibility, best practices and SEO', async (session) => {
  const runs = [];
  for (let i = 0; i < lighthouseRuns; ++i) {
    const run = await audit(session.server.url);
    console.log(`      ${categories.map((name) => `${name} ${run.scores[name]}`).join(', ')}; ` +
      Object.entries(run.metrics).map(([name, value]) => `${name} ${value}`).join(', '));
    runs.push(run);
  }
  const median = (name) => runs.map((run) => run.scores[name]).sort((a, b) => a - b)[Math.floor(runs.length / 2)];
  const below = categories.filter((name) => median(name) !== 100);
  check(below.length === 0, `median below 100 in ${below.join(', ')}: ${runs.flatMap((run) => run.shortfalls).join('; ')}`);
}]);
