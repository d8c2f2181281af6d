// The page from the keyboard alone: Tab reaches the show and every control in
// order, each shows its focus and works with Enter, Space or the arrows, the
// show's keys never move the focus, and a key typed on a control never reaches
// the show.
import { check, firstFrame, openPage, untilVirtual } from './harness.mjs';

// Counts the keys the show takes from the page.
function countShowKeys() {
  window.dvShowKeys = 0;
  const watch = () => {
    if (!window.dvPage) { setTimeout(watch, 0); return; }
    const take = window.dvPage.takeKey;
    window.dvPage.takeKey = () => {
      const key = take();
      if (key >= 0) window.dvShowKeys += 1;
      return key;
    };
  };
  watch();
}

// What has the focus, and whether it shows: its id, and its outline and the
// bar's opacity as drawn.
const focusState = (page) => page.evaluate(() => {
  const element = document.activeElement;
  const style = getComputedStyle(element);
  return {
    id: element.id,
    ring: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2,
    barOpacity: getComputedStyle(document.getElementById('player-bar')).opacity,
    showKeys: window.dvShowKeys,
  };
});

const controlsInOrder = ['player-play', 'player-back', 'player-on', 'player-seek', 'player-rate', 'player-link', 'fullscreen'];

export const tests = [
  ['every control is reached with Tab in order, shows its focus and works from the keyboard; the show\'s keys stay apart', async (session) => {
    const { page, problems, close } = await openPage(session, 'seed=5&speaker=raw&volume=40', { before: countShowKeys });
    await firstFrame(page);
    // Before the start Tab goes to the show, and a key there starts it without reaching it.
    await page.keyboard.press('Tab');
    let state = await focusState(page);
    check(state.id === 'canvas' && state.ring, `first Tab: ${JSON.stringify(state)}`);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('overlay').hidden, null, { timeout: 5000 });
    await untilVirtual(page, 0.5);
    // The show's keys, the ones that would scroll or press, keep the focus on the show.
    for (const key of ['Space', 'Enter', 'ArrowDown', 'PageDown', 'Backspace', 'x']) {
      await page.keyboard.press(key);
      state = await focusState(page);
      check(state.id === 'canvas', `${key} on the show moved the focus to '${state.id}'`);
    }
    await page.waitForFunction(() => window.dvShowKeys >= 6, null, { timeout: 5000 });
    // Pause with Ctrl+F6 so that nothing moves while the controls are walked.
    await page.keyboard.press('Control+F6');
    await page.waitForFunction(() => window.dvPage.player.paused, null, { timeout: 5000 });
    const keysBefore = (await focusState(page)).showKeys;
    for (const id of controlsInOrder) {
      await page.keyboard.press('Tab');
      state = await focusState(page);
      check(state.id === id && state.ring, `Tab reached ${JSON.stringify(state)}, not ${id} with a ring`);
      if (id !== 'fullscreen') check(state.barOpacity === '1', `the bar is not shown with ${id} focused`);
    }
    // Shift+Tab goes back the same way.
    await page.keyboard.press('Shift+Tab');
    check((await focusState(page)).id === 'player-link', 'Shift+Tab did not go back to Copy link');

    // Each control from the keyboard: [focus, keys, what the page shows after].
    const walk = [
      ['player-play', 'Enter', () => !window.dvPage.player.paused],
      ['player-play', 'Space', () => window.dvPage.player.paused],
      ['player-seek', 'ArrowLeft', () => window.dvPage.player.positionNs < 1e8],
      ['player-seek', 'End', () => window.dvPage.player.positionNs > 3e8],
      ['player-rate', 'ArrowDown', () => window.dvPage.player.rate === 2],
      ['player-link', 'Enter', () => /^\?session=/.test(location.search)],
    ];
    for (const [id, key, done] of walk) {
      await page.focus(`#${id}`);
      await page.keyboard.press(key);
      await page.waitForFunction(done, null, { timeout: 5000 })
        .catch(() => { throw new Error(`${key} on ${id} did nothing`); });
    }
    // The link keeps the page's voicing.
    const query = new URLSearchParams(await page.evaluate(() => location.search));
    check(query.get('speaker') === 'raw' && query.get('volume') === '40', `the link is ${query}`);
    // Escape on a control gives the keys back to the show.
    await page.focus('#player-rate');
    await page.keyboard.press('Escape');
    state = await focusState(page);
    check(state.id === 'canvas', `Escape left the focus on '${state.id}'`);
    check(state.showKeys === keysBefore, `${state.showKeys - keysBefore} keys typed on the controls reached the show`);
    await close();
    check(problems.length === 0, `console: ${problems.join('; ')}`);
  }],
];
