// Runs every browser test of the page: node web/tests/run.mjs [NAME-PART]
// (the page must be built: cmake --preset web && cmake --build --preset web).
import { runTests } from './harness.mjs';
import { tests as pageTests } from './page_tests.mjs';
import { tests as keyTests } from './keys_tests.mjs';
import { tests as audioTests } from './audio_tests.mjs';
import { tests as frameTests } from './frame_tests.mjs';
import { tests as appTests } from './app_tests.mjs';
import { tests as playerTests } from './player_tests.mjs';
import { tests as pictureTests } from './picture_tests.mjs';
import { tests as sizeTests } from './size_tests.mjs';
import { tests as auditTests } from './audit_tests.mjs';
import { tests as keyboardTests } from './keyboard_tests.mjs';
import { tests as aheadTests } from './ahead_tests.mjs';
import { tests as kioskTests } from './kiosk_tests.mjs';

const only = process.argv[2];
const all = [...sizeTests, ...pageTests, ...keyTests, ...audioTests, ...frameTests, ...appTests, ...playerTests, ...pictureTests, ...aheadTests, ...kioskTests, ...keyboardTests, ...auditTests];
const failed = await runTests(only ? all.filter(([name]) => name.includes(only)) : all);
process.exitCode = failed > 0 ? 1 : 0;
