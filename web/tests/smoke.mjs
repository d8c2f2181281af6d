import { runTests, openPage, check } from './harness.mjs';
await runTests([
  ['loads', async (session) => {
    const { page, problems, foreign, close } = await openPage(session);
    await page.waitForTimeout(1500);
    console.log(await page.evaluate(() => JSON.stringify(window.dvPage.stats)), await page.locator('#overlay-text').textContent());
    console.log(problems, foreign, session.server.requests);
    await close();
  }],
]);
