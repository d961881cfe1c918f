// The browser half of the benchmark (tests/web/bench.sh): the time from the page's load to the
// introduction on the canvas, and the animation from the Enter at each stop FROM to stop
// FROM + 1, summed over the FROMs, forwards from the epoch, as tests/web/native_stretch.cpp times
// it on the native runtime. The stops are followed through the page's count of begun line inputs.
//
//   node bench.mjs URL READER WORK YEAR MONTH DAY HH:MM FROM...
// Prints "introduction_ms=T stretch_ms=S".
import { ClockPage, fail, launch, waitUntil } from "./lib.mjs";

const [url, reader, work, year, month, day, time, ...froms] = process.argv.slice(2);
if (!froms.length) {
  console.error("usage: node bench.mjs URL READER WORK YEAR MONTH DAY HH:MM FROM...");
  process.exit(2);
}
const timed = froms.map(Number);
const browser = await launch();
try {
  const clock = await ClockPage.open(browser, url, reader, work);
  const introductionMs = await clock.introduction();
  const begun = () => clock.page.evaluate(() => ulmPage.promptsBegun());
  let prompts = 0;
  const nextPrompt = async () => {
    let now = 0;
    if (!(await waitUntil(60, async () => (now = await begun()) > prompts, 5))) fail(`no prompt after ${prompts}`);
    prompts = now;
  };
  for (const text of ["", year, month, day, time, "", "a", "+"]) {
    await nextPrompt();
    if (text) await clock.page.keyboard.type(text);
    await clock.key("Enter");
  }
  let stretchMs = 0;
  for (let stop = 1; stop <= Math.max(...timed); ++stop) {
    await nextPrompt();
    const start = performance.now();
    await clock.key("Enter");
    if (!timed.includes(stop)) continue;
    // Until the next stop's prompt begins; the next round takes it.
    if (!(await waitUntil(60, async () => (await begun()) > prompts, 5))) fail(`no stop ${stop + 1}`);
    stretchMs += performance.now() - start;
  }
  console.log(`introduction_ms=${introductionMs} stretch_ms=${stretchMs.toFixed(1)}`);
} finally {
  await browser.close();
}
