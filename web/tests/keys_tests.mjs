// The keyboard as the PC saw it.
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
  ['keypad Home with Num Lock off', { key: 'Home', code: 'Numpad7' }, null],
  ['keypad 7 with Num Lock on', { key: '7', code: 'Numpad7' }, [character, 55]],
  ['keypad Enter', { key: 'Enter', code: 'NumpadEnter' }, [character, 13]],
  ['Shift+F1', { key: 'F1', code: 'F1', shiftKey: true }, [extended, 59]],
  ['Ctrl+F5, the window\'s screenshot key', { key: 'F5', code: 'F5', ctrlKey: true }, null],
  ['Ctrl+F9, the window\'s quit key', { key: 'F9', code: 'F9', ctrlKey: true }, null],
  ['Ctrl+F6, the player\'s pause', { key: 'F6', code: 'F6', ctrlKey: true }, null],
  ['Ctrl+Shift+Left, the player\'s seek back', { key: 'ArrowLeft', code: 'ArrowLeft', ctrlKey: true, shiftKey: true }, null],
  ['Ctrl+Shift+Up, the player\'s rate', { key: 'ArrowUp', code: 'ArrowUp', ctrlKey: true, shiftKey: true }, null],
  ['Ctrl+Left stays the show\'s', { key: 'ArrowLeft', code: 'ArrowLeft', ctrlKey: true }, [extended, 75]],
  ['Shift+F6 stays the show\'s', { key: 'F6', code: 'F6', shiftKey: true }, [extended, 64]],
  ['a held key repeats', { key: 'a', code: 'KeyA', repeat: true }, [character, 97]],
  ['a held Ctrl+Break acts once', { key: 'Cancel', code: 'Pause', ctrlKey: true, repeat: true }, null],
  ['a held Pause acts once', { key: 'Pause', code: 'Pause', repeat: true }, null],
  ['Ctrl+1', { key: '1', code: 'Digit1', ctrlKey: true }, null],
  ['Meta+c', { key: 'c', code: 'KeyC', metaKey: true }, null],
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

];
