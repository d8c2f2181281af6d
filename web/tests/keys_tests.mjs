// The keyboard as the PC saw it, and the key timeline of the page's address.
import { check, openPage } from './harness.mjs';

const character = 0;
const extended = 1;
const breakKey = 2;
const halt = 3;

// [what is pressed, the keydown's fields, the key the show gets (null: none)]
const keydowns = [
  ['a', { key: 'a', code: 'KeyA' }, [character, 97]],
  ['Shift+?', { key: '?', code: 'Slash', shiftKey: true }, [character, 63]],
  ['space', { key: ' ', code: 'Space' }, [character, 32]],
  ['AltGr+@ (Ctrl+Alt)', { key: '@', code: 'KeyQ', ctrlKey: true, altKey: true }, [character, 64]],
  ['Enter', { key: 'Enter', code: 'Enter' }, [character, 13]],
  ['Esc', { key: 'Escape', code: 'Escape' }, [character, 27]],
  ['Backspace', { key: 'Backspace', code: 'Backspace' }, [character, 8]],
  ['Tab', { key: 'Tab', code: 'Tab' }, [character, 9]],
  ['Ctrl+A', { key: 'a', code: 'KeyA', ctrlKey: true }, [character, 1]],
  ['Ctrl+Z on another layout', { key: 'я', code: 'KeyZ', ctrlKey: true }, [character, 26]],
  ['F1', { key: 'F1', code: 'F1' }, [extended, 59]],
  ['F10', { key: 'F10', code: 'F10' }, [extended, 68]],
  ['F11', { key: 'F11', code: 'F11' }, [extended, 133]],
  ['F12', { key: 'F12', code: 'F12' }, [extended, 134]],
  ['Up', { key: 'ArrowUp', code: 'ArrowUp' }, [extended, 72]],
  ['Left', { key: 'ArrowLeft', code: 'ArrowLeft' }, [extended, 75]],
  ['Right', { key: 'ArrowRight', code: 'ArrowRight' }, [extended, 77]],
  ['Down', { key: 'ArrowDown', code: 'ArrowDown' }, [extended, 80]],
  ['Home', { key: 'Home', code: 'Home' }, [extended, 71]],
  ['End', { key: 'End', code: 'End' }, [extended, 79]],
  ['PgUp', { key: 'PageUp', code: 'PageUp' }, [extended, 73]],
  ['PgDn', { key: 'PageDown', code: 'PageDown' }, [extended, 81]],
  ['Ins', { key: 'Insert', code: 'Insert' }, [extended, 82]],
  ['Del', { key: 'Delete', code: 'Delete' }, [extended, 83]],
  ['Ctrl+Break', { key: 'Cancel', code: 'Pause', ctrlKey: true }, [breakKey, 0]],
  ['Ctrl+Shift+B (no Break key)', { key: 'B', code: 'KeyB', ctrlKey: true, shiftKey: true }, [breakKey, 0]],
  ['Pause', { key: 'Pause', code: 'Pause' }, [halt, 0]],
  ['Ctrl+NumLock', { key: 'NumLock', code: 'NumLock', ctrlKey: true }, [halt, 0]],
  ['Ctrl+Shift+P (no Pause key)', { key: 'P', code: 'KeyP', ctrlKey: true, shiftKey: true }, [halt, 0]],
  ['a Lithuanian letter, in code page 775', { key: 'ą', code: 'Digit1' }, [character, 0xD0]],
  ['Š, in code page 775', { key: 'Š', code: 'KeyW', shiftKey: true }, [character, 0xBE]],
  ['a letter with no PC key', { key: 'ß', code: 'Minus' }, null],
  ['a held key repeats', { key: 'a', code: 'KeyA', repeat: true }, [character, 97]],
  ['a held Ctrl+Break acts once', { key: 'Cancel', code: 'Pause', ctrlKey: true, repeat: true }, null],
  ['a held Pause acts once', { key: 'Pause', code: 'Pause', repeat: true }, null],
  ['Ctrl+1', { key: '1', code: 'Digit1', ctrlKey: true }, null],
  ['Meta+c', { key: 'c', code: 'KeyC', metaKey: true }, null],
];

const timelines = [
  ['12:space,40:space,50:space', [[12e9, character, 32], [40e9, character, 32], [50e9, character, 32]]],
  ['0.5:?,1.25:f12,2:ctrl+c,3:ctrl+break,4:pause,5:comma,6:colon,7:PgDn',
    [[5e8, character, 63], [1.25e9, extended, 134], [2e9, character, 3], [3e9, breakKey, 0],
      [4e9, halt, 0], [5e9, character, 44], [6e9, character, 58], [7e9, extended, 81]]],
  ['', []],
  ['12space', /"12space" is not SECONDS:KEY/],
  ['2:space,1:space', /"1:space" comes before/],
  ['1:spacebar', /"spacebar" is not a key/],
  ['-1:a', /is not SECONDS:KEY/],
];

export const tests = [
  ['keydowns map to the PC\'s keys as in the window', async (session) => {
    const { page, close } = await openPage(session);
    const got = await page.evaluate((cases) => cases.map(([, fields]) => {
      const key = window.dvPage.keyFromEvent({ ctrlKey: false, altKey: false, shiftKey: false, metaKey: false, ...fields });
      return key && [key.kind, key.code];
    }), keydowns);
    await close();
    const wrong = keydowns.filter((c, i) => JSON.stringify(got[i]) !== JSON.stringify(c[2]))
      .map((c) => `${c[0]}: ${JSON.stringify(got[keydowns.indexOf(c)])} instead of ${JSON.stringify(c[2])}`);
    check(wrong.length === 0, wrong.join('; '));
  }],

  ['key timelines read as the command line\'s, and bad ones are named', async (session) => {
    const { page, close } = await openPage(session);
    const got = await page.evaluate((specs) => specs.map((spec) => {
      try {
        return window.dvPage.parseKeyTimeline(spec).map((k) => [k.timeNs, k.kind, k.code]);
      } catch (error) {
        return error.message;
      }
    }), timelines.map((c) => c[0]));
    await close();
    const wrong = timelines.filter(([spec, expected], i) => (expected instanceof RegExp
      ? !(typeof got[i] === 'string' && expected.test(got[i]))
      : JSON.stringify(got[i]) !== JSON.stringify(expected)))
      .map(([spec], i) => `"${spec}": ${JSON.stringify(got[timelines.findIndex((c) => c[0] === spec)])}`);
    check(wrong.length === 0, wrong.join('; '));
  }],
];
