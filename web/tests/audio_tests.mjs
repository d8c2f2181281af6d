// The speaker in WebAudio, through a recording stand-in for AudioContext.
import { check, openPage, start, untilVirtual } from './harness.mjs';

// Night scene, saucer scene and the departure's tones within a few seconds.
const toDeparture = 'seed=7&start-time=21:00:00&keys=0.5:space,1:space';

export const tests = [
  ['the departure\'s and the burst\'s tones become square waves at their times on the audio clock', async (session) => {
    const { page, problems, close } = await openPage(session, toDeparture, { audio: 'suspended' });
    await start(page);
    await page.waitForFunction(() => window.dvPage.stats.tonesGiven.some((t) => t.frequencyHz === 4000),
      null, { timeout: 30000 });
    await page.waitForTimeout(200);
    const { given, made } = await page.evaluate(() => ({
      given: window.dvPage.stats.tonesGiven, made: window.dvAudioLog.oscillators }));
    await close();
    check(problems.length === 0, `console: ${problems.join('; ')}`);
    check(given.length === 23, `${given.length} tones given instead of the departure's 22 and the burst's 1`);
    check(made.length === given.length, `${made.length} oscillators for ${given.length} tones`);
    const low = given.slice(0, 22);
    check(low.every((t) => t.frequencyHz >= 50 && t.frequencyHz <= 100), 'departure tones outside 50-100 Hz');
    // Virtual time maps to the audio clock by one offset, so each oscillator ends
    // exactly when its tone ends. It starts at the tone's start, or later when the
    // page got to it late (the tone is clipped, never shifted). On a loaded machine
    // the page may fall more than a quarter second behind and re-base once, which
    // moves the offset.
    let offset = made[0].stop - (given[0].startNs + given[0].durationNs) / 1e9;
    let rebases = 0;
    made.forEach((o, i) => {
      const t = given[i];
      check(o.type === 'square' && o.frequency === t.frequencyHz, `oscillator ${i}: ${o.type} ${o.frequency} Hz`);
      const end = (t.startNs + t.durationNs) / 1e9;
      if (Math.abs(o.stop - (end + offset)) >= 1e-9) {
        rebases += 1;
        offset = o.stop - end;
      }
      check(rebases <= 1, `oscillator ${i} ends off its time`);
      check(o.start >= t.startNs / 1e9 + offset - 1e-9, `oscillator ${i} starts before its tone`);
      check(o.start >= o.madeAt, `oscillator ${i} starts in the past`);
    });
  }],

  ['a tone sounding at the live frame of a run started part-way sounds from that frame', async (session) => {
    const { page, close } = await openPage(session, toDeparture, { audio: 'suspended' });
    await start(page);
    await page.waitForFunction(() => window.dvPage.stats.tonesGiven.length > 6, null, { timeout: 30000 });
    const tone = await page.evaluate(() => window.dvPage.stats.tonesGiven[5]);
    await close();
    // Frame k is presented at the first nanosecond at or after k / 60 s. A run
    // started at the tone's start goes live at the next frame, while it sounds.
    const frameNs = (k) => Math.ceil(k * 1e9 / 60);
    const inside = frameNs(Math.ceil((tone.startNs + 1e6) * 60 / 1e9));
    check(inside < tone.startNs + tone.durationNs, `no frame while the tone at ${tone.startNs} ns sounds`);
    for (const [name, atNs] of [['at its start', tone.startNs], ['at a frame while it sounds', inside]]) {
      const startAt = (atNs / 1e9).toFixed(9);
      const { page: part, problems, close: closePart } = await openPage(session, `${toDeparture}&start-at=${startAt}`, { audio: 'running' });
      await start(part);
      await part.waitForFunction(() => window.dvPage.stats.tonesGiven.length > 0, null, { timeout: 30000 });
      const { given, made } = await part.evaluate(() => ({
        given: window.dvPage.stats.tonesGiven[0], made: window.dvAudioLog.oscillators[0] }));
      await closePart();
      check(problems.length === 0, `console: ${problems.join('; ')}`);
      check(given.startNs === tone.startNs && given.durationNs === tone.durationNs && given.frequencyHz === tone.frequencyHz,
        `${name} (start-at=${startAt}): the first tone given starts at ${given.startNs} ns, not at ${tone.startNs}`);
      check(made && made.frequency === tone.frequencyHz && made.stop > made.start, `${name}: no oscillator sounds it`);
    }
  }],

  ['tones do not pile up: dropped while suspended or over, clipped when late, re-synced after a jump', async (session) => {
    const { page, close } = await openPage(session, '', { audio: 'suspended' });
    await start(page);
    const steps = await page.evaluate(async () => {
      const log = window.dvAudioLog;
      const context = log.instances[0];
      // [what happens, tone start (s), duration (s), the frame's virtual time (s)]
      const cases = [
        ['suspended', 10, 0.1, 10],
        ['on time', 10, 0.1, 10],
        ['over before this frame', 9, 0.5, 10],
        ['begun before this frame', 9.8, 0.5, 10],
        ['after a jump of virtual time', 100, 0.1, 100],
      ];
      const results = [];
      for (const [name, startS, durationS, nowS] of cases) {
        if (name === 'suspended') {
          log.holdSuspended = true;
          await context.suspend();
        } else if (context.state !== 'running') {
          log.holdSuspended = false;
          await context.resume();
        }
        log.oscillators.length = 0;
        const current = context.currentTime;
        window.dvPage.scheduleTone(startS * 1e9, durationS * 1e9, 440, nowS * 1e9);
        const made = log.oscillators[0];
        results.push([name, made ? [made.start - current, made.stop - current] : null]);
      }
      return results;
    });
    await close();
    const [suspended, onTime, over, begun, jump] = steps.map((s) => s[1]);
    const near = (a, b) => Math.abs(a - b) < 0.02;
    check(suspended === null, `a tone was made while suspended: ${suspended}`);
    check(onTime && near(onTime[0], 0.03) && near(onTime[1], 0.13), `on time: ${onTime}`);
    check(over === null, `a tone already over was made: ${over}`);
    check(begun && near(begun[0], 0) && near(begun[1], 0.33), `begun: ${begun}`);
    check(jump && near(jump[0], 0.03), `after a jump: ${jump}`);
  }],
  ['the speaker is voiced as in the window: the cone filters the lows and highs, raw and the volume only scale', async (session) => {
    // The gain of the level and the filter sections at a frequency, in dB.
    const gainDb = (level, filters, frequencyHz) => {
      const w = 2 * Math.PI * frequencyHz / 48000;
      let magnitude = level;
      for (const { feedforward, feedback } of filters) {
        const at = (c) => c.reduce(([re, im], v, n) => [re + v * Math.cos(w * n), im - v * Math.sin(w * n)], [0, 0]);
        const [nr, ni] = at(feedforward);
        const [dr, di] = at(feedback);
        magnitude *= Math.hypot(nr, ni) / Math.hypot(dr, di);
      }
      return 20 * Math.log10(magnitude);
    };
    const cases = [
      // [address, the level against the plain square wave's, [Hz, lowest dB, highest dB]...]
      ['', 4, [[60, -24, -18], [1020, -3.6, -2.6], [6060, -15, -10]]],
      ['speaker=raw&volume=50', 0, [[60, -6.1, -5.9], [6060, -6.1, -5.9]]],
    ];
    for (const [query, filterCount, bands] of cases) {
      const { page, problems, close } = await openPage(session, query, { audio: 'running' });
      await start(page);
      const { gains, filters } = await page.evaluate(() => ({
        gains: window.dvAudioLog.gains.map((g) => g.value), filters: window.dvAudioLog.filters }));
      await close();
      check(problems.length === 0, `console: ${problems.join('; ')}`);
      check(gains.length === 1 && filters.length === filterCount, `${query}: ${gains.length} gains, ${filters.length} filters`);
      for (const [frequencyHz, lowest, highest] of bands) {
        const db = gainDb(gains[0] / 0.5, filters, frequencyHz);
        check(db >= lowest && db <= highest, `${query}: ${db.toFixed(2)} dB at ${frequencyHz} Hz`);
      }
    }
  }],
];
